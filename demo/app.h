// The demo's entry procedure: the full-screen question, the window, the view
// and light set-up, the texture loads and the render loop.
#pragma once

namespace csgdemo {

// Runs the demo to its end; returns the process exit code.
int RUNDEMO();

}  // namespace csgdemo
