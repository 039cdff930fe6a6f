// The powers' steps the Player's frame runs: the power flower's end when its
// timer runs out, the squash-and-stretch of the frame. Their own unit, so
// that a program can stand in for the frame's steps.
#include "src/player/player.h"

void Player::EndMouthPower() { EndPowerFlower(); }
void Player::UpdateScaleBounce() { UpdateSquash(); }
