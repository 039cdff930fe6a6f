// The mod API: hooks registered by real mods in a mods folder, run through
// the host's hook call on a synthetic player record (the chain, the result,
// the clamps, failing hooks and what they leave), the HUD lines, and the two
// built-in mods' behaviour; then the Player's own walk step with the
// movement mod loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "hosting/seats/player_services.h"
#include "mods/lua/mod_api.h"
#include "mods/lua/mod_api_services.h"
#include "mods/lua/mod_host.h"
#include "src/player/player.h"
#include "src/player/player_hook_state.h"
#include "src/player/player_state_hosting.h"
#include "tests/support/run_vornax.h"

namespace {

// Writes small Lua scripts into a temporary mods folder, loads them with mods_init, runs their
// hooks over a hand-filled ModPlayerRecord and checks the return value, the record and each mod's
// failed flag and error. Mods does the loading for scripts written in a test, and BuiltIn does it
// for the two that come with the program. The loaded mods are one list for the whole process, so
// both load from a folder called "empty" when they finish, and a newer load replaces what an older
// object put there. The last test enters through player_walk_speed_hook instead, which adds the
// conversion between the Player's fixed-point fields and the record.
struct Mod {
    std::string name;
    std::string script;
};

// A mods folder holding these mods, all enabled (the built-in ones off).
class Mods {
public:
    // Writes one main.lua per mod and lists the names in enabled.txt before loading, because
    // mods_init reads the folder as it stands at that moment. Script errors do not throw here;
    // they are left in the mod's entry for the test to look at.
    explicit Mods(const std::vector<Mod>& mods) {
        std::string enabled;
        for (const Mod& m : mods) {
            dir_.write("mods/" + m.name + "/main.lua", m.script);
            enabled += m.name + "\n";
        }
        dir_.write("mods/enabled.txt", enabled);
        mods_init(dir_.file("mods").c_str(), 0, &error_);
    }
    // Replaces the host's list with that of a folder nothing was written to, so these mods do not
    // run in the next test. Members are destroyed after this body, so the scripts' folder still
    // exists while the host lets go of them.
    ~Mods() {
        std::string ignored;
        mods_init(dir_.file("empty").c_str(), 0, &ignored);
    }
    const std::string& error() const { return error_; }
    // Returns null for a name that is not loaded. The entry belongs to the host's list, so the
    // pointer should not be kept across another mods_init.
    const ModEntry* find(const std::string& name) const {
        for (const auto& e : mods_list())
            if (e->name == name) return e.get();
        return nullptr;
    }
    TempDir& dir() { return dir_; }

private:
    TempDir dir_;
    std::string error_;
};

// The three yaws differ from each other, so reading one in place of another changes a result. The
// fields not set here are zero, which leaves the flags such as cutscene and no_control off.
ModPlayerRecord sample_record() {
    ModPlayerRecord r{};
    r.character = 0;
    r.jump_stage = 1;
    r.facing_yaw = 1000;
    r.desired_yaw = 2000;
    r.previous_yaw = 1500;
    r.horizontal_speed = 10.0f;
    r.vertical_speed = -3.0f;
    r.gravity = -2.0f;
    r.terminal_velocity = -40.0f;
    r.stick = 0.5f;
    r.floor_normal = 1.0f;
    r.sink_depth = 0.0f;
    r.launch_speed = 10.0f;
    return r;
}

// Registers one hook for an event. The body gets lines of its own, and the text ends in a newline,
// so two results can be joined into a script that registers two hooks in order.
std::string hook(const std::string& event, const std::string& body) {
    return "vornax.hook('" + event + "', function(p)\n" + body + "\nend)\n";
}

// The five fields the walk table below expects a hook to change, in the order its rows list them:
// horizontal, vertical, gravity, terminal, yaw.
struct Writes {
    float horizontal, vertical, gravity, terminal;
    s32 yaw;
};
Writes writes_of(const ModPlayerRecord& r) {
    return {r.horizontal_speed, r.vertical_speed, r.gravity, r.terminal_velocity, r.previous_yaw};
}

struct HookCase {
    const char* what;
    std::vector<Mod> mods;
    // What mods_call_hooks returns: true if a hook returned exactly true or its writes changed the
    // record, and false for other truthy values such as 1.
    bool result;
    Writes expected;
    std::vector<const char*> failed;  // mods that must have failed, with a piece of their error
    // Runs parallel to failed: errors[k] is looked for in the entry of the mod named failed[k], so
    // both lists need the same length.
    std::vector<const char*> errors;
};

// The sample record's writable fields: 10, -3, -2, -40, 1500.
const Writes kUnchanged{10.0f, -3.0f, -2.0f, -40.0f, 1500};

// Speeds are held to -512..512, gravity to -64..64 and the yaw to the signed 16-bit range, so
// -512.5 becomes -512, 64.25 becomes 64 and 40000 becomes 32767. A yaw with a fraction loses it
// toward zero, -2.7 giving -2. Values that are no number are ignored and the field keeps what it
// had, but a NaN or an infinity fails the mod.
std::vector<HookCase> hook_cases() {
    // Order shows in the results: with 10 to start, mod a adds 1 and mod b doubles, giving 22,
    // where the other order would give 21. A failing mod loses its writes and the rest of the
    // chain goes on from the values before it: mod a sets the vertical speed to 99 and fails, and
    // mod b then copies -3 into gravity. Catching the budget error with pcall does not help a
    // hook, which fails all the same.
    return {
        {"nothing returned, nothing changed", {{"a", hook("walk", "local x = p.stick")}}, false, kUnchanged, {}, {}},
        {"true without a change", {{"a", hook("walk", "return true")}}, true, kUnchanged, {}, {}},
        {"a truthy value that is not true", {{"a", hook("walk", "return 1")}}, false, kUnchanged, {}, {}},
        {"horizontal over its edge", {{"a", hook("walk", "p.horizontal_speed = 1000")}}, true,
         {512, -3, -2, -40, 1500}, {}, {}},
        {"every clamp at and past its edge",
         {{"a", hook("walk", "p.horizontal_speed = -512.5 p.vertical_speed = 512 p.gravity = 64.25 "
                             "p.terminal_velocity = -600")}},
         true, {-512, 512, 64, -512, 1500}, {}, {}},
        {"gravity below its edge", {{"a", hook("walk", "p.gravity = -64.001")}}, true, {10, -3, -64, -40, 1500}, {}, {}},
        {"yaw past its top", {{"a", hook("walk", "p.previous_yaw = 40000")}}, true, {10, -3, -2, -40, 32767}, {}, {}},
        {"yaw past its bottom", {{"a", hook("walk", "p.previous_yaw = -40000")}}, true,
         {10, -3, -2, -40, -32768}, {}, {}},
        {"yaw truncated toward zero", {{"a", hook("walk", "p.previous_yaw = -2.7")}}, true, {10, -3, -2, -40, -2}, {}, {}},
        {"a numeric string counts", {{"a", hook("walk", "p.gravity = '5'")}}, true, {10, -3, 5, -40, 1500}, {}, {}},
        {"a string that is no number", {{"a", hook("walk", "p.gravity = 'five' p.vertical_speed = {}")}}, false,
         kUnchanged, {}, {}},
        {"a removed field", {{"a", hook("walk", "p.gravity = nil")}}, false, kUnchanged, {}, {}},
        {"a metatable is not consulted",
         {{"a", hook("walk", "p.gravity = nil setmetatable(p, {__index = function() return 7 end})")}}, false,
         kUnchanged, {}, {}},
        {"a chain of two mods over one record",
         {{"a", hook("walk", "p.horizontal_speed = p.horizontal_speed + 1")},
          {"b", hook("walk", "p.horizontal_speed = p.horizontal_speed * 2")}},
         true, {22, -3, -2, -40, 1500}, {}, {}},
        {"two hooks of one mod in registration order",
         {{"a", hook("walk", "p.vertical_speed = 1") + hook("walk", "p.vertical_speed = p.vertical_speed + 4")}}, true,
         {10, 5, -2, -40, 1500}, {}, {}},
        {"an error after a write: restored, the later mod runs on the restored record",
         {{"a", hook("walk", "p.vertical_speed = 99 error('boom')")},
          {"b", hook("walk", "p.gravity = p.vertical_speed")}},
         true, {10, -3, -3, -40, 1500}, {"a"}, {"boom"}},
        {"a failed mod's later hooks are skipped",
         {{"a", hook("walk", "error('first')") + hook("walk", "p.gravity = 30")}}, false, kUnchanged, {"a"}, {"first"}},
        {"an error value that is no string", {{"a", hook("walk", "p.gravity = 1 error({})")}}, false, kUnchanged, {"a"},
         {"Lua callback failed"}},
        {"a NaN is refused", {{"a", hook("walk", "p.horizontal_speed = 1 p.gravity = 0/0")}}, false, kUnchanged, {"a"},
         {"gravity must be a finite number"}},
        {"an infinity is refused", {{"a", hook("walk", "p.vertical_speed = -math.huge")}}, false, kUnchanged, {"a"},
         {"vertical_speed must be a finite number"}},
        {"an infinite yaw is refused", {{"a", hook("walk", "p.previous_yaw = math.huge")}}, false, kUnchanged, {"a"},
         {"previous_yaw must be a finite number"}},
        {"an endless hook spends its budget",
         {{"a", hook("walk", "p.gravity = 3 while true do end")}, {"b", hook("walk", "p.terminal_velocity = -1")}}, true,
         {10, -3, -2, -1, 1500}, {"a"}, {"mod exceeded its instruction budget"}},
        {"a budget error caught inside the hook still ends it",
         {{"a", hook("walk", "pcall(function() while true do end end) p.gravity = 3 return true")}}, false, kUnchanged,
         {"a"}, {"mod exceeded its instruction budget"}},
        {"hud_text outside a hud hook", {{"a", hook("walk", "p.gravity = 1 vornax.hud_text('x')")}}, false, kUnchanged,
         {"a"}, {"hud_text is only available inside a hud hook"}},
        {"hook from inside a hook", {{"a", hook("walk", "vornax.hook('walk', function() end)")}}, false, kUnchanged,
         {"a"}, {"register hooks while loading mod scripts"}},
        {"hooks of another event do not run", {{"a", hook("state", "p.gravity = 9")}}, false, kUnchanged, {}, {}},
    };
}

TEST(ModApi, TheHookTable) {
    for (const HookCase& c : hook_cases()) {
        SCOPED_TRACE(c.what);
        // Built inside the loop, so each case starts with freshly loaded mods and no failure
        // carried over from the case before.
        Mods mods(c.mods);
        // Nothing may go wrong while loading; the failures in the table are meant to happen when
        // the hook is called.
        ASSERT_EQ(mods.error(), "");
        ModPlayerRecord r = sample_record();
        EXPECT_EQ(mods_call_hooks(kHookWalk, &r), c.result);
        const Writes w = writes_of(r);
        // Exact comparison works because the expected numbers are whole and a float holds them
        // without rounding.
        EXPECT_EQ(w.horizontal, c.expected.horizontal);
        EXPECT_EQ(w.vertical, c.expected.vertical);
        EXPECT_EQ(w.gravity, c.expected.gravity);
        EXPECT_EQ(w.terminal, c.expected.terminal);
        EXPECT_EQ(w.yaw, c.expected.yaw);
        // Goes through the mods of the case and not just the failed ones, so a mod that was
        // dragged down by another's error is caught as well.
        for (std::size_t i = 0; i < c.mods.size(); ++i) {
            const ModEntry* e = mods.find(c.mods[i].name);
            ASSERT_NE(e, nullptr);
            bool should_fail = false;
            for (std::size_t k = 0; k < c.failed.size(); ++k) {
                if (c.mods[i].name != c.failed[k]) continue;
                should_fail = true;
                EXPECT_NE(e->error.find(c.errors[k]), std::string::npos) << e->error;
            }
            // A mod that is not named in failed must still be running, and the message shows its
            // error if it is not.
            EXPECT_EQ(e->failed, should_fail) << e->name << ": " << e->error;
        }
        // A failed mod stays failed: the next call runs none of its hooks.
        if (!c.failed.empty()) {
            ModPlayerRecord again = sample_record();
            mods_call_hooks(kHookWalk, &again);
            for (const char* name : c.failed) EXPECT_TRUE(mods.find(name)->failed);
        }
    }
}

TEST(ModApi, AFailingHookIsLoggedOnce) {
    // The 0 passed to error() tells Lua not to put the script's position in front, which is what
    // lets the whole log line be compared.
    Mods mods({{"loud", hook("walk", "error('broken on purpose', 0)")}});
    testing::internal::CaptureStderr();
    ModPlayerRecord r = sample_record();
    mods_call_hooks(kHookWalk, &r);
    // The mod has failed in the first call, so this one skips it and prints nothing more.
    mods_call_hooks(kHookWalk, &r);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[mod:loud] disabled: broken on purpose\n");
}

TEST(ModApi, ThePlayerTableHasItsTwentySevenKeys) {
    // The checks run inside the hook, and a wrong key ends it with error(), whose text the test
    // prints. The 27 keys are the 17 numbers and 7 booleans listed, plus x, y and z. The numbers
    // have to be Lua floats even where the record holds integers, such as action. The write to
    // terminal_velocity is the last line, so finding -1 in the record means that the script got to
    // its end.
    const std::string check = R"(
        local n = 0
        for k, v in pairs(p) do n = n + 1 end
        if n ~= 27 then error('keys ' .. n) end
        for _, k in ipairs({'x_fixed', 'y_fixed', 'z_fixed', 'character', 'action', 'jump_stage', 'facing_yaw',
                            'desired_yaw', 'previous_yaw', 'horizontal_speed', 'vertical_speed', 'gravity',
                            'terminal_velocity', 'stick', 'floor_normal', 'sink_depth', 'launch_speed'}) do
          if math.type(p[k]) ~= 'float' then error(k .. ' is ' .. tostring(math.type(p[k]))) end
        end
        for _, k in ipairs({'airborne', 'mega', 'wings', 'no_control', 'multiplayer', 'cutscene', 'jump_flag'}) do
          if type(p[k]) ~= 'boolean' then error(k .. ' is ' .. type(p[k])) end
        end
        if p.x ~= p.x_fixed / 4096 or p.z ~= -0.5 then error('position') end
        if p.action ~= vornax.actions.JUMP_INIT or not p.airborne or p.mega or not p.jump_flag then error('fields') end
        if p.desired_yaw ~= -16384 then error('yaw') end
        p.terminal_velocity = -1
    )";
    Mods mods({{"keys", hook("state", check)}});
    ModPlayerRecord r = sample_record();
    // 4097 is one step of 1/4096 above 1.0, and -2048 / 4096 is exactly -0.5, the value the script
    // compares p.z with.
    r.x_fixed = 4097;
    r.z_fixed = -2048;
    // The same number as vornax.actions.JUMP_INIT, which the script checks by name.
    r.action = 0x020E22C0;
    r.airborne = 1;
    r.jump_flag = 1;
    // Negative on purpose: read as an unsigned 16-bit number it would reach the script as 49152.
    r.desired_yaw = -16384;
    EXPECT_TRUE(mods_call_hooks(kHookState, &r));
    EXPECT_FALSE(mods.find("keys")->failed) << mods.find("keys")->error;
    EXPECT_EQ(r.terminal_velocity, -1.0f);
}

