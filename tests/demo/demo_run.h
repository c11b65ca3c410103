// Runs the demo's real start-up on the headless backend, in the folder that
// holds the generated textures, and tears it down again after each test.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace csgdemo::test {

class DemoRun : public ::testing::Test {
protected:
    static constexpr int kWidth = 800, kHeight = 600;
    void SetUp() override;
    void TearDown() override;
    // Width and height of the window for this fixture.
    virtual int Width() const { return kWidth; }
    virtual int Height() const { return kHeight; }

    std::vector<std::string> boxes_;  // "caption: text" of every message box shown
private:
    std::string oldCwd_;
};

// Column-major 4x4 matrices as OpenGL keeps them.
using Mat4 = std::array<double, 16>;
Mat4 Identity();
Mat4 Mul(const Mat4& a, const Mat4& b);
Mat4 Translate(double x, double y, double z);
Mat4 Rotate(double deg, double x, double y, double z);
std::array<double, 4> Apply(const Mat4& m, const std::array<double, 4>& v);
Mat4 CurrentMatrix(GLenum which);

}  // namespace csgdemo::test
