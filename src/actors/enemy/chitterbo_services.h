// What the monkey's talk, carry and return states call of the rest of its
// class (its course module) and of the Player: the change of state row, the
// contact step, the animation steps, and the talker's busy test (the
// Player's, src/player/player_health.cpp). The bodies are their owners';
// until the class is built, its four are the idle members of its row
// (src/actors/enemy/chitterbo.cpp).
#pragma once

#include "hosting/types.h"

struct daMky_c;
struct Player;

// Makes state row `state` current (its enter step runs; the sub-step is 0).
void Chitterbo_ChangeState(daMky_c* monkey, s32 state);
// The class's reaction to the hits of the frame: state 5 (267) or 6 (268)
// when it is picked up, 2 when hit, 3 (267) or 4 (268) when a free player
// grabs it.
void Chitterbo_ContactStep(daMky_c* monkey);
// The class's body animation step and its texture animation's advance.
void Chitterbo_AnimStep(daMky_c* monkey);
void Chitterbo_AdvanceTexture(daMky_c* monkey);
// Whether the player is busy: in its first power-up form (the giant form),
// dying (a hit or pit death state) or blinking after a hurt.
bool Player_IsBusy(const Player* player);