TEST(ModApi, RegistrationIsCheckedWhileLoading) {
    // One hook past the limit of 64 for an event, next to a script that stays exactly on it.
    std::string sixty_five;
    for (int i = 0; i < 65; ++i) sixty_five += "vornax.hook('hud', function() end)\n";
    std::string sixty_four;
    for (int i = 0; i < 64; ++i) sixty_four += "vornax.hook('hud', function() end)\n";
    // All of these are loaded together, so the test also shows that one script's error at load
    // time does not keep the others from loading.
    Mods mods({{"unknown", "vornax.hook('jump', function() end)"},
               {"not-a-function", "vornax.hook('walk', 3)"},
               {"not-a-name", "vornax.hook(nil, function() end)"},
               {"sixty-five", sixty_five},
               {"sixty-four", sixty_four + "vornax.hook('walk', function() end)\n"},
               {"log-table", "vornax.log({})"},
               {"hud-at-load", "vornax.hud_text('x')"}});
    // The expected texts are parts of the messages, because Lua may put the script's name and line
    // around them.
    const struct {
        const char* name;
        const char* error;
    } expected[] = {
        {"unknown", "unknown player event: jump"},
        {"not-a-function", "bad argument #2 to 'hook'"},
        {"not-a-name", "bad argument #1 to 'hook'"},
        {"sixty-five", "too many hooks"},
        {"log-table", "bad argument #1 to 'log'"},
        {"hud-at-load", "hud_text is only available inside a hud hook"},
    };
    for (const auto& x : expected) {
        SCOPED_TRACE(x.name);
        const ModEntry* e = mods.find(x.name);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->failed);
        EXPECT_NE(e->error.find(x.error), std::string::npos) << e->error;
    }
    const ModEntry* full = mods.find("sixty-four");
    EXPECT_FALSE(full->failed) << full->error;
    // 64 hud hooks and one walk hook fit in the same mod, so the limit is counted for each event
    // and not for the mod as a whole.
    EXPECT_EQ(full->hooks[kHookHud].size(), 64u);
    EXPECT_EQ(full->hooks[kHookWalk].size(), 1u);
}

