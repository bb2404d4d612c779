// Short on-screen messages, published as ToastHandler::Instance. A new toast replaces the text
// of one still showing and restarts its appearance; the toast hides itself after ShowTime
// seconds of unscaled time, so it also goes away while the game is paused.
#pragma once

#include <string>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/ui/Text.h"

namespace wf {

class ToastHandler : public wf::Component {
    WF_COMPONENT(ToastHandler)
public:
    static inline ToastHandler* Instance = nullptr;
    wf::Ref<wf::ui::Text> ToastTxt;
    float ShowTime = 2.0f;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onDestroy() override;
    void ShowToast(const std::string& msg);

    // The text of the latest toast (also when the label is missing).
    const std::string& LastToast() const { return last_; }

private:
    std::string last_;
    wf::RoutineHandle hide_;
};

}  // namespace wf
