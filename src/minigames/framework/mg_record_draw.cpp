// The record list of the results, its rows and the score on the top screen.
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_draw_routes.h"
#include "src/minigames/framework/mg_numbers.h"
#include "src/minigames/framework/mg_records.h"
#include "src/minigames/framework/mg_scores.h"
#include "src/minigames/framework/mg_sprite_sets.h"

namespace {

// The five rows fall at y 40, 64, 88, 112 and 136; the last y is for a result that made no rank.
constexpr s32 kRowX = 168, kFirstRowY = 40, kRowStep = 24, kLastRowY = 176;
// Row 4 appears at count 80, the blink starts at 100, and the count then cycles through 100 to
// 139: 20 frames on, 20 off.
constexpr u32 kBlinkFrom = 100, kWrapAt = 140, kRowDelay = 20, kBlinkHalf = 20;
constexpr s32 kScoreLabelSprite = 8;  // the ninth of the set

void row_sprite(MgRecordRowSprite which, s32 x, s32 y) {
    if (const void* sprite = mg_record_row_sprite(which)) MgDrawSubObject(sprite, x, y, -1, -1, nullptr);
}

}  // namespace

void MgDrawRecordRow(s32 value, s32 x, s32 y) {
    // Records are unsigned, so one above 0x7FFFFFFF arrives here as negative and draws nothing.
    if (!mg_current_minigame() || value < 0) return;
    const u32 v = static_cast<u32>(value);
    switch (mg_score_type()) {
    case kMgScoreTime: {
        // Hundredths are cut, not rounded: 754 frames give 12 seconds and 34 frames, then 3400 /
        // 600 = 5 and 3400 / 60 % 10 = 6, shown as 12 mark 56.
        const u32 frames = v % 60;
        MgDrawNumberSix(x - 24, y, v / 60, kMgRouteSub, -1, 1, 0);
        row_sprite(kMgSecondsMark, x - 16, y);
        MgDrawNumberSix(x - 8, y, frames * 100 / 600, kMgRouteSub, -1, 1, 0);
        MgDrawNumberSix(x, y, frames * 100 / 60 % 10, kMgRouteSub, -1, 1, 0);
        break;
    }
    case 1:
    case 2:
    case 4:
        // The unit and the rank mark keep fixed columns; only the number follows x.
        row_sprite(mg_score_type() == 1 ? kMgUnitCount1 : mg_score_type() == 2 ? kMgUnitCount2 : kMgUnitCount4, 88,
                   y);
        row_sprite(kMgRankMark, 104, y);
        MgDrawNumberCentred(x, y, v, kMgRouteSub, -1, 1, 0);
        break;
    case 3:
        MgDrawNumberSix(x - 4, y, v, kMgRouteSub, -1, 1, 0);
        break;
    default:
        break;
    }
}

void MgDrawRecordList() {
    dScMgBase_c* scene = mg_current_minigame();
    if (!scene) return;
    // Each call advances the animation by one, so the list must be drawn once a frame to keep its
    // timing.
    u32 c = scene->recordAnim + 1;
    if (c >= kWrapAt) c = kBlinkFrom;
    scene->recordAnim = c;
    const bool blink_on = c >= kBlinkFrom && (c - kBlinkFrom) < kBlinkHalf;
    const s32 rank = scene->rank;
    for (s32 i = 0; i < kMgRecordEntries; ++i) {
        if (c < kRowDelay * static_cast<u32>(i)) continue;
        const s32 y = kFirstRowY + kRowStep * i;
        // The ranked row shows the value kept by MgShowRank, steady until count 100 and blinking
        // after; in the off half its row stays empty.
        if (i == rank) {
            if (c < kBlinkFrom || blink_on) MgDrawRecordRow(static_cast<s32>(scene->lastRanked), kRowX, y);
            continue;
        }
        MgDrawRecordRow(static_cast<s32>(MgGetRecord((scene->param >> 8) & 0xFF, i)), kRowX, y);
    }
    // An unranked result waits for count 100, when all five rows are out, and then blinks below
    // them.
    if (rank < 0 && blink_on) MgDrawRecordRow(static_cast<s32>(scene->lastRanked), kRowX, kLastRowY);
}

void MgDrawScoreHud(u32 value) {
    if (!mg_current_minigame()) return;
    if (const void* label = mg_framework_sprite(kScoreLabelSprite)) MgDrawMainSprite(label, 32, 12);
    MgDrawNumberSix(72, 12, value, kMgRouteMain, -1, 2, 10);
}
