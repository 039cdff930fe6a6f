// Linked into the program itself: a static initialiser gives the scene harness
// the front-door relaunch routine, which a scene run calls when it picked a
// save file.
#include "hal/level/scene_boot.h"
#include "host/startup/front_door.h"

namespace {
struct FrontDoorAttach {
    FrontDoorAttach() { front_door_relaunch_install(front_door_relaunch); }
} g_front_door_attach;
}  // namespace
