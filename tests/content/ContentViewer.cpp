// Plays a level scene in a window and writes screenshots of its screens:
//   xvfb-run -a -s "-screen 0 1920x1080x24" content_viewer 1 /tmp/shots [1280x720 [VEHICLE]]
// menu, garage, themes, locked notice, settings, the run (ramp, air, crash) and the result.
// With VEHICLE (a catalogue index) every vehicle is owned, the garage shows each in turn, and
// the run is made with that one (steering right in the air).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ContentBoot.h"
#include "Harness.h"
#include "game/data/C_PlayerVehicles.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/C_InputManager.h"
#include "game/flow/C_UIController.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/EventSystem.h"

using namespace wf;

// Tours the game by pressing the scene's own wired buttons, with waits between a press and its
// picture. Only a headless renderer ends it early, with 1; a button that is not found or a wait
// that runs out does not stop it.
int main(int argc, char** argv) {
    int theme = argc > 1 ? std::atoi(argv[1]) : 1;
    std::string out = argc > 2 ? argv[2] : "/tmp/shots";
    render::RenderOptions ro;
    ro.mode = render::RenderOptions::Mode::Window;
    ro.vsync = false;
    // Has to come before Systems is built, which hands these options to the renderer. A number
    // that does not parse leaves its default in place.
    if (argc > 3) std::sscanf(argv[3], "%dx%d", &ro.width, &ro.height);
    test::HarnessOptions ho;
    ho.captureLog = false;
    test::Harness h(ho);
    // Declared after the harness, so it is destroyed first, while the engine is still there to
    // remove the systems from.
    content::Systems systems(h.engine(), &ro);
    if (systems.render().headless()) {
        std::fprintf(stderr, "content_viewer: no display\n");
        return 1;
    }
    // Theme 1 at 1280x720 gives names such as /tmp/shots/theme1-1280-1-menu.png; the height is not
    // part of them.
    std::string prefix =
        out + "/theme" + std::to_string(theme) + "-" + std::to_string(ro.width) + "-";
    auto shot = [&](const char* name) {
        std::string file = prefix + name + ".png";
        systems.render().writeScreenshot(file);
        std::printf("%s\n", file.c_str());
    };
    // Without arg a button matches whatever its argument is; with arg the two must be equal, which
    // tells apart buttons that share a method, such as OpenMenuByPath. Only active buttons are
    // found, so the right menu has to be open by then.
    auto clickWired = [&](const char* comp, const char* method, const char* arg = nullptr) {
        GameObject* b = content::wiredButton(comp, method, arg ? arg : "", arg == nullptr);
        if (b) ui::click(*b);
        return b != nullptr;
    };
    const int vehicle = argc > 4 ? std::atoi(argv[4]) : -1;
    const C_PlayerVehicles* catalogue = C_PlayerVehicles::Instance();
    const int count = catalogue ? static_cast<int>(catalogue->vehicles.size()) : 0;
    if (vehicle >= 0) {
        // Stored before the scene loads, so it starts with these values in place.
        for (const auto& v : catalogue->vehicles)
            if (v.carController) prefs::setInt(v.carController->name(), 1);
        prefs::setInt("SelectedVehicle", vehicle);
    }
    scenes::loadScene("Theme" + std::to_string(theme));
    h.seconds(2.0);
    shot("1-menu");
    clickWired("C_GameManager", "Upgradeclicked");
    h.seconds(1.5);
    shot("2-garage");
    if (vehicle >= 0) {
        for (int i = 1; i < count; ++i) {
            clickWired("C_GameManager", "NextVehicle");
            h.seconds(0.6);
            shot(("2-garage-next" + std::to_string(i)).c_str());
        }
        // With the loop's count - 1 presses this makes count, for example 5 for five vehicles: a
        // full round, back at the starting vehicle provided the list wraps.
        clickWired("C_GameManager", "NextVehicle");
    } else {
        clickWired("C_GameManager", "NextVehicle");
        h.seconds(0.5);
        shot("3-garage-buy");
        // Undoes the step forward, so that SelectVehicle takes the vehicle shown at first.
        clickWired("C_GameManager", "PreviousVehicle");
    }
    clickWired("C_GameManager", "SelectVehicle");
    h.seconds(1.5);
    clickWired("C_GameManager", "OpenMenuByPath", "Canvas/Themes");
    h.seconds(0.8);
    shot("4-themes");
    clickWired("C_GameManager", "SelectScene", "4");
    h.seconds(0.5);
    shot("5-locked");
    clickWired("C_GameManager", "HideByPath", "Canvas/LockedNotice");
    clickWired("C_GameManager", "Closethemebutton");
    h.seconds(0.3);
    clickWired("C_GameManager", "Opensettingspage");
    h.seconds(0.6);
    shot("6-settings");
    clickWired("Settingspage", "Backbuttonclicked");
    h.seconds(0.6);

    C_GameManager* gm = C_GameManager::Instance();
    clickWired("C_GameManager", "StartGame");
    h.seconds(0.6);
    C_InputManager* im = C_InputManager::Instance();
    // The pedal stays pressed through the waits below until the matching pointerUp after launch.
    if (im && im->gas) ui::pointerDown(im->gas->gameObject());
    h.seconds(0.4);
    shot("7-hud-start");

    // The result is ignored: after 30 seconds the picture is taken whether or not the speed was
    // reached.
    h.until([&] { return gm->playerVehicle && gm->playerVehicle->speed > 60; }, 30.0);
    shot("8-ramp");
    h.until([&] { return gm->playerVehicle && gm->playerVehicle->Islaunched; }, 30.0);
    if (im && im->gas) ui::pointerUp(im->gas->gameObject());
    // Held from here until after the crash picture; at 1280x720 the point is (640, 396).
    input::scripted()->pointerDown({ro.width * 0.5f, ro.height * 0.55f});
    h.seconds(0.8);
    shot("9-air");
    if (vehicle >= 0) {
        if (im && im->gas) ui::pointerDown(im->gas->gameObject());
        input::scripted()->setAxis("Horizontal", 1.0f);
        h.seconds(0.5);
        shot("9-air-steer");
        // The axis was set to 1 and has to be cleared here, or the steering would go on until the
        // crash.
        input::scripted()->clearAxis("Horizontal");
        if (im && im->gas) ui::pointerUp(im->gas->gameObject());
    }
    h.until([&] { return gm->playerVehicle && gm->playerVehicle->isCrashed; }, 30.0);
    h.seconds(0.6);
    shot("10-crash");
    input::scripted()->pointerUp();
    h.until([&] { return gm->finishMenu && gm->finishMenu->activeSelf(); }, 90.0);
    h.seconds(1.5);
    shot("11-result-early");
    // The second result picture comes 9.5 seconds after the wait for the menu ended, against 1.5
    // for the first.
    h.seconds(8.0);
    shot("12-result");
    std::printf("launch %.0f km/h, distance %.0f m, crash score %d, score %d\n", gm->launchSpeed,
                gm->distance, gm->crashScore, gm->score);
    if (gm->restartSceneButton && gm->restartSceneButton->gameObject().activeSelf())
        ui::click(gm->restartSceneButton->gameObject());
    else if (gm->nextSceneButton)
        ui::click(gm->nextSceneButton->gameObject());
    // Kept short to catch the change of scene under way. gm is not used after the click, since a
    // new scene brings its own manager.
    h.seconds(0.55);
    shot("13-loading");
    return 0;
}
