// The test program installs the front-door relaunch routine during static
// initialisation exactly as the program does.
#include "host/entry/front_door_attach.cpp"
