// Drawing a scene file's solids with the CSG renderer: each solid gets a
// drawing procedure of its own, the view frames the scene, and the library's
// mouse camera turns it about the point looked at.
#pragma once

#include <optional>
#include <string_view>

#include "orvane/csg/csg_stencil.h"
#include "scene.h"

namespace orvane::scene {

// The renderer's paths, chosen through its module switches.
using CsgPath = orvane::CsgPath;
std::optional<CsgPath> CsgPathFromName(std::string_view name);  // "exact", "fast", "robust"
const char* CsgPathName(CsgPath path);
void UseCsgPath(CsgPath path);
CsgPath CurrentCsgPath();
CsgPath NextCsgPath(CsgPath path);  // exact, fast, robust, tree, exact, ...

// Whether the frame gives the renderer each solid's box (on by default): the
// same picture, drawn faster on the fast and robust paths; off, the procedures alone.
void UseSceneBounds(bool on);
bool SceneBoundsOn();

// Where the camera stands: the scene's own view, or one that frames it.
struct SceneView {
    float centre[3] = {};  // the point looked at, and the mouse camera's pivot
    float distance = 1;    // from the eye to the centre
    float yaw = 0;         // degrees about z, then
    float pitch = 0;       // degrees of tilt down onto the centre
    float farPlane = 100;
    float light[3] = {};   // the point light, in scene coordinates
};
SceneView ViewOfScene(const Scene& scene, double aspect);

// The solids the drawing procedures draw from now on (a copy is kept).
void ShowScene(const Scene& scene);

// Once after the window is made: culling and the light, as the demo sets them.
void SceneStartup();

// One frame in the current window: clear, view (with the mouse camera), light,
// colour material on and texturing off, debug outlines as asked, the CSG.
void DrawSceneFrame(const SceneView& view, bool debug);

// The solids' own primitives: a closed truncated cone along z (radius r0 at z0,
// r1 at z1, n segments), counter-clockwise seen from outside. Its rim points
// come from one expression, so side and caps meet without cracks.
void SolidCone(float x, float y, float z0, float z1, float r0, float r1, int32_t n);

}  // namespace orvane::scene
