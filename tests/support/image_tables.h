// The image's class tables of a test world: zeroed words under every key of an
// image seat (hosting/seats/image_seat.h), as a cartridge's image holds them,
// so that the fillers seat the tables where the game's data keeps them and
// objects dispatch through them. Every test program mounts them when it starts
// (tests/home/image_tables.cpp), as the game's image always holds its class
// tables; the fuzz harnesses that seat classes mount them in their worlds. A
// world's own set mounted later comes first; mounting again keeps its place.
#pragma once

void mount_image_tables();
// Takes them away again, for a program whose world must hold only the game
// data it mounts itself (its seats then stop the program with their line).
void unmount_image_tables();
