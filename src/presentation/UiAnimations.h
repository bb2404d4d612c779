// The menu animation components designers attach to buttons, panels and labels: pulse
// (LoopScaleTweenAnim), slide-in (MoveTweenAnim), pop-in (ScaleTweenAnim), combined arrival
// (UIitemanimation), self-hiding (Disableit) and object enabler (Enableobjs); and the feedback
// of the run and the rewards: the camera's flight into a run (CameraFlight), counting labels
// (CountUpLabel), the coin counter (CoinCounter) and the purchase burst (PurchaseBurst).
#pragma once

namespace wf {

void registerUiAnimationComponents();

}  // namespace wf
