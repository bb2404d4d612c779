#include "game/flow/LoadingPage.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "presentation/FeedbackSound.h"

namespace wf {

void LoadingPage::onEnable() {
    Onlyonce = false;
    if (!listening_) {
        scenes::sceneLoaded().subscribe(this, [this](int index) { onSceneLoaded(index); });
        listening_ = true;
    }
}

// A hidden or destroyed screen must not stay subscribed to a process-wide event.
void LoadingPage::onDisable() {
    stopListening();
}

void LoadingPage::stopListening() {
    if (!listening_) return;
    scenes::sceneLoaded().unsubscribe(this);
    listening_ = false;
}

void LoadingPage::Gotolevel() {
    if (Onlyonce || Levelname.empty()) return;
    Onlyonce = true;
    if (_ProgressBarSlider) _ProgressBarSlider->fillAmount = 0.0f;
    log::info("LoadingPage: loading " + Levelname);
    // A low hum under the bar; it goes with the old scene when the new one is in.
    feedback::play(&gameObject(), feedback::clip(feedback::kLoading), 0.6f);
    startRoutine(loadLevel());
}

Routine LoadingPage::loadLevel() {
    _async = scenes::loadSceneAsync(Levelname);
    co_await WaitFor{_async};
}

void LoadingPage::update() {
    if (!_async) return;
    float fill = clamp01(_async->progress() + 0.1f);
    if (_ProgressBarSlider) _ProgressBarSlider->fillAmount = fill;
    if (_Loadingnumbertext) {
        // "LOADING " + whole percent + " %", written without temporary strings.
        char buf[32];
        int n = std::snprintf(buf, sizeof buf, "LOADING %d %%", static_cast<int>(fill * 100.0f));
        _Loadingnumbertext->setText(std::string_view(buf, n > 0 ? static_cast<size_t>(n) : 0));
    }
}

void LoadingPage::onSceneLoaded(int) {
    stopListening();
    if (!isDestroyed()) gameObject().setActive(false);
}

void LoadingPage::Open() {
    gameObject().setActive(true);
}

void LoadingPage::Close() {
    stopListening();
    gameObject().setActive(false);
}

}  // namespace wf
