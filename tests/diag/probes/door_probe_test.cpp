// The door probe: one line per door of the built class on the behaviour list,
// numbered from 0, with the player's words beside it (zeros and condition -1
// without a player); the state records' names; the n-th door.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "diag/probes/door_probe.h"
#include "diag/probes/probe_services.h"
#include "tests/diag/probes/probe_world.h"
#include "tests/support/fresh_process.h"

namespace {

u32 g_records[kDoorStateRecords][4];
std::set<const fBase_c*> g_built;

}  // namespace

const void* door_state_record(int index) { return index >= 0 && index < kDoorStateRecords ? g_records[index] : nullptr; }

bool door_view(const fBase_c* actor, const Player* player, DoorView* out) {
    if (!g_built.count(actor)) return false;
    const auto* a = static_cast<const dActor_c*>(actor);
    out->param = a->param;
    out->pos[0] = a->position.x;
    out->pos[1] = a->position.y;
    out->pos[2] = a->position.z;
    out->yaw = a->rotation[1];
    out->local[0] = 4096;
    out->local[1] = 0;
    out->local[2] = -8192;
    out->condition = player ? 1 : 7;
    out->state = g_records[a->param % kDoorStateRecords];
    return true;
}

namespace {

using DoorProbe = ProbeWorld;

TEST_F(DoorProbe, PrintsEachDoorWithThePlayer) {
    g_built.clear();
    dActor_c* first = make(kDoorClassId);
    first->param = 5;
    first->position = {100 * 4096, 2 * 4096, -3 * 4096};
    first->rotation[1] = 0x4000;
    make(kDoorClassId);  // a door of a class this build does not have
    dActor_c* second = make(kDoorClassId);
    second->param = 1;
    make(178);
    g_built = {first, second};
    Player* player = make_player();
    player->position = {4096 * 7, 4096 * 8, 4096 * 9};
    player->rotation[1] = 0x1234;
    player->mStep = 3;
    player->mIsNoControl = 1;

    StderrCapture err;
    door_probe_print(42, player);
    door_probe_print(43, nullptr);
    const std::string text = err.text();
    char want[256];
    std::snprintf(want, sizeof want,
                  "[door] f42 #0 p1=5 pos(100,2,-3) yaw 4000 local(1,0,-2) cond 1 node 88f4 OPENING | player(7,8,9) "
                  "yaw 1234 state %p step 3 nocontrol 1\n",
                  static_cast<void*>(nullptr));
    EXPECT_NE(text.find(want), std::string::npos) << text;
    EXPECT_NE(text.find("[door] f42 #1 p1=1 pos(0,0,0) yaw 0000 local(1,0,-2) cond 1 node 88b4 idle | player(7,8,9)"),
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

TEST_F(DoorProbe, NamesTheStateRecords) {
    EXPECT_STREQ(door_state_name(nullptr), "none");
    const char* names[] = {"88a4", "88b4 idle", "88c4 message", "88d4 talk", "88e4 keydoor", "88f4 OPENING",
                           "8904 OPENING(key)", "8914 boot", "8924"};
    for (int i = 0; i < kDoorStateRecords; ++i) EXPECT_STREQ(door_state_name(g_records[i]), names[i]);
    static u32 other[4];
    EXPECT_STREQ(door_state_name(other), "?");
}

TEST_F(DoorProbe, NothingWithoutTheDoorClass) {
    g_built.clear();
    make(kDoorClassId);
    StderrCapture err;
    door_probe_print(1, nullptr);
    EXPECT_EQ(err.text(), "");
}

}  // namespace
