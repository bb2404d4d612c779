// Internal: applies JSON values to declared fields.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Object.h"

namespace wf {

// Resolves an object reference text once every object of a file exists.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    virtual void resolveLater(RefBase* field, bool (*accepts)(Object*), std::string ref,
                              std::string context) = 0;
};

// Picks the object, or the first of its components the field accepts ("#Type" narrows it).
Object* pickRefTarget(GameObject* target, bool (*accepts)(Object*), const std::string& typeName);
// "template:Path#Type" resolved now; nullptr (logged) when it cannot be.
Object* resolveTemplateRef(const std::string& ref, bool (*accepts)(Object*),
                           const std::string& context);

class FieldJsonReader {
public:
    FieldJsonReader(std::string source, RefResolver* resolver)
        : source_(std::move(source)), resolver_(resolver) {}
    // Applies every member of `fields` to the matching declared field; unknown names are logged.
    void apply(const nlohmann::json& fields, Component& c);
    void apply(const nlohmann::json& fields, Asset& a);
    void applyWith(const nlohmann::json& fields, const std::string& context,
                   const std::function<void(FieldVisitor&)>& visit);
    bool assign(const FieldRef& ref, const nlohmann::json& value, const std::string& context);

    // Where a value sits ("Object/Type.field[2].inner"), for error lines. A level sets thousands
    // of fields and hardly one is wrong, so the text is only made when a line is written.
    struct Where {
        const std::string* root = nullptr;  // the outermost context...
        const char* rootType = nullptr;     // ...and "/Type" after it, when set
        const Where* up = nullptr;          // below this place:
        const char* name = nullptr;         // ".name", or when null
        size_t index = 0;                   // "[index]"
        std::string text() const;
    };

private:
    friend class FieldApplier;
    void applyAt(const nlohmann::json& fields, const Where& where,
                 const std::function<void(FieldVisitor&)>& visit);
    bool assignAt(const FieldRef& ref, const nlohmann::json& value, const Where& where);

    std::string source_;
    RefResolver* resolver_;
    // The values each apply found a field for, stacked for the nested applies of structs.
    std::vector<const nlohmann::json*> seen_;
};

}  // namespace wf
