/*
 * Runs the demo's real start-up and shutdown around each test and provides column-major 4x4 matrix
 * helpers for checking OpenGL state. SetUp moves into the asset folder, points the message-box
 * hook at this fixture's list, picks the headless backend at the fixture's size and only then
 * starts the demo. TearDown undoes those steps in reverse. Mul, Translate, Rotate and Apply use
 * the same layout as glGetDoublev, so expected matrices can be compared element by element with
 * CurrentMatrix.
 */
#include "demo_run.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "demo/app.h"
#include "demo/frame.h"
#include "orvane/Orvane.h"

namespace csgdemo::test {

namespace {
// The hook is a plain function and cannot capture the fixture, so this pointer stands in for it;
// it is set only between SetUp and TearDown.
std::vector<std::string>* boxLog = nullptr;
int RecordBox(const char* text, const char* caption, uint32_t style) {
    if (boxLog) boxLog->push_back(std::string(caption) + ": " + text);
    // The low four bits of style pick the button set. A yes/no box is answered No, and every other
    // box gets OK.
    return (style & 0xF) == orvane::platform::MB_YESNO ? orvane::platform::IDNO : orvane::platform::IDOK;
}
}  // namespace

void DemoRun::SetUp() {
    oldCwd_ = std::filesystem::current_path().string();
    // If this fails, ASSERT returns from SetUp, so the hook and start-up below are skipped.
    ASSERT_EQ(chdir(CSGDEMO_ASSET_DIR), 0) << "no texture folder " << CSGDEMO_ASSET_DIR;
    boxLog = &boxes_;
    // The hook is installed before start-up so that the start-up question is recorded too.
    orvane::platform::SetMessageBoxHook(RecordBox);
    orvane::platform::UseBackend(orvane::platform::BackendKind::Headless, Width(), Height());
    DEMOSTARTUP(Width(), Height());
}

void DemoRun::TearDown() {
    DEMOSHUTDOWN();
    orvane::RESETWINDOWSTATE();
    RESETDEMOSTATE();
    orvane::platform::SetMessageBoxHook(nullptr);
    boxLog = nullptr;
    if (chdir(oldCwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldCwd_;
}

Mat4 Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Mat4 Mul(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            // Element (row, c) is the sum over k of a(row, k) times b(k, c), indexed c*4+row. So
            // Mul(T, R) applied to a vector rotates first, then translates.
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

Mat4 Translate(double x, double y, double z) {
    Mat4 m = Identity();
    // Elements 12 to 14 form the fourth column, which carries the translation.
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Mat4 Rotate(double deg, double x, double y, double z) {
    const double len = std::sqrt(x * x + y * y + z * z);
    x /= len;
    y /= len;
    z /= len;
    // Degrees become radians here: 90 gives c = 0 and s = 1.
    const double a = deg * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    // Rodrigues' rotation, written out column by column.
    return {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,  //
            t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,  //
            t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,  //
            0,                 0,                 0,                 1};
}

std::array<double, 4> Apply(const Mat4& m, const std::array<double, 4>& v) {
    std::array<double, 4> r{};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k) r[row] += m[k * 4 + row] * v[k];
    return r;
}

Mat4 CurrentMatrix(GLenum which) {
    Mat4 m{};
    glGetDoublev(which, m.data());
    return m;
}

}  // namespace csgdemo::test
