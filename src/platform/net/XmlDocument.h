// XML documents: parse from text, walk elements by name, read attributes. Elements are light
// handles that keep their document alive, so a stored element never dangles. Documents come
// from outside: every name, text and attribute value they hand out is valid UTF-8, with each
// ill-formed sequence of the source replaced by U+FFFD.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wf::net {

class XmlDocument;

class XmlElement {
public:
    XmlElement() = default;

    // False for the "none" element that failed lookups return.
    bool valid() const { return node_ != nullptr; }
    explicit operator bool() const { return valid(); }

    std::string name() const;
    // Text content directly inside the element (empty when none).
    std::string text() const;
    // First child element with this exact name, or none.
    XmlElement child(std::string_view name) const;
    // Child elements in document order.
    std::vector<XmlElement> children() const;
    // Attribute value by exact name; nullopt when the attribute is absent.
    std::optional<std::string> attribute(std::string_view name) const;
    bool hasAttribute(std::string_view name) const { return attribute(name).has_value(); }

private:
    friend class XmlDocument;
    XmlElement(std::shared_ptr<const void> doc, void* node) : doc_(std::move(doc)), node_(node) {}
    std::shared_ptr<const void> doc_;
    void* node_ = nullptr;
};

class XmlDocument {
public:
    XmlDocument() = default;

    // Never throws. On failure ok() is false, errorText() holds the parser's message and the
    // document is empty (every lookup yields none).
    static XmlDocument parse(std::string_view text);

    bool ok() const { return ok_; }
    const std::string& errorText() const { return error_; }
    // The document element, or none.
    XmlElement root() const;
    // Top-level element by name (the document element when it has that name), or none.
    XmlElement child(std::string_view name) const;

private:
    std::shared_ptr<void> doc_;
    bool ok_ = false;
    std::string error_ = "no document";
};

}  // namespace wf::net
