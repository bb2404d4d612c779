/*
 * Sets the theme locks from the saved flags whenever the panel is shown, and starts a chosen theme
 * if its flag allows it.
 */
#include "game/flow/Selecttheme.h"

#include "game/data/C_API.h"
#include "game/flow/AdPort.h"
#include "game/flow/C_GameManager.h"
#include "presentation/SoundManager.h"

namespace wf {

void Selecttheme::onEnable() {
    // All locks go on first, so the result depends on the flags alone and not on an earlier
    // showing.
    for (auto& o : Lockedobjs)
        if (o) o->setActive(true);
    for (size_t i = 0; i < Lockedobjs.size(); ++i)
        if (C_API::CheckLevel(static_cast<int>(i) + 1) && Lockedobjs[i])
            Lockedobjs[i]->setActive(false);
}

void Selecttheme::Changetheme(int themeindex) {
    bool unlocked = C_API::CheckLevel(themeindex);
    _Themeindex = themeindex;
    C_GameManager* gm = C_GameManager::Instance();
    playButtonSound();
    if (unlocked) {
        if (gm) gm->Gotolevel(themeindex);
        // Choosing an unlocked theme ends any trial.
        Temporaryunlockedtheme = -1;
    }
    // Reported with the theme of the scene loaded now, not the chosen one.
    flow::adAction(flow::Actiontype::LvlSelection_Play, C_GameManager::Currenthemenumber);
}

}  // namespace wf
