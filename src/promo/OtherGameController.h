// The more-games panel: a small panel that shows one of the studio's other games (a downloaded
// more-games picture), the next one each time it is shown, and opens that game's page when
// pressed. The position shown last is saved, so the rotation goes on across runs; it moves on
// at every showing while pictures are listed, even when the picture there has not arrived, in
// which case the panel hides itself.
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/RawImage.h"

namespace wf {

class OtherGameController : public wf::Component {
    WF_COMPONENT(OtherGameController)
public:
    wf::Ref<wf::ui::RawImage> OtherGameImage;
    int OtherGameIndex = 0;

    void visitFields(wf::FieldVisitor& v) override;
    void onEnable() override;

    void MGBtnClick();
    void Close();

    static void registerType();
};

}  // namespace wf
