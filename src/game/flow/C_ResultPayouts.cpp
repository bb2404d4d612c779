/*
 * Keeps the pay labels in step with the session manager's score by polling it, with 0 used when
 * there is no manager.
 */
#include "game/flow/C_ResultPayouts.h"

#include <string>

#include "game/flow/C_GameManager.h"

namespace wf {

void C_ResultPayouts::onEnable() {
    // No score of zero or more equals -1, so even 0 is written on enabling.
    shown_ = -1;
    update();
}

void C_ResultPayouts::update() {
    const C_GameManager* gm = C_GameManager::Instance();
    const int score = gm ? gm->score : 0;
    // Texts are rebuilt only when the score changes, not every frame.
    if (score != shown_) show(score);
}

void C_ResultPayouts::show(int score) {
    shown_ = score;
    const std::string pays = "+" + std::to_string(score);
    if (Retrypays) Retrypays->setText(pays);
    if (Nextpays) Nextpays->setText(pays);
    if (Videoretrypays) Videoretrypays->setText(pays);
    if (Spinpays)
        Spinpays->setText("UP TO +" +
                          std::to_string(static_cast<long long>(score) * kBestMultiplier));
}

}  // namespace wf
