#include "render/window/winapi.h"

#include <SDL.h>

#include "render/input/pad_backend.h"

// SDL is linked with the program; its video part is started when a window opens.
// The pad backend starts here, so pads are found before the first frame asks.
bool winapi_load() {
    SDL_version v;
    SDL_GetVersion(&v);
    if (v.major != 2) return false;
    pad_backend_start();
    return true;
}
