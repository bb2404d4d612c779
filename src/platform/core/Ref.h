// Weak references to scene objects and components. A reference reads as empty once its target
// has been destroyed, so nothing dangles and "exists" tests are one flag read.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

namespace wf {

class Object;

// Base of GameObject and Component: an identity and a liveness token shared with references.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Set once destruction has begun (destroy-now, or the end-of-frame sweep).
    bool isDestroyed() const { return !*alive_; }
    uint64_t instanceId() const { return id_; }
    const std::shared_ptr<const bool>& aliveToken() const { return aliveConst_; }

protected:
    void markDestroyed() { *alive_ = false; }

private:
    std::shared_ptr<bool> alive_;
    std::shared_ptr<const bool> aliveConst_;
    uint64_t id_;
};

// Untyped part of a reference, so reflection can assign any reference field.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(Object* o) { reset(o); }
    Object* object() const { return (ptr_ && alive_ && *alive_) ? ptr_ : nullptr; }
    void reset(Object* o = nullptr) {
        ptr_ = o;
        alive_ = o ? o->aliveToken() : nullptr;
    }
    explicit operator bool() const { return object() != nullptr; }

protected:
    Object* ptr_ = nullptr;
    std::shared_ptr<const bool> alive_;
};

template <typename T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : RefBase(static_cast<Object*>(p)) {}
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : RefBase(static_cast<Object*>(o.get())) {}

    T* get() const { return static_cast<T*>(object()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    Ref& operator=(T* p) {
        reset(static_cast<Object*>(p));
        return *this;
    }
};

}  // namespace wf
