// The editor channel: its command lines and replies on a small actor tree
// with one player, and a real TCP session, on a port of this process's own,
// with the channel's own thread, where an authorised client's session gets the
// game's replies in order (the refusals and the flood, which need no game, are
// in tests/mods/editor_session). Every loop waiting on the network stops after
// a few seconds.
#include <gtest/gtest.h>

#include "src/player/player_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hal/level/level_boot.h"
#include "hal/level/level_diagnostics.h"
#include "hosting/p32.h"
#include "mods/editor/editor_channel.h"
#include "platform/env.h"
#include "platform/low_stack.h"
#include "platform/tcp_socket.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "tests/support/actor_tree.h"
#include "tests/support/editor_client.h"
#include "tests/support/run_vornax.h"

namespace {


}  // namespace

// The player table: the test's player in seat 0.

namespace {

// The command lines and expected replies below spell these ids out in decimal ("objspawn 101",
// "obj ... 102"), so a changed value has to be changed in those strings too.
constexpr u16 kScenery = 101, kPlayerProfile = 102;

// The low-stack call takes a plain function pointer and one void*, so the body travels by address
// and a lambda without captures calls it back. Callers read what the body wrote as soon as this
// returns, so it has to have finished by then.
void run_low(const std::function<void()>& body) {
    run_on_low_stack(
        512 * 1024, [](void* f) { (*static_cast<const std::function<void()>*>(f))(); return 0; },
        const_cast<std::function<void()>*>(&body));
}

// Eight upper-case digits padded with zeros, the form in which replies print an object's address;
// the tests both send this text and compare against it.
std::string hex(const void* actor) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", p32_narrow(actor));
    return text;
}

// Each test gets a fresh tree holding one scenery actor and one player in seat 0, with level 4
// current. Commands run directly through run(), or through the channel's pump in the TCP test.
class EditorChannel : public ::testing::Test {
  protected:
    actor_tree::Tree tree;
    dActor_c* rock = nullptr;
    dActor_c* player = nullptr;
    void SetUp() override {
        tree.start({kScenery, kPlayerProfile});
        pending_level().currentLevel = 4;
        // Stays -1 unless a warp is accepted, which lets a test show that a refused warp asked for
        // nothing.
        pending_level().pendingLevel = -1;
        run_low([&] {
            // Angle 0x1000, area 2 and parameter 0x77 differ from the player's values, so a
            // respawn that copied from the wrong actor would show. Positions here are whole units:
            // 1, 2, 3 is listed as 4096, 8192, 12288.
            rock = DebugSpawnActor(kScenery, 0x77, 1, 2, 3, 0x1000, 2);
            player = DebugSpawnActor(kPlayerProfile, 0, 0, 0, 0, 0, 1);
        });
        ASSERT_NE(rock, nullptr);
        ASSERT_NE(player, nullptr);
        game_player_actor_set(0, player);
    }
    void TearDown() override {
        // The seat and the level outlive the fixture, so both are reset; the seat is emptied
        // before the tree that made the player stops.
        game_player_actor_set(0, nullptr);
        pending_level().currentLevel = 0;
        tree.stop();
    }
    // Parses and runs one line as the channel would.
    std::string run(const std::string& line) {
        EditorCommand c{};
        if (!editor_parse_command(line, &c)) return "(no command)";
        std::string out;
        run_low([&] { editor_execute(c, out, kEditorOutputBytes); });
        return out;
    }
};

