// The rewarded-video relay: a caller stores its continuation, asks for a video, and the relay
// runs the continuation on the main loop, on a later frame, once the video was watched to the end.
#pragma once

#include <functional>

#include "platform/core/Object.h"

namespace wf {

class Watchvideocallback : public Component {
    WF_COMPONENT(Watchvideocallback)
public:
    using Watchdideocallbackdel = std::function<void()>;
    // The pending continuation. One slot: a second request replaces the first.
    static inline Watchdideocallbackdel watchdideocallbackevent;
    // The most recently created relay, or null.
    static Watchvideocallback* Instance() { return instance_.get(); }

    // A video was watched to the end and the continuation is due.
    bool Watchvideo = false;

    void visitFields(FieldVisitor& v) override { v.field("Watchvideo", Watchvideo); }
    void awake() override;
    void update() override;

    // Shows a rewarded video for the pending continuation; nothing without the ad layer.
    void Watchvideofunc();

private:
    static inline Ref<Watchvideocallback> instance_;
};

}  // namespace wf
