// The door probe on doors of the built class: one line per door on the
// behaviour list, numbered from 0, with its open condition for the player and
// the player's words beside it (zeros and condition -1 without a player); the
// state records' names; the n-th door. A record of the door's id that is no
// built door is passed over.
#include <gtest/gtest.h>

#include <string>

#include "diag/probes/door_probe.h"
#include "diag/probes/probe_services.h"
#include "src/actors/castle/door.h"
#include "tests/diag/probes/probe_world.h"
#include "tests/support/fresh_process.h"

namespace {

using DoorProbe = ProbeWorld;

constexpr fx32 kUnit = 4096;

TEST_F(DoorProbe, PrintsEachDoorWithItsConditionAndThePlayer) {
    unit_seat<Door_row>();  // the state rows the doors name
    auto* first = build<Door>(kDoorClassId);
    first->param = 5;
    first->position = {100 * kUnit, 2 * kUnit, -3 * kUnit};
    first->rotation[1] = 0x4000;
    first->playerLocal = {1 * kUnit, 0, -2 * kUnit};  // behind it, within reach
    first->state = door_state_row(kDoorOpening);
    make(kDoorClassId);  // a record of no built class
    auto* second = build<Door>(kDoorClassId);
    second->param = 1;
    second->playerLocal = {1 * kUnit, 0, -2 * kUnit};
    second->state = door_state_row(kDoorClosed);
    make(178);
    Player* player = make_player();
    player->position = {kUnit * 7, kUnit * 8, kUnit * 9};
    player->rotation[1] = 0xC100;  // facing through the first door from behind it, not the second
    player->mStep = 3;
    player->mIsNoControl = 1;

    StderrCapture err;
    door_probe_print(42, player);
    door_probe_print(43, nullptr);
    const std::string text = err.text();
    char want[256];
    std::snprintf(want, sizeof want,
                  "[door] f42 #0 p1=5 pos(100,2,-3) yaw 4000 local(1,0,-2) cond 1 node 88f4 OPENING | player(7,8,9) "
                  "yaw c100 state %p step 3 nocontrol 1\n",
                  static_cast<void*>(nullptr));
    EXPECT_NE(text.find(want), std::string::npos) << text;
    EXPECT_NE(text.find("[door] f42 #1 p1=1 pos(0,0,0) yaw 0000 local(1,0,-2) cond 0 node 88b4 idle | player(7,8,9)"),
              std::string::npos)
        << text;
    std::snprintf(want, sizeof want,
                  "[door] f43 #0 p1=5 pos(100,2,-3) yaw 4000 local(1,0,-2) cond -1 node 88f4 OPENING | player(0,0,0) "
                  "yaw 0000 state %p step 0 nocontrol 0\n",
                  static_cast<void*>(nullptr));
    EXPECT_NE(text.find(want), std::string::npos) << text;
    size_t lines = 0;
    for (size_t at = text.find("[door]"); at != std::string::npos; at = text.find("[door]", at + 1)) ++lines;
    EXPECT_EQ(lines, 4u) << text;

    EXPECT_EQ(door_find_nth(0), first);
    EXPECT_EQ(door_find_nth(1), second);
    EXPECT_EQ(door_find_nth(2), nullptr);
}

TEST_F(DoorProbe, NamesTheDoorsStateRecords) {
    unit_seat<Door_row>();
    EXPECT_STREQ(door_state_name(nullptr), "none");
    const struct {
        DoorStateId state;
        const char* name;
    } names[] = {{kDoorStarUnlock, "88a4"},
                 {kDoorClosed, "88b4 idle"},
                 {kDoorMessage, "88c4 message"},
                 {kDoorAfterMessage, "88d4 talk"},
                 {kDoorKeyUnlock, "88e4 keydoor"},
                 {kDoorOpening, "88f4 OPENING"},
                 {kDoorCharacterOpening, "8904 OPENING(key)"},
                 {kDoorArrival, "8914 boot"},
                 {kDoorFinishing, "8924"}};
    for (const auto& n : names) EXPECT_STREQ(door_state_name(door_state_row(n.state)), n.name);
    static u32 other[4];
    EXPECT_STREQ(door_state_name(other), "?");
}

TEST_F(DoorProbe, NothingWithoutTheDoorClass) {
    make(kDoorClassId);
    make(349);  // the level exit box is no door
    StderrCapture err;
    door_probe_print(1, nullptr);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(door_find_nth(0), nullptr);
}

}  // namespace
