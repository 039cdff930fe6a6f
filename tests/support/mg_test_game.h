// The minimal game on the minigame scene base that the tests play, scene 361:
// its own slots count themselves and note the order of the first calls; its
// behaviour asks for the minigame menu (scene 5) on a record's first new touch. A
// test program that links it (names any of these) gives the scene registry
// its row (mg_test_game_row, src/minigames/framework/mg_games.h).
#pragma once

#include <string>
#include <vector>

#include "hosting/types.h"
#include "src/minigames/framework/mg_base.h"

inline constexpr u16 kMgTestGameScene = 361;

struct MgTestGame : dScMgBase_c {
    u32 frames;      // the game's own members after the framework's
    u32 askedMenu;   // 1 once this record asked for the menu
};

// What the game saw, from its factory on.
struct MgTestGameLog {
    std::string order;           // the slots of the first calls, "1 0 2 7 8 ...", at most 64
    std::string first_behavior;  // the 12 calls from the frame whose behaviour ran first, "7 6 8 ..."
    std::vector<int> last;       // the last six calls
    int calls[kMgBaseSlots];    // every slot's calls
    int constructed = 0, destroyed = 0;
    u32 launch_word12 = 0, high_score = 0;  // what the last construction took in
    u16 name_text = 0;
    int work_buffer_allocations = 0;  // times slot 1 found no buffer and left one
    bool buffer_after_slot5 = false;  // a buffer was left after a slot 5
    bool slot5_freed_for_other = false;  // a slot 5 of a result other than 2 freed it
    bool engine_3d_after_slot1 = false;
    bool scene_requested = false;
    int menu_requests = 0;          // records that asked for the menu (one each at most)
    std::vector<u32> record_frames;  // each destroyed record's behaviour frames, in order
    int b_presses = 0;      // frames on which the game's pad record had B newly pressed (the first asks for the game again)
    int b_first_frame = 0;  // the game's frame of the first of them
    u32 heap_free_at_factory = 0;     // the game heap's free total before the record was made
    u32 heap_free_after_destroy = 0;  // and once the record went back to it
};
MgTestGameLog& mg_test_game_log();
// The game's table and factory.
const MgBaseSeat& mg_test_game_seat();
fBase_c* mg_test_game_factory();
