// Operations that the level scenes' buttons call by name, and the small helpers the scene
// wiring needs: opening a panel named by its object path, showing and hiding an object by path,
// and pop-ups that hide themselves a moment after they were shown.
#pragma once

#include <string_view>

#include "platform/core/Object.h"

namespace wf {

// An object of the active scene by path "Root/Child/Leaf" (a leading '/' is allowed); inactive
// objects are found too. Null when nothing is there.
GameObject* findScenePath(std::string_view path);

// Deactivates its object `lifeTime` seconds after each time it is shown, so a pop-up shown again
// starts its time over.
class AutoHide : public Component {
    WF_COMPONENT(AutoHide)
public:
    float lifeTime = 1.5f;
    void visitFields(FieldVisitor& v) override { v.field("lifeTime", lifeTime); }
    void onEnable() override;
    void onDisable() override;
};

// Registers AutoHide and the methods the scenes wire to their buttons:
//   C_GameManager: StartGame, OpenMenuByPath(path), ShowByPath(path), HideByPath(path), Restart,
//     CheckAndLoadNextScene, Freecoinsclicked, Opensettingspage, the garage and theme operations;
//   Selecttheme.Changetheme; Settingspage's buttons; LoadingPage.Open / Close.
// OpenMenuByPath with an empty path slides every panel out and shows none; a path that names
// nothing logs an error and changes nothing.
void registerSceneActions();

}  // namespace wf
