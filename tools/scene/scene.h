// Scene files: solids for the CSG renderer written as plain text, so that
// users can render their own shapes and not only the castle.
//
// One statement per line; '#' starts a comment; blank lines are ignored.
// Coordinates are world units with z up.
//
//   A|B|C box X0 Y0 Z0 X1 Y1 Z1            axis-aligned box between two corners
//   A|B|C cylinder X Y Z0 Z1 R [N]         closed cylinder along z, N segments (default 32)
//   A|B|C cone X Y Z0 Z1 R0 R1 [N]         closed truncated cone along z: radius R0 at Z0, R1 at Z1
//   ... color R G B                        optional at the end of a solid line, 0 to 1 each
//   view EX EY EZ CX CY CZ                 eye and the point looked at (45 degree vertical field)
//
// A is kept, B is cut away from A, C is added: the picture is A minus B, with C.
// A file with any bad line is refused as a whole, each bad line named with
// the file name, its line number and what was expected there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::scene {

enum class Role : uint8_t { Kept, CutAway, Added };  // A, B, C
enum class Shape : uint8_t { Box, Cylinder, Cone };

// Limits that keep a crafted file from asking for unbounded work.
constexpr int32_t kMaxSolids = 1024;
constexpr int32_t kMinSegments = 3, kMaxSegments = 1024, kDefaultSegments = 32;
constexpr float kMaxCoordinate = 1.0e6f;
constexpr int32_t kMaxReportedErrors = 20;

struct Solid {
    Role role = Role::Kept;
    Shape shape = Shape::Box;
    // Box: lo < hi on every axis, whatever order the file gave the corners in.
    float lo[3] = {}, hi[3] = {};
    // Cylinder and cone: axis (x, y), z0 < z1, radius r0 at z0 and r1 at z1.
    float x = 0, y = 0, z0 = 0, z1 = 0, r0 = 0, r1 = 0;
    int32_t segments = kDefaultSegments;
    float color[3] = {};
    int32_t line = 0;  // where it was written
};

struct Scene {
    std::vector<Solid> solids;  // in file order
    bool hasView = false;
    float eye[3] = {}, centre[3] = {};
    int32_t viewLine = 0;
};

struct SceneParse {
    Scene scene;                      // empty when there are errors
    std::vector<std::string> errors;  // "FILE:LINE: what was expected"
    bool ok() const { return errors.empty(); }
};

// Colours of solids written without one: the castle's wall, crenels and ground.
extern const float kDefaultColor[3][3];

SceneParse ParseScene(std::string_view text, std::string_view fileName);
// Reads and parses a file; a file that cannot be read is an error too.
SceneParse ReadSceneFile(const std::string& path);
// Reads a file's text whole, refusing anything but a regular file of at most
// 16 MiB. Returns the error ("PATH: why", `text` empty), or an empty text.
std::string ReadSceneText(const std::string& path, std::string& text);

// The axis-aligned bounds of a solid as drawn.
void SolidBounds(const Solid& s, float lo[3], float hi[3]);

}  // namespace orvane::scene
