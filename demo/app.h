// The demo's entry procedure: the full-screen question, the window, the view
// and light set-up, the texture loads and the render loop. The steps are
// separate so that the headless snapshot tool runs the very same code.
#pragma once

#include <cstdint>

namespace csgdemo {

// Everything before the loop: the question, the window of APPWIDTH x APPHEIGHT
// (or the whole screen), the view, culling, light and the texture loads.
void DEMOSTARTUP(int32_t APPWIDTH, int32_t APPHEIGHT);
// One iteration of the main loop: clear, at most one message, the frame, the swap.
void DEMOITERATION();
// Releases the context, the device context and the window.
void DEMOSHUTDOWN();

// Runs the demo to its end; returns the process exit code.
int RUNDEMO();

}  // namespace csgdemo
