// The texture loaders' GL calls, in order, while recording is on (see gl_recorder.cpp;
// the test executable links with --wrap for the calls listed there).
#pragma once

#include <string>
#include <vector>

namespace texturetest {

void StartGlRecording();
// Calls as text, for example "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT)".
std::vector<std::string> StopGlRecording();

}  // namespace texturetest
