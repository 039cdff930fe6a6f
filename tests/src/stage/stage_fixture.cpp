/*
 * Builds the surroundings a Stage test runs in: a fixture cartridge mounted once, and game state
 * put back before and after each test. The game tables and the level's data sit in function
 * statics that stay bound for the whole process, so SetUp clears their contents instead of binding
 * them again. A test then calls write_level() to fill the level's block and name it in the header
 * table, pending() to set the level words, and build() to create the Stage and make it the current
 * one.
 */
#include "tests/src/stage/stage_fixture.h"
#include "tests/support/card_mount.h"
#include "tests/support/game_data_fixture.h"

#include "hosting/seats/stage_seat.h"
#include "src/cutscene/cutscene_services.h"
#include "src/fader/fader.h"
#include "src/save/save_data_services.h"
#include "src/level/level_objects.h"
#include "src/stage/stage_services.h"

namespace stagetest {

Tables& tables() {
    static Tables t = [] {
        Tables made{};
        for (int l = 0; l < kStageLevels; ++l) {
            made.sequences[l] = static_cast<s16>(100 + l);
            made.banks[l] = static_cast<s16>(200 + l);
            made.music[l] = static_cast<s16>(300 + l);
        }
        made.skyboxes[0] = 0;
        made.skyboxes[1] = kSkyModel;
        // Every level is a course of its own.
        for (int l = 0; l < kStageLevels; ++l) made.courses[l] = static_cast<s8>(l);
        return made;
    }();
    // Bound under their keys as a cartridge binds them.
    static TestGameData data;
    // The chain of binds initialises a static, so it runs on the first call only; the comma drops
    // its result and leaves true.
    static const bool bound = (data.bind("level.headers", t.headers)
                                   .bind("level.sequences", t.sequences)
                                   .bind("level.banks", t.banks)
                                   .bind("level.music", t.music)
                                   .bind("level.courses", t.courses)
                                   .bind("level.skybox_files", t.skyboxes),
                               true);
    (void)bound;
    return t;
}

// The level's data: one object of the game data, mounted with the block.
u8* level_data() {
    // The header keeps its area table as a 32-bit address, so the block must lie low enough for
    // p32_narrow().
    static u8* block = static_cast<u8*>(low_alloc(kLevelDataBytes, 16));
    static TestGameData data;
    static const bool mounted = (data.object("level data", block, kLevelDataBytes), true);
    (void)mounted;
    return block;
}

void StageTest::SetUpTestSuite() {
    // The pointer is shared by the fixtures derived from this one, so a second suite in the same
    // process keeps the mounted cartridge.
    if (cart) return;
    static TempDir root;
    cart = new FixtureCart;
    cart->build({{"BUILDTIME", Bytes(40, 'x')},
                 {"stage/level.bmd", synthetic_model::bmd()},
                 {"stage/sky.bmd", synthetic_model::bmd()},
                 {"stage/level.kcl", kcl_fixture::build(kcl_fixture::test_scene())}});
    // The position in this list is the handle: entries 1, 2 and 3 must follow kLevelModel,
    // kSkyModel and kLevelKcl.
    cart->handles = {0, u16(cart->id_of("stage/level.bmd")), u16(cart->id_of("stage/sky.bmd")),
                     u16(cart->id_of("stage/level.kcl"))};
    io_init();
    mount_fixture_cart(*cart, root, HandleTable::FromCart);
}

void StageTest::SetUp() {
    ModelTest::SetUp();
    seat_model_tables();
    Memory::gameHeapPtr() = heap;
    process_create_reset_for_tests();
    ProcessManager::SeatLists();
    scene_reset_for_tests();
    stage_words_reset_for_tests();
    stage_current_slot() = nullptr;
    std::memset(level_data(), 0, kLevelDataBytes);
    std::memset(tables().headers, 0, sizeof tables().headers);
    collision_world_reset_for_tests();
    level_objects_reset_for_tests();
    fader_words() = {};
    FaderColor_Construct(default_fader());
}

void StageTest::TearDown() {
    stage_current_slot() = nullptr;
    stage_level_header_take(nullptr);
    collision_world_reset_for_tests();
    Memory::gameHeapPtr() = nullptr;
    ModelTest::TearDown();
}

LevelHeader* StageTest::write_level(int level, u8 areas, u32 skybox_id, bool with_kcl) {
    u8* data = level_data();
    auto* h = reinterpret_cast<LevelHeader*>(data + kHeaderAt);
    h->modelFileId = kLevelModel;
    h->fileId = with_kcl ? kLevelKcl : 0;
    h->areaTable = p32_narrow(data + kAreasAt);
    h->areaCount = areas;
    // The skybox id sits above the low four bits: id 1 gives 0x10.
    h->flags = skybox_id << 4;
    // A level outside the table still gets its header written, but no entry names it.
    if (level >= 0 && level < kStageLevels) tables().headers[level] = p32_narrow(h);
    return h;
}

void StageTest::pending(int level, int current, u8 reason, u8 versus, u8 act) {
    PendingLevelState& p = pending_level();
    p.pendingLevel = static_cast<s8>(level);
    p.currentLevel = static_cast<s8>(current);
    p.pendingExitKind = reason;
    p.playMode = versus;
    p.pendingStart = act;
}

Stage* StageTest::build() {
    Stage* stage = Stage::Create();
    stage_current_slot() = stage;
    return stage;
}

}  // namespace stagetest

// ---- The tests' game data ----

