// The current minigame's score rules: SCORE as the game last set it, the
// round result (the best of the round), HIGH SCORE (the best ever, entry 0 of
// its record list at construction), the ranking of a finished round into the
// record list, the record list's drawing and the bonus counter. Every call
// without a current minigame returns 0 and changes nothing. Game thread.
#pragma once

#include "hosting/types.h"

struct dScMgBase_c;

// The launch row's score type and cap of the current minigame.
u32 mg_score_type();
u32 mg_score_cap();

// Sets SCORE (a count capped, a time as it is) and submits it when it betters
// the round; gives the round result.
u32 MgSetScore(u32 value);
// The round result becomes value; a value that beats HIGH SCORE (counts:
// above it; times: nonzero and below it, or any nonzero time while it is 0)
// becomes HIGH SCORE and raises the new-record flag. Gives the round result.
u32 MgSubmitResult(u32 value);
// Ranks the round result into the record list (rank at +0x64, the records-
// changed byte set when the list changed), then clears the new-record flag,
// keeps the result as the last ranked one and submits 0.
void MgShowRank();

u32 MgGetScore();
u32 MgGetRoundResult();
u8 MgGetNewRecord();
u32 MgGetHighScore();
void MgSetHighScore(u32 value);
s32 MgGetRank();
// Byte 1 of the spawn parameter.
u32 MgGetRecordIndex();
// One entry (0..4) of a record list; 0 for no such list or entry.
u32 MgGetRecord(u32 index, s32 entry);
void MgSetRecord(u32 index, s32 entry, u32 value);
// Entry 0 of the scene's own list (0 when its record index has none): the
// HIGH SCORE that construction loads.
u32 mg_scene_best_record(const dScMgBase_c* scene);

// The bonus counter +0xa8 moved by n and held within 0..9999.
s32 MgAddBonus(s32 n);

// The record list of flow states 16 and 17, one frame: rows at x 168, y 40 +
// 24 i, appearing 20 frames apart, the ranked result blinking.
void MgDrawRecordList();
// One record row with its value's last digit at x (nothing for a negative
// value): a time as seconds, mark, tenths and hundredths; a count with its
// unit and rank mark; a plain number alone. All on the sub-engine route.
void MgDrawRecordRow(s32 value, s32 x, s32 y);
// The score label and value on the top screen (the games pass HIGH SCORE).
void MgDrawScoreHud(u32 value);
