#include "game/flow/Watchvideocallback.h"

#include "game/flow/AdPort.h"

namespace wf {

void Watchvideocallback::awake() {
    instance_ = this;
}

void Watchvideocallback::Watchvideofunc() {
    Watchvideo = false;
    if (!Port<flow::AdPort>::get().available()) return;
    Ref<Watchvideocallback> self(this);
    // Only a flag is set here: the continuation must not run inside the ad layer's callback.
    Port<flow::AdPort>::get().showRewardVideoWithCallback([self](bool watched) {
        if (watched && self) self->Watchvideo = true;
    });
}

void Watchvideocallback::update() {
    if (!Watchvideo) return;
    Watchvideo = false;
    if (!watchdideocallbackevent) return;
    // Taken out of the slot before it runs, so a continuation may queue the next one.
    Watchdideocallbackdel continuation = std::move(watchdideocallbackevent);
    watchdideocallbackevent = nullptr;
    continuation();
}

}  // namespace wf
