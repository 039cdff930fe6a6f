// The minigame framework's words (the scenes' profile records are in
// minigame_hosting.cpp): the name-text table, four record
// lists, the current launch row of scene 361 (music mode 1, the launch word
// the scene copies) and the games' two shared random words at their own
// addresses.
#include "tests/support/demo_set.h"

namespace {

constexpr u16 kFirstMinigame = 361;
constexpr u16 kNameTexts[] = {0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0305, 0x0306, 0x0307};
constexpr u32 kRecordLists = 4;
constexpr u32 kLaunchMusic = 21, kLaunchWord12 = 3;

}  // namespace

void demo_tables_minigames(DemoSet& set) {
    DemoBytes texts;
    for (u16 t : kNameTexts) texts.u16v(t);
    set.table("minigame.name_texts", texts);

    // Record list r holds 1000 (r + 1) as its best, then four lower entries.
    DemoBytes records;
    for (u32 r = 0; r < kRecordLists; ++r)
        for (u32 e = 0; e < 5; ++e) records.u32v(1000 * (r + 1) - 100 * e);
    set.table("minigame.records", records);

    DemoBytes row;
    row.u32v(kFirstMinigame);
    for (int w = 1; w < 13; ++w) row.u32v(w == 10 ? kLaunchMusic : w == 11 ? 1 : w == 12 ? kLaunchWord12 : 0);
    set.table("minigame.current_launch_row", row);

    set.main_at(0x0209d4b8, DemoBytes().u32v(0));  // minigame.random_state1
    set.main_at(0x0209e650, DemoBytes().u32v(0));  // minigame.random_state2
}
