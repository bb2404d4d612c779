// Scene and template files: objects with components and fields by name.
//
//   { "objects": [ { "name": "Car", "tag": "Player", "layer": "PlayerVehicle", "active": true,
//       "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//       "template": "Vehicles/Buggy",            // optional: a copy of a template, then overrides
//       "components": [ { "type": "Rigidbody", "enabled": true, "fields": { "mass": 1500 } } ],
//       "children": [ ... ] } ] }
//
// Field values: numbers, booleans, strings; [x, y, z] vectors; [r, g, b, a] or "#RRGGBB[AA]"
// colours; rotations as Euler [x, y, z]; nested objects for structs; arrays for lists; references
// as object paths ("Canvas/Menu/Play", "/Root/Child" from a root, "." for the file's first object,
// "template:Vehicles/Buggy" for a template) optionally with "#Type" to pick a component
// ("Canvas/Menu#Animator"); assets as resource paths ("Audio/engine_loop").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace wf::scenefile {

// Builds the objects of a JSON document into `scene` (lifecycle held by the caller).
// Returns the root objects made. Errors are logged; what could be built is kept.
std::vector<GameObject*> buildFromText(std::string_view jsonText, Scene& scene,
                                       const std::string& sourceName);
bool buildFromFile(const std::string& file, Scene& scene);
// The scene loader for the engine: <assets>/scenes/<name>.json.
bool loadSceneByName(Scene& scene, std::string_view name);
// A template by path ("Vehicles/Buggy" -> <assets>/templates/Vehicles/Buggy.json), loaded once
// into the template store. nullptr (with an error line) when missing or broken.
GameObject* templateObject(const std::string& path);
void clearTemplates();
// Applies a JSON object of fields ({"mass": 1500}) to a component or an asset.
bool applyFieldsJson(std::string_view jsonObjectText, Component& target);
bool applyFieldsJson(std::string_view jsonObjectText, Asset& target);

}  // namespace wf::scenefile
