// The look for a graphics device behind a window, without OpenGL (see sdl_gpu_check.h).
#include "engine/backend/sdl/sdl_gpu_check.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dirent.h>
#include <unistd.h>

#include <cstring>

namespace engine {

namespace {

// A DRM node (/dev/dri/card*, renderD*) or NVIDIA's control device that this process may open:
// without one, every OpenGL driver on Linux is one of Mesa's CPU rasterisers.
bool hasGraphicsDeviceNode() {
    if (access("/dev/nvidiactl", R_OK | W_OK) == 0) return true;
    DIR* dir = opendir("/dev/dri");
    if (!dir) return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "card", 4) != 0 && std::strncmp(entry->d_name, "renderD", 7) != 0)
            continue;
        std::string path = std::string("/dev/dri/") + entry->d_name;
        if (access(path.c_str(), R_OK | W_OK) == 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Whether the X server of `window` offers direct rendering (DRI3, DRI2, or NVIDIA's own GLX): an
// X server without it (Xvfb, Xvnc) leaves the client's OpenGL to the CPU even on a machine with a
// graphics card. True when it cannot be told (not X11, libX11 not at hand).
bool xServerRendersDirectly(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // SDL's X11 driver has libX11 loaded already: this takes one more reference to it, and spares
    // the build a link to it.
    void* x11 = SDL_LoadObject("libX11.so.6");
    if (!x11) return true;
    using QueryExtension = int (*)(void*, const char*, int*, int*, int*);
    auto query = reinterpret_cast<QueryExtension>(SDL_LoadFunction(x11, "XQueryExtension"));
    bool direct = true;
    if (query) {
        direct = false;
        for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
            int opcode = 0, event = 0, error = 0;
            if (query(info.info.x11.display, name, &opcode, &event, &error)) direct = true;
        }
    }
    SDL_UnloadObject(x11);
    return direct;
}

}  // namespace

std::string cpuOnlyOpenGlReason(SDL_Window* window) {
    if (!hasGraphicsDeviceNode()) return "no graphics device to open";
    if (!xServerRendersDirectly(window)) return "the X server offers no direct rendering";
    return "";
}

}  // namespace engine
