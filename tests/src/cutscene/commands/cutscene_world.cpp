// The cutscene-command tests' world (cutscene_world.h).
#include "tests/support/registered_class.h"
#include "tests/src/cutscene/commands/cutscene_world.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "hosting/actors/actor_registry.h"
#include "hosting/framework/framework_tables.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/seat_services.h"
#include "hosting/static_init.h"
#include "hosting/init/init_services.h"
#include "hosting/seats/actor_tables.h"
#include "platform/fixed_memory.h"
#include "qvo/io/io.h"
#include "platform/low_stack.h"
#include "src/cutscene/cutscene_seats.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/fader/fader.h"
#include "src/framework/framework.h"
#include "src/framework/heap.h"
#include "src/framework/soft_reset.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
#include "src/level/level_objects.h"
#include "src/player/player.h"
#include "tests/support/actor_world.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"

// Builds a fresh game world for each test and drives cutscene scripts through it. Setup installs a
// heap, fills the class and model tables, clears what an earlier test left in statics, then
// registers three actor classes and creates the scene. A test assembles a script as bytes, places
// it against a guard page, starts it and advances frames; the actors spawned on the way come from
// the registered factories. Bindings, player list and command tables live in statics, so they
// outlast a test unless setup resets them.
void script_commands_reset_for_tests();
void cast_commands_reset_for_tests();

