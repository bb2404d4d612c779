/*
 * Slides a menu item in along one axis at each showing: the item is first put at its resting local
 * position, then a tween brings it there from defaultValue units away. The handle of that tween is
 * kept so that hiding can tell a slide caught midway, which needs the item put back, from one that
 * has ended.
 */
#include "presentation/MoveTweenAnim.h"

#include "platform/ui/RectTransform.h"

namespace wf {

void MoveTweenAnim::onEnable() {
    GameObject& go = gameObject();
    Transform& t = go.transform();
    if (_InitialPosition == Vec3{0, 0, 0}) _InitialPosition = t.localPosition();
    tween::stopTweens(go);
    t.setLocalPosition(_InitialPosition);

    Vec3 p = t.position();
    // Only the coordinate on the chosen axis is filled in, and the mask in axis limits the tween
    // to it. With defaultValue 1000, Up for an item at y = 200 gives a start of y = 1200.
    Vec3 from{0, 0, 0};
    uint8_t axis = tween::Y;
    switch (_moveMode) {
        case eMOVE_MODE::Up:
            from.y = p.y + defaultValue;
            break;
        case eMOVE_MODE::Down:
            from.y = p.y - defaultValue;
            break;
        case eMOVE_MODE::Left:
            from.x = p.x - defaultValue;
            axis = tween::X;
            break;
        case eMOVE_MODE::Right:
            from.x = p.x + defaultValue;
            axis = tween::X;
            break;
    }
    bool ui = go.getComponent<ui::RectTransform>() != nullptr;
    // Menus slide in while the game is paused too.
    slide_ = tween::moveFrom(go, from,
                             {.time = moveTime,
                              .delay = moveDelay,
                              .ease = tweenType,
                              .local = ui,
                              .ignoreTimeScale = true,
                              .axes = axis});
}

void MoveTweenAnim::onDisable() {
    if (!tween::isRunning(slide_)) return;
    tween::stop(slide_);
    transform().setLocalPosition(_InitialPosition);
}

}  // namespace wf
