// Tells, before any OpenGL library is loaded, whether OpenGL could only run on the CPU for a
// window: loading Mesa to find out would keep its libraries and threads in the process for good.
#pragma once

#include <string>

struct SDL_Window;

namespace engine {

// Why OpenGL would be drawn by the CPU for `window` (no graphics device the process can open; an
// X server that offers no direct rendering, such as Xvfb or a VNC server), or "" when a graphics
// card may be reachable. Reads device nodes and asks the X server for its extensions; loads no
// OpenGL. Main thread.
std::string cpuOnlyOpenGlReason(SDL_Window* window);

}  // namespace engine
