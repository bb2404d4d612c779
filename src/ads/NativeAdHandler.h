// A native-ad panel with an image, a heading and a description; only opened and closed.
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace wf {

class NativeAdHandler : public wf::Component {
    WF_COMPONENT(NativeAdHandler)
public:
    static inline NativeAdHandler* Instance = nullptr;
    wf::Ref<wf::ui::RawImage> NativeAdImg;
    wf::Ref<wf::ui::Text> HeadingTxt;
    wf::Ref<wf::ui::Text> DescriptionTxt;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onDestroy() override;
    void Open();
    void Close();
};

}  // namespace wf