namespace cutscene_world {
namespace {

constexpr u32 kHeapBytes = 1 << 21;
// Half of the mapping, 64 KiB: a multiple of the common system page sizes, as mprotect needs an
// aligned start.
constexpr size_t kPage = 1 << 16;

// Mapped once and kept for the whole process. The second half has no access rights, so reading one
// byte past a script that ends at the boundary faults at once.
u8* data_page() {
    static u8* page = [] {
        u8* p = static_cast<u8*>(low_map(2 * kPage));
        mprotect(p + kPage, kPage, PROT_NONE);
        return p;
    }();
    return page;
}
const u8* g_begin = nullptr;

ActorSeat& plain_seat() {
    static ActorSeat seat{};
    return seat;
}
void seat_plain() { dactor_seat_defaults(plain_seat()); }

// The player stand-in: a zeroed record of the Player's size, a plain actor.
fBase_c* player_create() {
    void* block = Memory::operator_new(sizeof(Player));
    if (!block) return nullptr;
    // Only the dActor_c part gets constructed below; clearing the whole block first makes the rest
    // of the Player's size read as zero.
    std::memset(block, 0, sizeof(Player));
    auto* a = ::new (block) dActor_c();
    seat_bind(a, plain_seat());
    players().push_back(a);
    return a;
}

fBase_c* cast_create() {
    return unit_factory<CutsceneObject_row>()();
}

SpawnInfo g_infos[2] = {{nullptr, 191, 0, 0, 0, 0, 0, 0}, {nullptr, 352, 0, 0, 0, 0, 0, 0}};
SpawnInfo g_scene_info{nullptr, 1, 0, 0, 0, 0, 0, 0};
// Each id matches the second field of its SpawnInfo. The closing row has id 0 and null pointers.
const ActorClassRow* rows() {
    static ActorClassRow table[] = {
        {1, "CUTSCENE_SCENE", &g_scene_info, &actor_world::make_scene, nullptr},
        {191, "PLAYER", &g_infos[0], &player_create, &seat_plain},
        {352, "CUTSCENE_OBJECT", &g_infos[1], &cast_create, &unit_seat<CutsceneObject_row>},
        {0, "", nullptr, nullptr, nullptr},
    };
    return table;
}

// Row 0 is the player's table, row 1 the cast's. Both have the cast's length, so the player's
// bindings must pass their own shorter size.
StateMemberFn g_records[2][kCastScriptCommands];
u32 g_rom[2][kCastScriptCommands];
int at(ScriptTable t) { return t == ScriptTable::Player ? 0 : 1; }

}  // namespace

// Low byte first: h(-2) gives FE FF.
std::vector<u8> h(s16 v) { return {u8(v), u8(u16(v) >> 8)}; }
std::vector<u8> w(u32 v) { return {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}; }
std::vector<u8> cat(std::initializer_list<std::vector<u8>> parts) {
    std::vector<u8> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The length byte counts itself, the type and both frame numbers, hence 6 plus the arguments. Type
// 47, frames 0 to 100, arguments 13 and 0 give 08 2F 00 00 64 00 0D 00. At most 249 arguments fit;
// 250 would wrap the length to 0, the end mark.
Script& Script::record(u8 type, s16 begin, s16 end, std::vector<u8> args) {
    bytes.push_back(u8(6 + args.size()));
    bytes.push_back(type);
    for (u8 b : h(begin)) bytes.push_back(b);
    for (u8 b : h(end)) bytes.push_back(b);
    bytes.insert(bytes.end(), args.begin(), args.end());
    return *this;
}
Script& Script::command(u8 type, s16 begin, s16 end, u8 command, std::vector<u8> params) {
    params.insert(params.begin(), command);
    return record(type, begin, end, params);
}
// Aligns the script's end, not its start, with the guard: 9 bytes begin at offset 65527. Each call
// appends another end mark and overwrites the tail of the same page, so an earlier script's
// pointer does not survive the next placing.
u8* Script::place() {
    bytes.push_back(0);
    u8* at = data_page() + kPage - bytes.size();
    std::memcpy(at, bytes.data(), bytes.size());
    g_begin = at;
    // The placed script is the game data's one object, to the page's end.
    static TestGameData data;
    data.object("script", g_begin, data_page() + kPage - g_begin);
    return at;
}

std::vector<dActor_c*>& players() {
    static std::vector<dActor_c*> v;
    return v;
}
u32& refuse_size() {
    static u32 size = 0;
    return size;
}
void image_records_on(bool on) {
    static TestGameData data;
    // Clearing first means repeated calls start from no bindings, and switching off needs nothing
    // more.
    data.clear();
    if (!on) return;
    data.bind("cutscene.player_commands", g_records[0], kPlayerScriptCommands * sizeof(StateMemberFn))
        .bind("cutscene.player_command_words", g_rom[0], kPlayerScriptCommands * sizeof(u32))
        .bind("cutscene.cast_commands", g_records[1])
        .bind("cutscene.cast_command_words", g_rom[1]);
}
StateMemberFn* records(ScriptTable t) { return g_records[at(t)]; }
u32* rom_words(ScriptTable t) { return g_rom[at(t)]; }

void set_fixed_script(const u8* script) {
    static TestGameData data;
    data.clear();
    // The size runs from the script to the page's end, so the pointer must come from place(). Null
    // leaves the key unbound.
    if (script) data.bind("cutscene.fixed_script", script, data_page() + kPage - script);
}
const void* fixed_script() { return data_binding<const u8>("cutscene.fixed_script"); }

void bind_ending_sprites(TestGameData& data) {
    static const u32 sprites[8][2] = {{0, 0xFFFF0000u | 1}, {0, 0xFFFF0000u | 2}, {0, 0xFFFF0000u | 3},
                                      {0, 0xFFFF0000u | 4}, {0, 0xFFFF0000u | 5}, {0, 0xFFFF0000u | 6},
                                      {0, 0xFFFF0000u | 7}, {0, 0xFFFF0000u | 8}};
    // Sizes are in bytes. The last three blocks all run to the eighth sprite: six from index 2,
    // four from index 4, two from index 6.
    data.bind("ending.scroll_sprites", sprites, 4 * sizeof sprites[0])
        .bind("ending.star_sprites", sprites, sizeof sprites)
        .bind("ending.sparkle_sprites", sprites + 2, 6 * sizeof sprites[0])
        .bind("ending.caption_sprites", sprites + 4, 4 * sizeof sprites[0])
        .bind("ending.logo_sprites", sprites + 6, 2 * sizeof sprites[0]);
}

void on_low_stack(const std::function<void()>& body) {
    // The runner takes a plain function pointer and one void*, so the lambda captures nothing and
    // receives the body's address instead.
    run_on_low_stack(
        256 * 1024, [](void* f) { (*static_cast<const std::function<void()>*>(f))(); return 0; },
        const_cast<std::function<void()>*>(&body));
}

void World::SetUp() {
    // The console's fixed ranges, which the sound library's start reads.
    static const bool console = [] {
        io_init();
        return true;
    }();
    (void)console;
    // A command that starts a sound starts the sound library, which has no
    // sound archive here: it is told so, whichever asset root a case mounts.
    setenv("VORNAX_SDAT", "/nonexistent/sound_data.sdat", 1);
    Heap* heap = game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes);
    // A failure here skips the rest of setup and the test body, but TearDown still runs.
    ASSERT_NE(heap, nullptr);
    scene_reset_for_tests();
    // The fader globals the scene base installs its fader through.
    __sinit_02074edc();
    wipe_record_init();
    seat_wipe_class_table();
    fader_words() = {};
    // The model tables the cast's tables are filled from, as start-up seats them.
    model_seats_install();
    model_dispatch_tables_install();
    seat_model_anim_tables();
    seat_model_tables();
    // Empties the list by dropping both ends together; the actors themselves are not deleted.
    actor_list_head() = actor_list_tail() = nullptr;
    players().clear();
    for (int i = 0; i < 4; ++i) std::memset(PlayerTable_GameRecord(i), 0, kPlayerGameRecordBytes);
    refuse_size() = 0;
    image_records_on(false);
    set_fixed_script(nullptr);
    tarko_reset_for_tests();
    script_commands_reset_for_tests();
    cast_commands_reset_for_tests();
    cutscene_seats_reset_for_tests();
    pending_level().pendingLevel = -1;
    // Swallows whatever installing the rows prints, keeping it out of the test's output.
    testing::internal::CaptureStdout();
    actor_registry_install_rows(rows());
    testing::internal::GetCapturedStdout();
    // Id 1 is the scene's row, so this must follow the installation of the rows.
    ASSERT_NE(CreateProcessById(1, nullptr, 0, 1), nullptr);
}

void World::TearDown() {
    // The script ends while the heap and the actor list are still in place; the heap goes last.
    EndTarkoScriptNow();
    actor_list_head() = actor_list_tail() = nullptr;
    game_heap::uninstall();
}

void World::start(u8* script) {
    on_low_stack([script] { StartTarkoScript(script); });
}

// The process tree steps before the script runner, so what the runner changes in one frame meets
// the tree's step in the next. All n frames share one low-stack run.
void World::frames(int n) {
    on_low_stack([n] {
        for (int i = 0; i < n; ++i) {
            GameFrameClockTick();
            ProcessManager::StepFrame();
            RunTarkoScript();
        }
    });
}

CutsceneObject* World::cast(u32 id) { return static_cast<CutsceneObject*>(FindTarkoScriptObject(id)); }

}  // namespace cutscene_world
