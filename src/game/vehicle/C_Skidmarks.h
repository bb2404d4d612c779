// The shared skidmark manager: a fixed ring of mark sections that the wheels of every vehicle
// add to, turned into one strip mesh after the frame's updates whenever marks were added.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Object.h"

namespace wf {

namespace render {
class Mesh;
class MeshRenderer;
}  // namespace render

class C_Skidmarks : public Component {
    WF_COMPONENT(C_Skidmarks)
public:
    struct markSection {
        Vec3 pos;
        Vec3 normal;
        Vec4 tangent;
        Vec3 posl;
        Vec3 posr;
        float intensity = 0.0f;
        int lastIndex = -1;
        // The tangent is derived from the edge points and is not kept in data files.
        void visitFields(FieldVisitor& v) {
            v.field("pos", pos);
            v.field("normal", normal);
            v.field("posl", posl);
            v.field("posr", posr);
            v.field("intensity", intensity);
            v.field("lastIndex", lastIndex);
        }
    };
    // Mark settings of one catalogue vehicle.
    struct markProperties {
        int maxMarks = 1024;
        float markWidth = 0.275f;
        float groundOffset = 0.02f;
        float minDistance = 0.1f;
        void visitFields(FieldVisitor& v) {
            v.field("maxMarks", maxMarks);
            v.field("markWidth", markWidth);
            v.field("groundOffset", groundOffset);
            v.field("minDistance", minDistance);
        }
    };

    int maxMarks = 1024;
    float markWidth = 0.275f;
    float groundOffset = 0.02f;
    float minDistance = 0.1f;
    int indexShift = 0;
    int numMarks = 0;
    std::vector<markSection> skidmarks;
    bool updated = false;
    std::vector<markProperties> MarkProps;

    // Adds one section and returns its running number (pass it back as lastIndex with the same
    // wheel's next mark), or -1 when the intensity is negative.
    int AddSkidMark(Vec3 pos, Vec3 normal, float intensity, int lastIndex);

    // The strip mesh (null before creation).
    render::Mesh* mesh() const;
    // Segments drawn by the last rebuild and the number of rebuilds so far (diagnostics).
    int segmentCount() const { return segments_; }
    int rebuildCount() const { return rebuilds_; }

    void visitFields(FieldVisitor& v) override;
    void awake() override;
    void start() override;
    void lateUpdate() override;

    // Rebuilds the strip now (normally done after the frame's updates when marks were added).
    void UpdateSkidmarksMesh();

private:
    std::shared_ptr<render::Mesh> mesh_;
    int segments_ = 0;
    int rebuilds_ = 0;
    std::vector<Vec4> tangentScratch_;
};

}  // namespace wf
