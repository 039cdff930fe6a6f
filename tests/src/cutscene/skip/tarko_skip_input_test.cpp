// The cutscene skip input: the local player's buttons pressed this frame, or
// a new touch (both touch bytes of its input record), and nothing of another
// player's entry or of the held buttons. The pad-state block and the touch
// records are the game's own, written where the game reads them.
#include <gtest/gtest.h>

#include <cstring>

#include "src/cutscene/cutscene_services.h"
#include "src/framework/soft_reset.h"
#include "src/level/level_objects_services.h"

namespace {
void clear_input() {
    std::memset(PadState_Block(), 0, kPadStateBytes);
    std::memset(PadState_InputRecords(), 0, PadState_RecordCount() * kInputRecordBytes);
}
}  // namespace

TEST(TarkoSkipInput, PressedButtonsOrANewTouchOfTheLocalPlayerSkip) {
    struct Case {
        const char* what;
        int local;
        int pad_byte;     // pad-state byte set to 1, -1 none
        int record_byte;  // input-record bytes set (index of the first of two adjacent, or single with +100)
        bool skip;
    };
    const Case cases[] = {
        {"nothing pressed", 0, -1, -1, false},
        {"held buttons only", 0, 0, -1, false},
        {"held buttons only, high byte", 0, 1, -1, false},
        {"a button pressed this frame", 0, 2, -1, true},
        {"a button pressed this frame, high byte", 0, 3, -1, true},
        {"another player pressed", 0, 6, -1, false},
        {"player 2 is local and pressed", 2, 10, -1, true},
        {"a new touch", 0, -1, 0, true},
        {"touch down without a change", 0, -1, 100, false},
        {"touch changed without being down", 0, -1, 101, false},
        {"the position bytes only", 0, -1, 2, false},
        {"another player's new touch", 1, -1, 0, false},
        {"player 3 touches anew", 3, -1, 12, true},
        {"a local index past the four", 4, 2, 0, false},
    };
    ASSERT_EQ(PadState_RecordCount(), 4u);  // a touch record for each of the four
    for (const Case& c : cases) {
        clear_input();
        u8* pad = PadState_Block();
        u8* records = PadState_InputRecords();
        local_player_index_set(c.local);
        if (c.pad_byte >= 0) pad[c.pad_byte] = 1;
        if (c.record_byte >= 100) {
            records[c.record_byte - 100] = 1;
        } else if (c.record_byte >= 0) {
            records[c.record_byte] = 1;
            records[c.record_byte + 1] = 1;
        }
        EXPECT_EQ(tarko_skip_input(), c.skip) << c.what;
    }
    clear_input();
    local_player_index_set(0);
}