TEST(ModApi, TheApiTable) {
    // math.type tells the integer 1 from the float 1.0, which compare equal in Lua. The
    // 600-character line must be accepted without an error; what is printed of it is checked
    // further down.
    Mods mods({Mod{"api", R"(
        if vornax.api_version ~= 1 or math.type(vornax.api_version) ~= 'integer' then error('version') end
        local a = vornax.actions
        if a.JUMP_INIT ~= 0x020E22C0 or a.LONG_JUMP_INIT ~= 0x020E127C or a.FALL_INIT ~= 0x020E200C
           or a.FALL_MAIN ~= 0x020E2118 then error('actions') end
        vornax.log('hello ' .. string.rep('y', 600))
        vornax.log(42)
    )"}});
    EXPECT_FALSE(mods.find("api")->failed) << mods.find("api")->error;
    testing::internal::CaptureStderr();
    // Loading this replaces the host's list, so the entry of the first mod had to be checked
    // before. The capture starts ahead of the constructor because the script logs while it is
    // loaded.
    Mods again({Mod{"api", "vornax.log('line one')\nvornax.log(2.5)\n"}});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[mod:api] line one\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[mod:api] 2.5\n"), std::string::npos) << log;
    testing::internal::CaptureStderr();
    // Of the 600 characters 512 are printed, and the prefix with the mod's name does not count
    // toward them: the expected line has all 512 after it.
    Mods cut({Mod{"long", "vornax.log(string.rep('z', 600))\n"}});
    const std::string long_log = testing::internal::GetCapturedStderr();
    EXPECT_NE(long_log.find("[mod:long] " + std::string(512, 'z') + "\n"), std::string::npos);
}

// ---- HUD ----

std::string hud_hook(const std::string& body) { return hook("hud", body); }

TEST(ModApi, HudLines) {
    // Exactly the longest line allowed; the next test uses 101.
    const std::string hundred(100, 'h');
    // Mod a gives 5 lines, b gives 1 + 5 and c gives 1, which fills the limit of 12 for the frame,
    // so d's single line is one too many. The limit is shared by the mods, and the one that passes
    // it is the one that fails.
    Mods mods({{"a", hud_hook("for i = 1, 5 do vornax.hud_text('a' .. i) end p.horizontal_speed = 99")},
               {"b", hud_hook("vornax.hud_text('" + hundred + "') for i = 1, 5 do vornax.hud_text('b' .. i) end")},
               {"c", hud_hook("vornax.hud_text('c1')")},
               {"d", hud_hook("vornax.hud_text('late')")}});
    const ModPlayerRecord record = sample_record();
    // A second record to pass in, so that it can be compared with the untouched one after mod a
    // has set its horizontal speed to 99.
    ModPlayerRecord copy = record;
    const std::vector<std::string> lines = mods_run_hud_hooks(copy);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "a1");
    // Index 5 is the first line of b, after the five of a: lines come out in the order of the mods
    // and, within a mod, in the order of the calls.
    EXPECT_EQ(lines[5], hundred);
    EXPECT_EQ(lines[11], "c1");
    // The thirteenth line of the frame fails its mod; a HUD hook's write never
    // reaches the game's record.
    EXPECT_TRUE(mods.find("d")->failed);
    EXPECT_NE(mods.find("d")->error.find("HUD limit: 12 lines, 100 characters each"), std::string::npos);
    EXPECT_EQ(std::memcmp(&copy, &record, sizeof record), 0);
    // The next frame starts from no line.
    EXPECT_EQ(mods_run_hud_hooks(copy).size(), 12u);
}

TEST(ModApi, HudTextRefusals) {
    // The doubled backslashes leave the escapes to Lua, so the scripts contain a tab and the two
    // bytes 195 and 169, both above the ASCII range. The accepted line holds a space and a tilde,
    // the first and last printable ASCII characters.
    Mods mods({{"long", hud_hook("vornax.hud_text(string.rep('x', 101))")},
               {"tab", hud_hook("vornax.hud_text('a\\tb')")},
               {"high", hud_hook("vornax.hud_text('caf\\195\\169')")},
               {"fine", hud_hook("vornax.hud_text(' ~printable~ ')")}});
    const std::vector<std::string> lines = mods_run_hud_hooks(sample_record());
    // The refused lines are missing, not shortened or cleaned up, and the three failing mods do
    // not keep the fourth from showing its own.
    EXPECT_EQ(lines, std::vector<std::string>{" ~printable~ "});
    EXPECT_NE(mods.find("long")->error.find("HUD limit: 12 lines, 100 characters each"), std::string::npos);
    EXPECT_NE(mods.find("tab")->error.find("HUD text must be printable ASCII"), std::string::npos);
    EXPECT_NE(mods.find("high")->error.find("HUD text must be printable ASCII"), std::string::npos);
    EXPECT_FALSE(mods.find("fine")->failed);
}

// ---- The built-in mods ----

class BuiltIn : public testing::Test {
protected:
    void SetUp() override {
        // Only the list of enabled names is written. The scripts themselves are put into the
        // folder by mods_init, which is why the tests can read them from there afterwards.
        dir_.write("mods/enabled.txt", "zumel-movement\nspeed-coordinates\n");
        ok_ = mods_init(dir_.file("mods").c_str(), 0, &error_);
    }
    // Loads from a folder nothing was written to, so the movement mod does not go on changing
    // records in later tests.
    void TearDown() override {
        std::string ignored;
        mods_init(dir_.file("empty").c_str(), 0, &ignored);
    }
    TempDir dir_;
    std::string error_;
    bool ok_ = false;
};

TEST_F(BuiltIn, BothLoadWithoutError) {
    EXPECT_TRUE(ok_) << error_;
    for (const auto& e : mods_list()) {
        EXPECT_TRUE(e->enabled) << e->name;
        EXPECT_FALSE(e->failed) << e->name << ": " << e->error;
    }
    EXPECT_EQ(mods_count(), 2);
    // The index does not follow enabled.txt, where the movement mod is named first: it is entry 1
    // here and the coordinates mod entry 0.
    EXPECT_EQ(mods_get_info(1).display_name, "ZUMEL Movement");
    EXPECT_EQ(mods_get_info(1).description, "Q81 walking and jump launches adapted to QV Pello.");
    EXPECT_EQ(mods_get_info(0).description, "Local horizontal/vertical speed and exact world coordinates.");
    const std::string hud = dir_.read("mods/speed-coordinates/main.lua");
    // A result of 0 means that the file starts with these lines. The comparison stops after "--
    // author: " and leaves the name open.
    EXPECT_EQ(hud.find("-- name: Speed & Coordinates\n-- description: Local horizontal/vertical speed and exact world "
                       "coordinates.\n-- author: "),
              0u);
    EXPECT_NE(hud.find("\n-- Speeds are game units per simulation tick (30 ticks per second).\n-- 12 decimal places "
                       "preserve every step of the game's 20.12 coordinates.\n"),
              std::string::npos);
    // The script has to be written with bare newlines; a carriage return would also break the
    // comparisons above.
    EXPECT_EQ(hud.find('\r'), std::string::npos);
}

// A record for character 0 on a flat floor, with the three yaws at 0 and the flags off, so a row
// changes just the one thing it is about. The launch speed equals the speed, which the state rows
// rely on for their run-up.
ModPlayerRecord pello(float speed, float stick) {
    ModPlayerRecord r{};
    r.horizontal_speed = speed;
    r.stick = stick;
    r.floor_normal = 1.0f;
    r.gravity = -2.0f;
    r.terminal_velocity = -40.0f;
    r.launch_speed = speed;
    return r;
}

TEST_F(BuiltIn, TheWalkHook) {
    struct Row {
        const char* what;
        ModPlayerRecord in;
        bool result;
        float speed;
        s32 yaw;
    };
    auto with = [](ModPlayerRecord r, auto change) {
        change(r);
        return r;
    };
    // From rest the hook adds 1.1. After that it adds 1.1 less the speed divided by 43, so the
    // second call gives 1.1 + 1.1 - 0.0256, about 2.174.
    const float second = 1.1f + 1.1f - 1.1f / 43.0f;
    // Above its target the speed drops by 1 on a flat floor, 40 to 39, and stays at 40 on a slope
    // with a normal of 0.9, where 60 is still cut to 48. A turn covers at most 2048 per call, so 0
    // toward 10000 stops at 2048. From 32000 to -32000 the short way over the 16-bit seam is 65536
    // - 64000 = 1536, less than the limit, so that turn is finished in one call.
    const Row rows[] = {
        {"stick at 0 slows by 1", pello(3, 0), true, 2, 0},
        {"never below 0", pello(0.5f, 0), true, 0, 0},
        {"from rest", pello(0, 1), true, 1.1f, 0},
        {"the second call", pello(1.1f, 1), true, second, 0},
        {"a stick past 1 counts as 1", pello(31.5f, 3), true, 31.5f + 1.1f - 31.5f / 43.0f, 0},
        {"above the target on a flat floor", pello(40, 1), true, 39, 0},
        {"above the target on a slope", with(pello(40, 1), [](auto& r) { r.floor_normal = 0.9f; }), true, 40, 0},
        {"never above 48", with(pello(60, 1), [](auto& r) { r.floor_normal = 0.9f; }), true, 48, 0},
        {"deep sand lowers the target", with(pello(20, 1), [](auto& r) { r.sink_depth = 12.5f; }), true, 19, 0},
        {"turns by at most 2048", with(pello(5, 1), [](auto& r) { r.desired_yaw = 10000; }), true,
         5 + 1.1f - 5 / 43.0f, 2048},
        {"turns the short way across the seam",
         with(pello(5, 1), [](auto& r) { r.previous_yaw = 32000; r.desired_yaw = -32000; }), true,
         5 + 1.1f - 5 / 43.0f, -32000},
        {"Garro keeps the native physics", with(pello(3, 1), [](auto& r) { r.character = 1; }), false, 3, 0},
        {"a cutscene changes nothing", with(pello(3, 1), [](auto& r) { r.cutscene = 1; }), false, 3, 0},
        {"multiplayer changes nothing", with(pello(3, 1), [](auto& r) { r.multiplayer = 1; }), false, 3, 0},
        {"no control changes nothing", with(pello(3, 1), [](auto& r) { r.no_control = 1; }), false, 3, 0},
        {"the mega form changes nothing", with(pello(3, 1), [](auto& r) { r.mega = 1; }), false, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ModPlayerRecord r = row.in;
        EXPECT_EQ(mods_call_hooks(kHookWalk, &r), row.result);
        // A tolerance is needed because Lua calculates in double and the expected values are
        // calculated in float.
        EXPECT_NEAR(r.horizontal_speed, row.speed, 1e-4);
        EXPECT_EQ(r.previous_yaw, row.yaw);
    }
    // A failed hook also returns false and leaves the record alone, so without this the rows that
    // expect no change could pass on a broken script.
    for (const auto& e : mods_list()) EXPECT_FALSE(e->failed) << e->error;
}

TEST_F(BuiltIn, TheStateHook) {
    struct Row {
        const char* what;
        u32 action;
        s32 stage;
        bool airborne, jump_flag;
        float launch;
        bool result;
        float horizontal, vertical, gravity, terminal;
    };
    // The same four numbers that TheApiTable checks under vornax.actions.
    const u32 jump = 0x020E22C0, long_jump = 0x020E127C, fall_init = 0x020E200C, fall_main = 0x020E2118;
    // A long jump multiplies the run-up by 1.5, 20 to 30, and stops at 48, where 40 would have
    // given 60. An ordinary jump without the jump flag keeps 0.8 of it, 20 to 16. The rows that
    // expect false also expect gravity -2 and terminal velocity -40, the values pello() set, so
    // they show that nothing was written.
    const Row rows[] = {
        {"a triple jump starts at 69 whatever the run-up", jump, 2, true, true, 30, true, 30, 69, -4, -75},
        {"a first jump at speed 20", jump, 0, true, true, 20, true, 20, 47, -4, -75},
        {"a second jump", jump, 1, true, true, 8, true, 8, 54, -4, -75},
        {"a jump without the jump flag keeps 0.8 of the run-up", jump, 0, true, false, 20, true, 16, 47, -4, -75},
        {"a jump on the ground changes nothing", jump, 0, false, true, 20, false, 20, 0, -2, -40},
        {"a long jump", long_jump, 0, true, false, 20, true, 30, 30, -2, -75},
        {"a long jump's speed stops at 48", long_jump, 0, true, false, 40, true, 48, 30, -2, -75},
        {"a fall starts", fall_init, 0, true, false, 12, true, 12, 0, -4, -75},
        {"a fall goes on", fall_main, 0, true, false, 12, true, 12, 0, -4, -75},
        {"another state", 0x020E0000, 0, true, false, 12, false, 12, 0, -2, -40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // row.launch becomes both the current speed and the launch speed, with the stick at rest.
        ModPlayerRecord r = pello(row.launch, 0);
        r.vertical_speed = 0;
        r.action = row.action;
        r.jump_stage = row.stage;
        r.airborne = row.airborne;
        r.jump_flag = row.jump_flag;
        EXPECT_EQ(mods_call_hooks(kHookState, &r), row.result);
        EXPECT_FLOAT_EQ(r.horizontal_speed, row.horizontal);
        EXPECT_FLOAT_EQ(r.vertical_speed, row.vertical);
        EXPECT_FLOAT_EQ(r.gravity, row.gravity);
        EXPECT_FLOAT_EQ(r.terminal_velocity, row.terminal);
    }
    // The same airborne jump as in the table but for character 1, so the character alone is what
    // makes the hook return false.
    ModPlayerRecord garro = pello(20, 0);
    garro.character = 1;
    garro.action = jump;
    garro.airborne = 1;
    EXPECT_FALSE(mods_call_hooks(kHookState, &garro));
}

TEST_F(BuiltIn, TheSpeedAndCoordinatesLines) {
    ModPlayerRecord r = pello(1.5f, 0);
    r.vertical_speed = -2.25f;
    r.x_fixed = 4097;
    r.y_fixed = -1;
    r.z_fixed = 123 * 4096;
    // One fixed-point step is 1/4096 = 0.000244140625, which has exactly 12 decimals, so a
    // position is printed without rounding: 4097 steps are 1.000244140625. The list is compared as
    // a whole, so the movement mod may not add a line.
    const std::vector<std::string> expected = {"Speed: 1.5000   Vertical: -2.2500", "X: 1.000244140625",
                                               "Y: -0.000244140625", "Z: 123.000000000000"};
    EXPECT_EQ(mods_run_hud_hooks(r), expected);
}

TEST_F(BuiltIn, AnEditedScriptSurvivesARescanAndADeletedOneComesBack) {
    // Differs from the built-in script in its name and its body, so both the file and the listed
    // name show whether the edit was kept.
    const std::string mine = "-- name: My Movement\nvornax.hook('walk', function(p) return true end)\n";
    dir_.write("mods/zumel-movement/main.lua", mine);
    std::filesystem::remove(dir_.file("mods/speed-coordinates/main.lua"));
    std::string error;
    // The same folder is loaded a second time, with one script changed and the other gone. Only
    // the missing one may be written again, or a user's changes would be lost at each start.
    EXPECT_TRUE(mods_init(dir_.file("mods").c_str(), 0, &error)) << error;
    EXPECT_EQ(dir_.read("mods/zumel-movement/main.lua"), mine);
    EXPECT_EQ(dir_.read("mods/speed-coordinates/main.lua"), mod_builtin_script("speed-coordinates"));
    // The name comes from the "-- name:" line of the edited file and not from the built-in text.
    EXPECT_EQ(mods_get_info(1).display_name, "My Movement");
}

// ---- The Player's call sites with the movement mod loaded ----

alignas(8) u8 g_block[kPlayerBlockBytes];

TEST_F(BuiltIn, ThePlayersWalkStepTakesTheModsValues) {
    ASSERT_TRUE(ok_) << error_;
    // The Player is built in place inside this cleared array, so it is ended by calling its
    // destructor by hand at the end of the test; delete would try to free memory that was never
    // allocated.
    std::memset(g_block, 0, sizeof g_block);
    Player* p = new (g_block) Player();
    p->mCharacter = 0;
    p->horzSpeed = 0;
    // The Player keeps these in fixed point with 4096 for 1.0, so this is the -2 and the next line
    // the -40 that the record tests use as floats.
    p->gravity = -2 * 4096;
    p->terminalVelocity = -40 * 4096;
    // 1.0, a flat floor.
    p->mFloorNormal.y = 4096;
    p->mDesiredYaw = 16384;
    // A full stick from rest: the walk step takes the mod's 1.1 (x 4096,
    // toward zero) and its turn from the walk step's own angle (4096) toward
    // the stick's.
    EXPECT_EQ(player_walk_speed_hook(p, 4096, 4096), 1);
    // 1.1 * 4096 is 4505.6, and the cast drops the fraction to 4505, so a conversion that rounded
    // to 4506 would fail.
    EXPECT_EQ(p->horzSpeed, static_cast<s32>(1.1f * 4096.0f));
    // The stick points to 16384, 12288 away from 4096, so the turn stops at the hook's limit: 4096
    // + 2048 = 6144.
    EXPECT_EQ(static_cast<s16>(p->motionAngle[1]), 6144);
    // Garro walks on his own.
    p->mCharacter = 1;
    p->horzSpeed = 3 * 4096;
    EXPECT_EQ(player_walk_speed_hook(p, 4096, 8192), 0);
    EXPECT_EQ(p->horzSpeed, 3 * 4096);
    p->~Player();
}

}  // namespace
