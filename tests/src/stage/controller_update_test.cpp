// The controller update: the touch stick with its floating anchor (a long drag
// pulls the anchor, a short one is no stick, a quick re-touch keeps the stick),
// the d-pad stick (also under a touch on a camera button), the key maps of the
// three control modes and both shoulders, a control mode the record cannot
// hold, and the frames in which the records are cleared.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/level/level_services.h"
#include "src/framework/fx_math.h"
#include "src/framework/soft_reset.h"
#include "src/hud/hud_words.h"
#include "src/player/player_services.h"
#include "src/stage/stage_frame_steps.h"
#include "src/stage/stage_words.h"
#include "tests/support/game_data_fixture.h"

// The game's key maps and d-pad angles, bound under their keys as a cartridge
// binds them, and the touch camera buttons' byte, as the cases set them.
namespace {
u16 g_maps[3][16];
const u16 g_angles[16] = {0, 0x4000, 0xC000, 0, 0x8000, 0x6000, 0xA000, 0, 0, 0x2000, 0xE000};
struct ControlData {
    TestGameData data;
    ControlData() { data.bind("controls.key_maps", g_maps).bind("controls.dpad_angles", g_angles); }
} g_control_data;
}  // namespace
// The touch camera buttons' byte of player 0, as their step leaves it.
void camera_touch(bool on) { hud_words().buttonState[0] = on ? 1 : 0; }

namespace {

struct Record {
    s16 drag_x, drag_y;
    u16 held, pressed;
    s16 magnitude, x, y;
    u16 angle;
    u8 anchor_x, anchor_y, settle, retouch, touch_active, unused21, mode, unused23;
};
static_assert(sizeof(Record) == 24);

Record record() {
    Record r;
    std::memcpy(&r, PlayerTable_GameRecord(0), sizeof r);
    return r;
}

class ControllerUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(PlayerTable_GameRecord(0), 0, 24);
        std::memset(PadState_Block(), 0, kPadStateBytes);
        std::memset(PadState_InputRecords(), 0, 4 * kInputRecordBytes);
        std::memset(g_maps, 0, sizeof g_maps);
        camera_touch(false);
        stage_words().touchControl = 0;
        stage_words().hostInput = 0;
        game_level_words().versus_mode = 0;
        *save_record_view().flags2 |= 0x80;
    }
    void mode(u8 m) { PlayerTable_GameRecord(0)[22] = m; }
    void keys(u16 held, u16 pressed) {
        std::memcpy(PadState_Block(), &held, 2);
        std::memcpy(PadState_Block() + 2, &pressed, 2);
    }
    // One frame of touch (down, a new touch or release, x, y).
    void frame(bool down, bool edge, u8 x, u8 y) {
        u8* t = PadState_InputRecords();
        t[0] = down;
        t[1] = edge;
        t[2] = x;
        t[3] = y;
        UpdatePlayerControls();
    }
    // A touch at (x, y) held until it has settled.
    void settle_at(u8 x, u8 y) {
        frame(true, true, x, y);
        for (int i = 0; i < 5; ++i) frame(true, false, x, y);
    }
};

TEST_F(ControllerUpdate, ALongDragPullsTheAnchorAndGivesAFullStick) {
    const struct {
        u8 mode;
        int radius;
    } cases[] = {{0, 36}, {1, 36}, {2, 48}};
    for (const auto& c : cases) {
        SetUp();
        mode(c.mode);
        settle_at(100, 96);
        EXPECT_EQ(record().magnitude, 0) << "a settled touch at the anchor";
        EXPECT_EQ(record().anchor_x, 100);
        frame(true, false, 200, 96);
        const Record r = record();
        EXPECT_EQ(r.magnitude, 4096) << int(c.mode);
        EXPECT_EQ(r.x, 4096) << int(c.mode);
        EXPECT_EQ(r.y, 0) << int(c.mode);
        EXPECT_EQ(r.anchor_x, 200 - c.radius) << int(c.mode) << ": the anchor trails the finger on its line";
        EXPECT_EQ(r.anchor_y, 96);
        EXPECT_EQ(r.drag_x, 100) << "the stored drag keeps the whole of it";
        EXPECT_EQ(r.touch_active, 1);
        EXPECT_EQ(r.angle, static_cast<u16>(cstd::atan2(100, 0)));
    }
}

