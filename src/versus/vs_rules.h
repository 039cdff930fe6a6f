// The versus match rules the frame loop runs once a frame: when the match is
// over (the clock, a first-to-N-stars target, the king of the star, the tag
// mode), the input freeze after the end, the grace window with the winner on
// screen, the optional results request, the end and score banners, the king
// status line, the player names from the environment, and the end of the
// process. Every option is an environment switch read once.
//
// Start: nothing; the settings are read on first use. State: the 41-word
// match state in a band of the console image (savestates and the rollback
// ring carry it); the settings, the names and the log latches are the host's.
#pragma once

#include <cstddef>

#include "hosting/types.h"

inline constexpr int kVsMaxPlayers = 16;
inline constexpr int kVsStateWords = 41;
inline constexpr int kVsNameBytes = 17;  // 16 characters and the terminating zero

// The match state, in the order a snapshot keeps its 41 words.
struct VsMatchState {
    s32 endFrame;         // -1 while the match runs
    s32 closing;          // the grace window has passed
    s32 starTargetHit;
    s32 kingTargetHit;
    s32 infectionResult;  // 0 none, 1 the taggers won, 2 the survivors outlasted the clock
    s32 starsTaken;
    s32 finalScores[kVsMaxPlayers];
    s32 kingTick;         // 0..59
    s32 kingStarted;
    s32 kingHolder;       // -1 none
    s32 kingPoints[kVsMaxPlayers];
};
static_assert(sizeof(VsMatchState) == kVsStateWords * 4);
VsMatchState& vs_match_state();

// 1 when the process should end now (the frame loop posts the quit message).
int VsRules_MatchEndStep(int frame);
bool VsRules_IsMatchOver();
void VsRules_EndFreeze();
// Both write at most `size` bytes, always terminated; 1 when a text was written.
int VsRules_EndBannerText(char* buffer, std::size_t size);
int VsRules_ScoreBannerText(char* buffer, std::size_t size, int players, int winner);
int VsRules_KingStatusText(char* buffer, std::size_t size);
int VsRules_PlayerCount();
int vs_king_target();
const char* VsRules_PlayerName(int slot);
int VsRules_PlayerStarByte(int slot);
void VsRules_SaveState(s32 words[kVsStateWords]);
void VsRules_LoadState(const s32 words[kVsStateWords]);
int VsRules_StateWords();

// The winner of the final scores: the highest score's slot (the lower slot
// on a tie of the search), or -1 when another slot has the same score.
int vs_winner(const s32* scores, int players);
