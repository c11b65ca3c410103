// Windows builds of the tests: opengl32 declares only OpenGL 1.1, so the later
// entry points the tests call are declared here and defined, through
// wglGetProcAddress, in gl_entry_points_win32.cpp. Included ahead of every
// test source by the build.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
