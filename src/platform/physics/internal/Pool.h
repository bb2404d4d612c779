// Internal: the slots that hold a world's records of one kind. A record keeps its address for
// as long as it lives (Bullet objects point back at it); the live ones are also listed in the
// order they were added, which is the order the world walks them in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace wf::physics_detail {

template <typename Rec, typename Id>
class Pool {
public:
    explicit Pool(uint32_t world) : world_(world) {}

    // A fresh record in a free slot (or a new one); its handle is in rec.id.
    Rec& add() {
        uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = static_cast<uint32_t>(slots_.size());
            slots_.push_back({std::make_unique<Rec>(), 1, false});
        }
        Slot& s = slots_[slot];
        s.used = true;
        s.rec->id = Id{world_, slot, s.generation};
        live_.push_back(s.rec.get());
        return *s.rec;
    }

    // The record behind `id`, or null when the id is from another world or its record is gone.
    Rec* get(Id id) const {
        if (id.world != world_ || id.slot >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.slot];
        return s.used && s.generation == id.generation ? s.rec.get() : nullptr;
    }

    // Frees the record's slot; the record is reset (its Bullet objects go with it).
    void remove(Rec& rec) {
        Id id = rec.id;
        if (get(id) != &rec) return;
        live_.erase(std::find(live_.begin(), live_.end(), &rec));
        Slot& s = slots_[id.slot];
        s.used = false;
        if (++s.generation == 0) s.generation = 1;
        *s.rec = Rec{};
        free_.push_back(id.slot);
    }

    auto begin() const { return live_.begin(); }
    auto end() const { return live_.end(); }
    size_t size() const { return live_.size(); }
    bool empty() const { return live_.empty(); }

private:
    struct Slot {
        std::unique_ptr<Rec> rec;
        uint32_t generation;
        bool used;
    };
    uint32_t world_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    std::vector<Rec*> live_;
};

}  // namespace wf::physics_detail
