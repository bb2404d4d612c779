// The loading screen: replaces the current level scene by the one named in `Levelname`, showing
// the load's progress as a bar and as "LOADING n %".
#pragma once

#include <memory>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace wf {

class LoadingPage : public Component {
    WF_COMPONENT(LoadingPage)
public:
    // Name of the scene to load.
    static inline std::string Levelname;

    std::shared_ptr<AsyncOperation> _async;
    Ref<ui::Image> _ProgressBarSlider;
    Ref<ui::Text> _Loadingnumbertext;
    // A load has been started since the screen was enabled.
    bool Onlyonce = false;

    void visitFields(FieldVisitor& v) override {
        v.field("_ProgressBarSlider", _ProgressBarSlider);
        v.field("_Loadingnumbertext", _Loadingnumbertext);
        v.field("Onlyonce", Onlyonce);
    }
    void onEnable() override;
    void onDisable() override;
    void update() override;

    // Starts loading `Levelname`; ignored while a load runs or when no name is set.
    void Gotolevel();
    void Open();
    void Close();

private:
    Routine loadLevel();
    void onSceneLoaded(int buildIndex);
    void stopListening();
    bool listening_ = false;
};

}  // namespace wf
