// The front-door relaunch: the program started again at its front end, with
// neither a scene nor a level given, for a scene run that picked a save file.
#pragma once

// Relaunches the program at its front door; the relaunch's result (non-zero
// when the new process started).
int front_door_relaunch();