TEST_F(ControllerUpdate, AShortDragIsNoStickAndASettlingTouchFollowsTheFinger) {
    settle_at(100, 96);
    frame(true, false, 103, 96);
    EXPECT_EQ(record().magnitude, 0) << "3 pixels";
    frame(true, false, 110, 96);
    EXPECT_EQ(record().magnitude, 10 * 4096 / 36);
    EXPECT_EQ(record().x, 10 * 4096 / 36);
    // A fresh touch settles for five frames with the anchor at the finger.
    frame(false, true, 110, 96);
    for (int i = 0; i < 6; ++i) frame(false, false, 110, 96);
    frame(true, true, 50, 50);
    EXPECT_EQ(record().anchor_x, 50);
    EXPECT_EQ(record().magnitude, 0);
    EXPECT_EQ(record().settle, 4);
}

TEST_F(ControllerUpdate, AQuickReTouchKeepsTheStickWhereItWas) {
    for (int gap : {1, 5, 6}) {
        SetUp();
        settle_at(100, 96);
        frame(true, false, 200, 96);  // drag 100, anchor 164
        frame(false, true, 0, 0);     // the release
        EXPECT_EQ(record().retouch, 5);
        for (int i = 1; i < gap; ++i) frame(false, false, 0, 0);
        frame(true, true, 150, 96);
        const Record r = record();
        if (gap <= 5) {
            EXPECT_EQ(r.anchor_x, 150 - 100 + 64) << gap << ": re-anchored behind the old drag, then pulled";
            EXPECT_EQ(r.magnitude, 4096) << gap;
        } else {
            EXPECT_EQ(r.anchor_x, 150) << gap << ": a late touch settles anew";
            EXPECT_EQ(r.magnitude, 0) << gap;
        }
    }
}

TEST_F(ControllerUpdate, TheDpadDrivesTheStickAlsoUnderATouchOnACameraButton) {
    camera_touch(true);
    keys(0x10, 0x10);  // right
    frame(true, true, 240, 10);
    Record r = record();
    EXPECT_EQ(r.touch_active, 0) << "the touch lies on a camera button";
    EXPECT_EQ(r.angle, 0x4000);
    EXPECT_EQ(r.magnitude, 4096);
    EXPECT_EQ(r.x, sin_of(0x4000));
    EXPECT_EQ(r.y, cos_of(0x4000));
    // The touch control byte makes every touch a stick.
    stage_words().touchControl = 1;
    frame(true, false, 240, 10);
    EXPECT_EQ(record().touch_active, 1);
    // Modes 1 and 2 take no stick from the d-pad, but keep its angle.
    stage_words().touchControl = 0;
    mode(1);
    frame(false, false, 0, 0);
    r = record();
    EXPECT_EQ(r.magnitude, 0);
    EXPECT_EQ(r.angle, 0x4000);
    // A mode byte the record cannot hold reads as mode 0.
    mode(7);
    frame(false, false, 0, 0);
    EXPECT_EQ(record().magnitude, 4096);
}

TEST_F(ControllerUpdate, TheKeyMapsGiveTheLogicalWordsAndBothShouldersGive0x4000) {
    g_maps[0][0] = 0x2;    // A: jump in mode 0
    g_maps[1][0] = 0x1;    // A: attack in mode 1
    g_maps[0][8] = 0x10;   // R
    g_maps[0][9] = 0x20;   // L
    g_maps[2][8] = 0x400;  // R: crouch in mode 2
    const struct {
        u8 mode;
        u16 held, pressed;
        u16 want_held, want_pressed;
    } cases[] = {
        {0, 0x1, 0x1, 0x2, 0x2},
        {1, 0x1, 0, 0x1, 0},
        {0, 0x300, 0x100, 0x30 | 0x4000, 0x10 | 0x4000},
        {0, 0x300, 0, 0x30 | 0x4000, 0},
        {2, 0x300, 0x100, 0x400, 0x400},
        {7, 0x1, 0x1, 0x2, 0x2},
    };
    for (const auto& c : cases) {
        mode(c.mode);
        keys(c.held, c.pressed);
        frame(false, false, 0, 0);
        EXPECT_EQ(record().held, c.want_held) << int(c.mode) << " " << c.held;
        EXPECT_EQ(record().pressed, c.want_pressed) << int(c.mode) << " " << c.held;
    }
    // While the host writes the words itself they stay as written.
    stage_words().touchControl = 1;
    stage_words().hostInput = 1;
    u8* r = PlayerTable_GameRecord(0);
    const u16 written = 0x0800;
    std::memcpy(r + 4, &written, 2);
    frame(false, false, 0, 0);
    EXPECT_EQ(record().held, written);
}

