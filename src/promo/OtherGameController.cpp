/*
 * Chooses the next picture from the ad manager's list on every enable, springs it into view and
 * keeps its index for the press that opens the link. The index is saved before the picture is
 * checked, and each case that cannot show a picture falls through to hiding the object. Pictures
 * and links are separate lists joined only by this index, so both must be in the same order.
 */
#include "promo/OtherGameController.h"

#include "ads/AdManager.h"
#include "ads/AdPrefKeys.h"
#include "platform/core/Log.h"
#include "platform/data/Registry.h"
#include "platform/prefs/Prefs.h"
#include "platform/tween/Tween.h"
#include "promo/PromoEvents.h"
#include "promo/PromoTexture.h"

namespace wf {

void OtherGameController::visitFields(wf::FieldVisitor& v) {
    v.field("OtherGameImage", OtherGameImage);
    v.field("OtherGameIndex", OtherGameIndex);
}

void OtherGameController::onEnable() {
    AdManager* am = AdManager::instance;
    const Ad_Configs& cfg = promo::configs();
    if (am && !cfg.MgImgLinkList.empty() && !am->MgImgList.empty()) {
        const int count = static_cast<int>(am->MgImgList.size());
        // With nothing saved, -1 + 1 gives 0. With three pictures and 2 saved, the result 3 is
        // past the end and becomes 0 below.
        OtherGameIndex = prefs::getInt(ads::AdPrefKeys::LastShownMGIndex, -1) + 1;
        // A saved position from a longer list (or a damaged one) starts the rotation again.
        if (OtherGameIndex >= count || OtherGameIndex < 0) OtherGameIndex = 0;
        prefs::setInt(ads::AdPrefKeys::LastShownMGIndex, OtherGameIndex);
        const auto& picture = am->MgImgList[static_cast<size_t>(OtherGameIndex)];
        if (picture && OtherGameImage) {
            OtherGameImage->texture = promo::textureOf(picture);
            // Set to zero before the tween starts, so the panel stays invisible during the 0.3 s
            // delay instead of showing at full size and then jumping.
            transform().setLocalScale(Vec3::zero());
            tween::scaleTo(gameObject(), Vec3::one(),
                           {.time = 1.0f,
                            .delay = 0.3f,
                            .ease = tween::Ease::Spring,
                            .local = true,
                            .ignoreTimeScale = true});
            return;
        }
    }
    gameObject().setActive(false);
}

void OtherGameController::MGBtnClick() {
    const Ad_Configs& cfg = promo::configs();
    // The link list can be shorter than the picture list, so the index is checked against it;
    // without a link the press only hides the panel.
    if (OtherGameIndex >= 0 && OtherGameIndex < static_cast<int>(cfg.MgLinkToList.size()))
        promo::openLink(cfg.MgLinkToList[static_cast<size_t>(OtherGameIndex)],
                        "a more-games image");
    gameObject().setActive(false);
}

void OtherGameController::Close() {
    gameObject().setActive(false);
}

void OtherGameController::registerType() {
    registry::add<OtherGameController>();
    registry::addMethod<OtherGameController>("MGBtnClick", &OtherGameController::MGBtnClick);
    registry::addMethod<OtherGameController>("Close", &OtherGameController::Close);
}

}  // namespace wf
