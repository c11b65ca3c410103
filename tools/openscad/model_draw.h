// Drawing a CSG file's model with the tree path: each leaf a flat-shaded
// triangle list drawn from one buffer object, the camera that frames the model
// or the one asked for, and two shadings: lit colours, or each pixel's face
// normal as a colour (a picture to compare with any exact renderer's).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "csg_model.h"
#include "orvane/csg/csg_tree.h"

namespace orvane::openscad {

// The model the leaf procedures draw from now on (its meshes are copied into
// flat arrays) and the tree over them.
void ShowModel(const Model& model);

struct ModelCamera {
    double eye[3] = {}, centre[3] = {}, up[3] = {0, 0, 1};
    double nearPlane = 0.1, farPlane = 100;
    double fieldOfView = 45;    // vertical, in degrees
    bool orthographic = false;  // then the view is 2 |eye - centre| tan(fieldOfView / 2) high
};
// The whole model in view from the front, a little right and above (z up).
ModelCamera FrameModel(const Model& model, double aspect);
// "EX,EY,EZ,CX,CY,CZ": eye and centre; z up, or y up when looking along z;
// near and far planes that hold the model. Nothing for a malformed text.
std::optional<ModelCamera> CameraFromText(std::string_view text, const Model& model);

// OpenSCAD's camera as its command line gives it (openscad --camera=...).
struct ScadCamera {
    bool vector = false;  // eye and centre given, else translate, rotate, distance
    double translate[3] = {}, rotate[3] = {55, 0, 25}, distance = 140;
    double eye[3] = {}, centre[3] = {};
};
// "TX,TY,TZ,RX,RY,RZ,D" (the point looked at, rotations in degrees, distance
// > 0) or "EX,EY,EZ,CX,CY,CZ" (eye and centre apart). Nothing otherwise.
std::optional<ScadCamera> ScadCameraFromText(std::string_view text);
struct ScadView {
    std::optional<ScadCamera> camera;  // none: OpenSCAD's default, with viewAll and autoCentre
    bool viewAll = false, autoCentre = false, orthographic = false;
};
// The camera OpenSCAD 2021.01 takes for a PNG export of the model: a field
// of view of 22.5 degrees, rotations turning the eye about x then z, and the
// model's framing box (FrameModel's) for --viewall and --autocenter.
ModelCamera CameraLikeOpenScad(const Model& model, const ScadView& view);

// OpenSCAD's colour schemes: the background, and the faces of leaves without
// a colour of their own, kept or cut away.
struct ColourScheme {
    const char* name;
    float background[3], kept[3], cut[3];
};
std::span<const ColourScheme> ColourSchemes();  // Cornfield first, OpenSCAD's default
const ColourScheme* ColourSchemeFromName(std::string_view name);
// The look of lit frames from now on: a scheme's colours under OpenSCAD's
// two lights (csgsnap and csgview), or with none, a dark background, a
// light at the eye and Cornfield's faces.
void UseColourScheme(const ColourScheme* scheme);

enum class Shading : uint8_t {
    Lit,     // each leaf's colour, lit from the eye
    Normal,  // round(255 * (0.5 + 0.5 * n)) for the flat normal n pointing out of the result, black background
};
std::optional<Shading> ShadingFromName(std::string_view name);  // "lit", "normal"

// One frame in the current viewport: clear, the camera, the shading, the
// model through the tree path.
// `turn`, when given, is called with the model-view matrix at the camera
// moved to the point looked at (a viewer's mouse camera turns it there).
CsgTreeStatus DrawModelFrame(const ModelCamera& camera, Shading shading, std::string* why = nullptr,
                             void (*turn)() = nullptr);

// The same frame with every leaf drawn plainly, depth-tested, the tree
// ignored: what is cut away shows too. Beside DrawModelFrame's time, what
// the CSG itself costs.
void DrawModelLeaves(const ModelCamera& camera, Shading shading, void (*turn)() = nullptr);

}  // namespace orvane::openscad
