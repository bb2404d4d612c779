// Static multicast events with no or one argument. Subscribing and unsubscribing swap in a new
// handler list (compare-and-swap), so a handler may subscribe or unsubscribe anything while the
// event is being raised: the raise in progress keeps the list it started with.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace wf {

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // The key identifies the subscription for removal: usually the subscribing component and
    // an optional slot number when one owner subscribes several handlers.
    struct Key {
        const void* owner = nullptr;
        int slot = 0;
        bool operator==(const Key&) const = default;
    };

    Event() : list_(std::make_shared<const List>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void subscribe(Key key, Handler handler) {
        auto current = std::atomic_load(&list_);
        for (;;) {
            auto next = std::make_shared<List>(*current);
            next->push_back({key, std::move(handler)});
            std::shared_ptr<const List> desired = std::move(next);
            if (std::atomic_compare_exchange_weak(&list_, &current, desired)) return;
            handler = std::move(const_cast<Entry&>(desired->back()).handler);
        }
    }
    void subscribe(const void* owner, Handler handler) {
        subscribe(Key{owner, 0}, std::move(handler));
    }

    // Removes the last subscription made with this key, as removing a delegate does.
    void unsubscribe(Key key) {
        auto current = std::atomic_load(&list_);
        for (;;) {
            auto next = std::make_shared<List>(*current);
            for (auto it = next->rbegin(); it != next->rend(); ++it) {
                if (it->key == key) {
                    next->erase(std::next(it).base());
                    break;
                }
            }
            std::shared_ptr<const List> desired = std::move(next);
            if (std::atomic_compare_exchange_weak(&list_, &current, desired)) return;
        }
    }
    void unsubscribe(const void* owner) { unsubscribe(Key{owner, 0}); }

    bool hasSubscribers() const { return !std::atomic_load(&list_)->empty(); }
    size_t subscriberCount() const { return std::atomic_load(&list_)->size(); }
    void clear() { std::atomic_store(&list_, std::make_shared<const List>()); }

    // Calls every handler in subscription order, if there are any.
    void raise(Args... args) const {
        auto snapshot = std::atomic_load(&list_);
        for (const Entry& e : *snapshot) e.handler(args...);
    }

private:
    struct Entry {
        Key key;
        Handler handler;
    };
    using List = std::vector<Entry>;
    std::shared_ptr<const List> list_;
};

}  // namespace wf
