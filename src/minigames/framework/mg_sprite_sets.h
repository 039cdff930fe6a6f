// The framework's localized graphics: the language index that picks them and
// the framework's sprite sets, one table of sprite definitions per language
// index (the games pick their labels, marks and prompts by position), with
// the record rows' unit and mark sprites and the touch prompt. Game thread.
#pragma once

#include "hosting/types.h"

struct dScMgBase_c;

// The cartridge language code as the framework's tables index it: 2, 3 and 4
// stay, 5 becomes 1, every other code 0.
s32 MgGetLanguageIndex();
// Entry n of the current language's framework sprite set; null when the
// game's data gives none.
const void* mg_framework_sprite(s32 n);

// The record rows' sprites (the game's data): the unit sprite of score types
// 1, 2 and 4, the rank mark and the seconds mark.
enum MgRecordRowSprite : s32 { kMgUnitCount1, kMgUnitCount2, kMgUnitCount4, kMgRankMark, kMgSecondsMark };
const void* mg_record_row_sprite(MgRecordRowSprite which);

// The touch prompt of slot 10: while +0xc3 is set, the prompt sprite at (192,
// 176), blinking 24 frames of every 48 for the first four cycles.
void MgDrawTouchPrompt(dScMgBase_c* scene);
// One of the two prompt sprites (by the 40-frame cycle) at (x, y).
void MgDrawTouchPrompt(dScMgBase_c* scene, s32 x, s32 y);
