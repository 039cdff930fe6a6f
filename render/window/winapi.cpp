#include "render/window/winapi.h"

#include <SDL.h>

// SDL is linked with the program; its video part is started when a window opens.
bool winapi_load() {
    SDL_version v;
    SDL_GetVersion(&v);
    return v.major == 2;
}
