/*
 * Reads and writes coins, theme unlocks and the sound switch straight through the preference
 * store, keeping no copy of its own. A coin change is stored first and raised on
 * OnPlayerCoinsChanged afterwards, so a handler that calls GetCurrency() sees the new balance.
 */
#include "game/data/C_API.h"

#include <climits>
#include <cstdint>

#include "game/data/PrefKeys.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/prefs/Prefs.h"

namespace wf {

C_API::onPlayerCoinsChanged C_API::OnPlayerCoinsChanged;

namespace {
// The balance is a 32-bit int in the store; sums beyond its range saturate instead of wrapping
// into a nonsense balance.
int saturate(int64_t v) {
    // The callers add in 64 bits, so the overflow is still visible here: INT_MAX + 1 comes back as
    // INT_MAX.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}
}  // namespace

int C_API::GetCurrency() {
    return prefs::getInt(PrefKeys::Currency, 1000);
}

void C_API::ConsumeCurrency(int consume) {
    // There is no floor at zero: consuming 1500 from 1000 stores -500.
    prefs::setInt(PrefKeys::Currency, saturate(static_cast<int64_t>(GetCurrency()) - consume));
    if (OnPlayerCoinsChanged.hasSubscribers())
        OnPlayerCoinsChanged.raise(saturate(-static_cast<int64_t>(consume)));
}

void C_API::AddCurrency(int add) {
    prefs::setInt(PrefKeys::Currency, saturate(static_cast<int64_t>(add) + GetCurrency()));
    if (OnPlayerCoinsChanged.hasSubscribers()) OnPlayerCoinsChanged.raise(add);
}

bool C_API::GetBool(std::string_view key, bool d) {
    return prefs::getInt(key, d ? 1 : 0) == 1;
}

void C_API::SetBool(std::string_view key, bool v) {
    prefs::setInt(key, v ? 1 : 0);
}

std::string C_API::ThemeKey(int theme) {
    return PrefKeys::theme(theme);
}

bool C_API::CheckLevel(int themeindex) {
    return GetBool(ThemeKey(themeindex));
}

void C_API::UnlockLevel(int themeindex) {
    if (themeindex < scenes::sceneCountInBuildSettings()) SetBool(ThemeKey(themeindex), true);
}

void C_API::NextLevel(int sceneIndex) {
    if (sceneIndex > 5) return;
    // Stored before the load is asked for, so code the load runs reads the new choice.
    prefs::setInt(PrefKeys::SelectedScene, sceneIndex);
    scenes::loadScene("Theme" + std::to_string(sceneIndex));
}

int C_API::Gethighestthemeunlocked() {
    int result = 1;
    // Gaps do not matter: with themes 1 and 4 unlocked the result is 4, with none it is 1.
    for (int n = 1; n <= 6; ++n)
        if (CheckLevel(n)) result = n;
    return result;
}

int C_API::SoundStatus() {
    return prefs::getInt(PrefKeys::SoundStatus, 1);
}

void C_API::SetSoundStatus(int value) {
    prefs::setInt(PrefKeys::SoundStatus, value);
}

}  // namespace wf
