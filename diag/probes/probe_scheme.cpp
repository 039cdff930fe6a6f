/*
 * Small readers the probes call: they turn environment switches and frame lists into yes/no
 * answers or numbers and take a few words straight from the player object, with missing data
 * answered by false, 0 or null.
 */
#include "diag/probes/probe_scheme.h"

#include <cstdlib>

#include "platform/env.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

bool probe_switch(const char* name) { return env_get(name) != nullptr; }

bool probe_frame_listed(const char* text, int frame, long low, long stand_in) {
    if (!text) return false;
    const char* at = text;
    while (*at) {
        char* end = nullptr;
        long v = std::strtol(at, &end, 0);
        if (end == at) return false;
        // With low 1 and stand_in 90, "0,200" matches frames 90 and 200; with a negative stand_in
        // the entries count as written.
        if (stand_in >= 0 && v < low) v = stand_in;
        if (v == frame) return true;
        if (*end != ',') return false;
        at = end + 1;
    }
    return false;
}

long probe_number(const char* name) {
    const char* text = env_get(name);
    return text ? std::strtol(text, nullptr, 10) : 0;
}

void probe_body_anim(const Player* player, u32* length, u32* current) {
    *length = *current = 0;
    if (!player) return;
    // A character index of 5 or more takes model 0.
    const ModelAnim* body = player->mBodyModels[player->mBodyChar < 5 ? player->mBodyChar : 0].get();
    if (!body) return;
    *length = (body->anim.count_mode & 0x3FFFFFFFu) >> 12;
    *current = static_cast<u32>(body->anim.frame) >> 12;
}

u32 probe_state_word(const Player* player) {
    if (!player || !player->mCurrentState) return 0;
    return reinterpret_cast<const u32*>(player->mCurrentState.get())[2];
}

Player* probe_local_player() {
    const int slot = GetLocalPlayerIndex();
    Player* p = static_cast<Player*>(game_player_actor(slot >= 0 && slot < 16 ? slot : 0));
    return p;
}
