// The menu animation components designers attach to buttons, panels and labels: pulse
// (LoopScaleTweenAnim), slide-in (MoveTweenAnim), pop-in (ScaleTweenAnim), combined arrival
// (UIitemanimation), self-hiding (Disableit) and object enabler (Enableobjs).
#pragma once

namespace wf {

void registerUiAnimationComponents();

}  // namespace wf
