/*
 * Starts the program afresh by passing relaunch_self two negative choices.
 */
#include "host/startup/front_door.h"

#include "host/frame/frame_loop_services.h"

int front_door_relaunch() { return relaunch_self(-1, -1); }