TEST_F(EditorChannel, LinesAndReplies) {
    const std::string r = hex(rock), p = hex(player);
    struct Case {
        std::string line, reply;
    };
    // The rows run in order on the same two actors, and the checks after the loop read what they
    // leave behind. Only the full objmove and objrot rows change the rock. objmove ignores a
    // trailing word, while objrespawn and warp refuse one.
    const std::vector<Case> cases = {
        {"ping", "pong\n"},
        {"PING", "err unknown\n"},
        {"ping\r", "pong\n"},
        {" \t\r", "(no command)"},
        {"info", "level 4 char 0\n"},
        {"objmove 12345678 1 2 3", "err no such object\n"},
        {"objmove " + r + " 1 2", "err objmove <ptr> <x> <y> <z>\n"},
        {"objmove " + r + " 1 2 99999999999", "err objmove <ptr> <x> <y> <z>\n"},
        {"objmove 0x" + r + " 4096 -8192 12288 extra", "ok\n"},
        {"objrot " + r + " 65536 16384 -1", "ok\n"},
        {"objrot " + r + " 1 2", "err objrot <ptr> <rx> <ry> <rz> (16-bit angle units, 65536 = one full turn, so 16384 = a quarter turn)\n"},
        {"objkill " + p, "err that is a player, not scenery\n"},
        {"objrespawn " + p + " 0 0 0", "err that is a player, not scenery\n"},
        {"objrespawn " + r + " 0 0 0 x", "err objrespawn <ptr> <x> <y> <z> [ry] (position in Fix12, ry in 16-bit angle units)\n"},
        {"objspawn 512 0 0 0 0 0", "err objspawn actorid is 0..511\n"},
        {"objspawn 101 0 0 0 0", "err objspawn <actorid> <x> <y> <z> <ry> <param> (actorid 0..511 decimal, position in Fix12, ry in 16-bit angle units with 65536 = one full turn, param decimal or 0x-prefixed)\n"},
        {"objkill", "err objkill <ptr>\n"},
        {"skyset x", "err skyset <id> (0 for no sky, 1..11 for the game's own skies)\n"},
        {"warp 52", "err level 0..51\n"},
        {"warp -1", "err level 0..51\n"},
        {"warp 5 x", "err warp <level> [entrance]\n"},
        {"peek32 0 0", "err unsupported\n"},
        {"poke32", "err unsupported\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.reply) << c.line;
    EXPECT_EQ(rock->position.x, 4096);
    EXPECT_EQ(rock->position.y, -8192);
    EXPECT_EQ(rock->position.z, 12288);
    // Angles keep their low 16 bits: 65536 is a full turn and becomes 0, and -1 becomes 0xFFFF.
    // The later two-argument objrot must leave them alone.
    EXPECT_EQ(rock->rotation[0], 0);
    EXPECT_EQ(rock->rotation[1], 16384);
    EXPECT_EQ(rock->rotation[2], 0xFFFF);
    EXPECT_FALSE(player->shouldBeKilled);
    EXPECT_EQ(run("objlist"), "obj " + r + " 101 4096 -8192 12288\nobj " + p + " 102 0 0 0\nend\n");
    // A reply that would pass the output's bound is left out, and says so
    // (the channel then hangs up).
    EditorCommand list{};
    ASSERT_TRUE(editor_parse_command("objlist", &list));
    std::string out = "waiting";
    bool fits = true;
    // The bound counts text already in the output: 7 + 40 = 47 bytes. The rock's line is 34 bytes
    // and brings it to 41; the player's 23 would make 64, so listing stops there. Even "end",
    // which would still fit, is not written.
    run_low([&] { fits = editor_execute(list, out, out.size() + 40); });
    EXPECT_FALSE(fits);
    EXPECT_EQ(out, "waitingobj " + r + " 101 4096 -8192 12288\n");
}

TEST_F(EditorChannel, SpawnRespawnKillAndWarp) {
    // Emptied so that the sizes 1 and 2 expected below count only this test's own spawns.
    actor_tree::spawned().clear();
    const std::string spawned = run("objspawn 101 8192 4096 -4096 16384 010");
    ASSERT_EQ(spawned.rfind("spawned ", 0), 0u) << spawned;
    ASSERT_EQ(actor_tree::spawned().size(), 1u);
    EXPECT_EQ(actor_tree::spawned()[0].param, 8u);  // 010 is octal
    EXPECT_EQ(actor_tree::spawned()[0].area, 1);    // the player's area
    EXPECT_EQ(actor_tree::spawned()[0].ry, 16384);
    EXPECT_EQ(actor_tree::spawned()[0].x, 8192);
    EXPECT_EQ(actor_tree::spawned()[0].z, -4096);
    // No angle is given, so the new actor takes the old one's, along with its parameter and area.
    // The old actor is only marked for killing, which is why the rock can still be read
    // afterwards.
    const std::string respawned = run("objrespawn " + hex(rock) + " 4096 0 0");
    ASSERT_EQ(respawned.rfind("respawned ", 0), 0u) << respawned;
    EXPECT_TRUE(rock->shouldBeKilled);
    ASSERT_EQ(actor_tree::spawned().size(), 2u);
    EXPECT_EQ(actor_tree::spawned()[1].param, 0x77u);
    EXPECT_EQ(actor_tree::spawned()[1].area, 2);
    EXPECT_EQ(actor_tree::spawned()[1].ry, 0x1000);  // the old actor's y angle
    // "respawned " is 10 characters long and the address is the next 8, so this kills the new
    // actor through the address the reply gave.
    EXPECT_EQ(run("objkill " + respawned.substr(10, 8)), "ok\n");
    // Outside a level.
    pending_level().currentLevel = 0;
    EXPECT_EQ(run("objspawn 101 0 0 0 0 0"), "err not in a level\n");
    EXPECT_EQ(run("warp 3"), "err not in a level\n");
    pending_level().currentLevel = 4;
    // This test program hosts no level.
    ASSERT_EQ(level_is_mounted(5), 0);
    // Level 5 is in range and the line is well formed, so the refusal comes from the mount check.
    EXPECT_EQ(run("warp 5 2"), "err level not mounted in this build\n");
    EXPECT_EQ(pending_level().pendingLevel, -1);
}

// ---- Over TCP ----

using editor_client::read_token;

// The test's own thread plays the game thread: while the client waits for replies it runs the
// pump, on the low stack as run() does.
struct Client : editor_client::Client {
    explicit Client(bool pump_while_waiting = true)
        : editor_client::Client([] { run_low([] { editor_channel_pump(); }); }, pump_while_waiting) {}
};

TEST_F(EditorChannel, ASessionOverTcp) {
    // Static, because the environment goes on naming this folder after the test body ends.
    static TempDir runtime;
    env_set("XDG_RUNTIME_DIR", runtime.path().c_str());
    env_set("VORNAX_EDITOR_CHANNEL", "1");
    ASSERT_NE(editor_client::own_port(), 0);
    testing::internal::CaptureStderr();
    editor_channel_start();
    const std::string path = editor_token_path(editor_channel_port());
    EXPECT_EQ(path, runtime.path() + "/vornax/editor-channel-" + std::to_string(editor_channel_port()) + ".token");
    const std::string token = read_token(path);
    ASSERT_TRUE(editor_channel_on());
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    const std::string r = hex(rock);

    // An authorised session, the token's line ending in CR LF, a 600-byte line
    // dropped without a reply.
    {
        Client c;
        c.send("auth " + token + "\r\nping\n" + std::string(600, 'x') + "\ninfo\nobjlist\n");
        c.send("objmove " + r + " 4096 8192 -4096\nobjspawn 101 0 4096 0 0 0x10\nskyset 12\nskyset 3\nwarp 52\nwarp 7 x\n");
        // Twelve lines: one for auth, three for objlist and one for each of the other eight
        // commands. The 600-byte line adds none.
        c.read(12);
        const std::string lines = c.received;
        const std::string expected_head = "ok\npong\nlevel 4 char 0\nobj " + r + " 101 4096 8192 12288\nobj " + hex(player) +
                                          " 102 0 0 0\nend\nok\nspawned ";
        EXPECT_EQ(lines.substr(0, expected_head.size()), expected_head) << lines;
        // The spawned actor's address can't be known beforehand, so the rest of that line is
        // skipped and the comparison resumes after its newline.
        const std::size_t tail = lines.find('\n', expected_head.size());
        ASSERT_NE(tail, std::string::npos) << lines;
        EXPECT_EQ(lines.substr(tail + 1),
                  "err the sky is 0 for none, or 1 to 11\nerr no level is up\nerr level 0..51\nerr warp <level> [entrance]\n");
        EXPECT_FALSE(c.closed);
    }
    EXPECT_EQ(rock->position.y, 8192);
    // Refused commands count too, but the auth line and the dropped long line do not. These are
    // totals since the program started, so an earlier session in the same process would upset
    // them.
    EXPECT_EQ(editor_channel_counts().commands, 9u);
    EXPECT_EQ(editor_channel_counts().clients, 1u);
    testing::internal::GetCapturedStderr();
}

}  // namespace