TEST_F(ControllerUpdate, TheRecordsAreClearedInAScriptedEntryBeforeTheOpeningAndForTheHostsInput) {
    const struct {
        const char* name;
        u8 versus;
        bool seen;
        u8 touch_control, host_input;
        bool cleared;
    } cases[] = {
        {"the adventure", 0, true, 0, 0, false}, {"a scripted entry", 2, true, 0, 0, true},
        {"before the opening", 0, false, 0, 0, true}, {"the host's input", 0, true, 0, 1, true},
        {"the host's input with the touch control", 0, true, 1, 1, false},
        {"a versus match before the opening", 1, false, 0, 0, false},
    };
    for (const auto& c : cases) {
        SetUp();
        g_maps[0][0] = 0x2;
        settle_at(100, 96);
        keys(0x1, 0x1);
        frame(true, false, 200, 96);
        ASSERT_EQ(record().magnitude, 4096);
        game_level_words().versus_mode = c.versus;
        u8* flags2 = save_record_view().flags2;
        *flags2 = static_cast<u8>(c.seen ? *flags2 | 0x80 : *flags2 & 0x7F);
        stage_words().touchControl = c.touch_control;
        stage_words().hostInput = c.host_input;
        frame(true, false, 200, 96);
        const Record r = record();
        if (c.cleared) {
            EXPECT_EQ(r.held, 0) << c.name;
            EXPECT_EQ(r.magnitude, 0) << c.name;
            EXPECT_EQ(r.touch_active, 0) << c.name;
            EXPECT_EQ(r.anchor_x, 164) << c.name << ": the anchor stays";
            EXPECT_EQ(r.drag_x, 100) << c.name << ": the drag stays";
        } else {
            EXPECT_EQ(r.magnitude, 4096) << c.name;
        }
    }
}

}  // namespace

TEST_F(ControllerUpdate, TheDrivingPadIsTheRecordOfTheCurrentPlayerIndex) {
    // Each record holds a held word and a stick angle of its own; the frame's
    // copy is what the Player's stick yaw reads.
    for (int i = 0; i < 4; ++i) {
        u8* r = PlayerTable_GameRecord(i);
        std::memset(r, 0, 24);
        const u16 held = static_cast<u16>(0x10 << i), angle = static_cast<u16>(0x1000 * (i + 1));
        std::memcpy(r + 4, &held, 2);
        std::memcpy(r + 14, &angle, 2);
    }
    stage_input_copies_update();
    const struct {
        int index;
        bool has_record;
        u16 held;
        s16 yaw;
    } cases[] = {
        {0, true, 0x10, 0x1000}, {1, true, 0x20, 0x2000}, {3, true, 0x80, 0x4000},
        {4, false, 0, 0},        {-1, false, 0, 0},       {15, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        game_current_player_index_set(c.index);
        const ControllerRecord* pad = player_controller_record();
        ASSERT_EQ(pad != nullptr, c.has_record);
        if (pad) {
            EXPECT_EQ(static_cast<const void*>(pad), PlayerTable_GameRecord(c.index));
            EXPECT_EQ(pad->held, c.held);
        }
        EXPECT_EQ(player_input_stick_yaw(), c.yaw);
    }
    game_current_player_index_set(0);
    for (int i = 1; i < 4; ++i) std::memset(PlayerTable_GameRecord(i), 0, 24);
}
