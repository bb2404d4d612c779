// The player's coins, unlocked themes and sound switch, on the preference store.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Event.h"

namespace wf {

class C_API {
public:
    // Handler argument: the signed change of the balance.
    using onPlayerCoinsChanged = Event<int>;
    static onPlayerCoinsChanged OnPlayerCoinsChanged;

    static int GetCurrency();
    static void ConsumeCurrency(int consume);
    static void AddCurrency(int add);
    static bool CheckLevel(int themeindex);
    static void UnlockLevel(int themeindex);
    static void NextLevel(int sceneIndex);
    static int Gethighestthemeunlocked();
    static int SoundStatus();
    static void SetSoundStatus(int value);

    // Booleans are stored as 1/0 and read true only when the stored integer is exactly 1.
    static bool GetBool(std::string_view key, bool defaultValue = false);
    static void SetBool(std::string_view key, bool value);
    // The unlock key of theme n (PrefKeys::theme).
    static std::string ThemeKey(int theme);
};

}  // namespace wf
