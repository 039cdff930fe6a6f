// Scores, high score, ranks and the bonus counter of the current minigame.
#include "src/minigames/framework/mg_scores.h"

#include "src/minigames/framework/launch_row.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_records.h"

namespace {

constexpr s32 kBonusMax = 9999;

// Null when the scene's record index lies past the table, so callers check before reading.
u32* scene_records(const dScMgBase_c* scene) {
    return mg_record_list((scene->param >> 8) & 0xFF, scene->profileId);
}

}  // namespace

u32 mg_score_type() { return mg_current_launch_row().word[2]; }
u32 mg_score_cap() { return mg_current_launch_row().word[3]; }

// The round result is replaced even by a worse value, which lets MgShowRank reset it with 0.
// Neither score type lets 0 reach the high score, and a value equal to the high score raises no
// flag.
u32 MgSubmitResult(u32 value) {
    dScMgBase_c* scene = mg_current_minigame();
    if (!scene) return 0;
    scene->roundResult = value;
    if (mg_score_type() == kMgScoreTime) {
        if (value == 0) return value;
        // A high score of 0 means no time has been set, so any nonzero time beats it.
        if (scene->highScore != 0 && value >= scene->highScore) return value;
    } else if (value <= scene->highScore) {
        return value;
    }
    scene->highScore = value;
    scene->newRecord = 1;
    return value;
}

// SCORE follows every call, but the round result is submitted only on improvement: with a count at
// 50, setting 30 stores SCORE 30 and returns 50.
u32 MgSetScore(u32 value) {
    dScMgBase_c* scene = mg_current_minigame();
    if (!scene) return 0;
    if (mg_score_type() == kMgScoreTime) {
        scene->score = value;
        // Lower is better here, and a round result of 0 stands for none yet: against 500, a time
        // of 600 returns 500 while 450 is submitted.
        if (scene->roundResult != 0 && value >= scene->roundResult) return scene->roundResult;
        return MgSubmitResult(value);
    }
    const u32 cap = mg_score_cap();
    // A cap of 0 means no limit.
    if (cap != 0 && value > cap) value = cap;
    scene->score = value;
    if (value > scene->roundResult) return MgSubmitResult(value);
    return scene->roundResult;
}

// Call it once per round: it ends by zeroing the round result, so a second call would rank 0, set
// the rank to -1 and overwrite the last ranked value that the record list draws.
void MgShowRank() {
    dScMgBase_c* scene = mg_current_minigame();
    if (!scene) return;
    u32* records = scene_records(scene);
    const u32 ranked = scene->roundResult;
    // A scene without a list ranks as -1, the same as a result that beats no entry.
    const int rank = records ? mg_record_rank(records, ranked, mg_score_type()) : -1;
    scene->rank = rank;
    // The cartridge writes SCORE here, not the value it ranked: a game that
    // lowers SCORE after its best moment would leave the list out of order.
    // The ranked value is what goes into the list.
    if (rank >= 0 && mg_record_insert(records, rank, ranked)) mg_records_changed() = 1;
    scene->newRecord = 0;
    // Kept before the reset below, because MgDrawRecordList needs the value after the round result
    // is gone.
    scene->lastRanked = ranked;
    MgSubmitResult(0);
}

u32 MgGetScore() {
    const dScMgBase_c* scene = mg_current_minigame();
    return scene ? scene->score : 0;
}
u32 MgGetRoundResult() {
    const dScMgBase_c* scene = mg_current_minigame();
    return scene ? scene->roundResult : 0;
}
u8 MgGetNewRecord() {
    const dScMgBase_c* scene = mg_current_minigame();
    return scene ? scene->newRecord : 0;
}
u32 MgGetHighScore() {
    const dScMgBase_c* scene = mg_current_minigame();
    return scene ? scene->highScore : 0;
}
void MgSetHighScore(u32 value) {
    if (dScMgBase_c* scene = mg_current_minigame()) scene->highScore = value;
}
s32 MgGetRank() {
    const dScMgBase_c* scene = mg_current_minigame();
    return scene ? scene->rank : 0;
}
u32 MgGetRecordIndex() {
    const dScMgBase_c* scene = mg_current_minigame();
    return scene ? (scene->param >> 8) & 0xFF : 0;
}

u32 MgGetRecord(u32 index, s32 entry) {
    const dScMgBase_c* scene = mg_current_minigame();
    // The entry is checked here because mg_record_list checks only the index.
    if (!scene || entry < 0 || entry >= kMgRecordEntries) return 0;
    const u32* records = mg_record_list(index, scene->profileId);
    return records ? records[entry] : 0;
}
// Stores the value as given: it neither ranks it nor raises the records-changed byte.
void MgSetRecord(u32 index, s32 entry, u32 value) {
    const dScMgBase_c* scene = mg_current_minigame();
    if (!scene || entry < 0 || entry >= kMgRecordEntries) return;
    if (u32* records = mg_record_list(index, scene->profileId)) records[entry] = value;
}

// Works from the scene passed in, so it does not depend on a current minigame.
u32 mg_scene_best_record(const dScMgBase_c* scene) {
    const u32* records = scene_records(scene);
    return records ? records[0] : 0;
}

s32 MgAddBonus(s32 n) {
    dScMgBase_c* scene = mg_current_minigame();
    if (!scene) return 0;
    // Summed in 64 bits so that a large n cannot overflow before the clamp: 9990 + 20 gives 9999,
    // and 5 - 8 gives 0.
    const s64 sum = static_cast<s64>(scene->bonus) + n;
    scene->bonus = sum < 0 ? 0 : sum > kBonusMax ? kBonusMax : static_cast<s32>(sum);
    return scene->bonus;
}
