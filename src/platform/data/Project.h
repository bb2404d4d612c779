// The project's settings file (assets/project.json): layers, tags, the build list, physics
// settings and the application's identity.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"

namespace wf {

struct ProjectSettings {
    std::string productName = "Wreckfield";
    std::string version = "0.1.0";
    std::string packageIdentifier = "com.wreckfield.game";
    std::vector<std::string> layers;  // 32 names, empty for unnamed
    std::vector<std::string> tags;
    std::vector<std::string> buildList;
    Vec3 gravity{0, -9.81f, 0};
    float fixedTimestep = 0.02f;
    // Layer name pairs that do not collide.
    std::vector<std::pair<std::string, std::string>> ignoredLayerPairs;

    // Reads <assetsRoot>/project.json; logs and keeps defaults for what is missing or bad.
    static ProjectSettings load(const std::string& assetsRoot);
    // Installs layers, tags and the build list into the engine's tables.
    void apply() const;
};

// The settings of the running game (set by the executable at start).
const ProjectSettings& project();
void setProject(ProjectSettings p);

}  // namespace wf
