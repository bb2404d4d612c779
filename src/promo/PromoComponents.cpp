/*
 * Leaves the work to each page's registerType, which adds the type and its callable methods.
 */
#include "promo/PromoComponents.h"

#include "promo/ExitPopUp.h"
#include "promo/MenuAdPage.h"
#include "promo/OtherGameController.h"

namespace wf {

void registerPromoComponents() {
    MenuAdPage::registerType();
    ExitPopUp::registerType();
    OtherGameController::registerType();
}

}  // namespace wf
