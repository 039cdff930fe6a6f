// The minimap on a synthetic level record: the layer by height with its
// 200-unit hysteresis, the zoom past the table, the markers' edges, the zero
// size constant and the layer count refused with one line, the marker lists
// read within their slots (the cap-icon slots, the rabbit's key and the bombs'
// map-marker cells among them), the inverse projection saturating on a zero scale,
// the projection, and 1,000 damaged records that never read outside the record.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <new>
#include <random>
#include <string>

#include "qvo/io/io.h"
#include "src/game_services.h"
#include "src/hud/hud_words.h"
#include "src/hud/minimap.h"
#include "src/framework/actor.h"
#include "src/hud/hud_services.h"
#include "src/save/save_data.h"
#include "src/stage/cap_icons.h"
#include "src/stage/stage_services.h"
#include "platform/fixed_memory.h"
#include "qvo/backup/backup_services.h"
#include "src/stage/stage_words.h"
#include "src/twod/twod_game.h"
#include "tests/src/hud/hud_world.h"

namespace {

constexpr fx32 kUnit = 4096;

alignas(16) u8 g_map_block[sizeof(MinimapProcess)];

struct LevelMinimap : ::testing::Test {
    MinimapProcess& map = *new (g_map_block) MinimapProcess{};
    void SetUp() override {
        ASSERT_TRUE(io_init());
        hud_world_reset();
        hud_words() = HudWords{};
        hud_words().currentLayer = -1;
        game_level_words().versus_mode = 0;
        game_level_words().current_level = 2;
        stage_words().localPlayer = 0;
        game_frame_step_word() = 1;
        set_save_bit(true);
        OAM::HideAll();
    }
    void level(std::vector<MapArea> areas, std::vector<u16> zooms = {4096}, s32 size = 64, u32 layers = 1) {
        use_minimap_record(build_minimap_record(areas, std::vector<u16>(layers, 0), zooms, size));
    }
};

TEST_F(LevelMinimap, APlayer150UnitsAboveAThresholdKeepsItsLayerAnd250Switches) {
    level({{0, {{1000 * kUnit, 1}}}});
    struct Case {
        const char* what;
        fx32 height;
        s32 current;
        s32 layer;
    } cases[] = {
        {"150 above, on layer 0", 1150 * kUnit, 0, 0},
        {"250 above, on layer 0", 1250 * kUnit, 0, 1},
        {"exactly 200 above", 1200 * kUnit, 0, 1},
        {"150 above with no layer yet", 1150 * kUnit, -1, 1},
        {"below the threshold: the area's default", 900 * kUnit, 1, 0},
        {"a negative area uses the level's default area", 1250 * kUnit, 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Minimap::LayerForHeight(0, c.height, c.current), c.layer) << c.what;
    EXPECT_EQ(Minimap::LayerForHeight(-1, 1250 * kUnit, 0), 1);
    EXPECT_EQ(Minimap::LayerForHeight(5, 1250 * kUnit, 0), -1) << "an area past the record";
}

TEST_F(LevelMinimap, ALayerPastTheZoomTableUses2560) {
    level({{0, {}}}, {3000, 5000});
    struct Case {
        s32 layer;
        fx32 zoom;
    } cases[] = {{0, 3000}, {1, 5000}, {2, kZoomPastTable}, {40, kZoomPastTable}, {-1, kZoomPastTable}};
    for (const Case& c : cases) EXPECT_EQ(Minimap::ZoomOfLayer(c.layer), c.zoom) << c.layer;
}

TEST_F(LevelMinimap, AMarkerAtMapX272IsNotDrawnAnd271Is) {
    struct Case {
        s32 x, z;
        bool shown;
    } cases[] = {{271, 50, true}, {272, 50, false}, {-16, 50, true}, {-17, 50, false},
                 {50, 207, true}, {50, 208, false}, {50, -16, true}, {50, -17, false}};
    for (const Case& c : cases) EXPECT_EQ(minimap_marker_shown(c.x, c.z), c.shown) << c.x << ", " << c.z;
}

TEST_F(LevelMinimap, ADamagedRecordIsRefusedWithOneLineAndTheMapStaysHidden) {
    struct Case {
        const char* what;
        std::vector<u8> record;
        const char* line;
    } cases[] = {
        {"a zero size constant", build_minimap_record({{0, {}}}, {0}, {4096}, 0), "size constant is 0"},
        {"33 layers", build_minimap_record({{0, {}}}, std::vector<u16>(33, 0), {4096}, 64), "below the sub background memory"},
        {"a short header", std::vector<u8>(20, 0), "shorter than its header"},
    };
    for (const Case& c : cases) {
        use_minimap_record(c.record);
        testing::internal::CaptureStderr();
        Minimap::InitResources(&map);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(map.refused, 1) << c.what;
        EXPECT_EQ(hud_words().currentLayer, -1) << c.what;
        EXPECT_NE(err.find(c.line), std::string::npos) << c.what << ": " << err;
        size_t lines = 0;
        for (size_t p = err.find("[minimap]"); p != std::string::npos; p = err.find("[minimap]", p + 1)) ++lines;
        EXPECT_EQ(lines, 1u) << c.what << ": " << err;
        Minimap::Behavior(&map);  // nothing: no division by the size constant
    }
    // 32 layers are the most that fit above the sub background base.
    use_minimap_record(build_minimap_record({{0, {}}}, std::vector<u16>(32, 0), {4096}, 64));
    hud_world_player(0);
    Minimap::InitResources(&map);
    EXPECT_EQ(map.refused, 0);
}

TEST_F(LevelMinimap, TheMarkerListsAreReadWithinTheirSlots) {
    level({{0, {}}});
    hud_world_player(0);
    for (int i = 0; i < kStarSlotCount; ++i) hud_world_star(i, i * kUnit, 0, 0, 1);
    Minimap::InitResources(&map);
    Minimap::Behavior(&map);
    EXPECT_EQ(hud_world_star_asks(), kStarMarkers);
}

// An actor of the level at a point, linked into the actor list.
dActor_c* actor_at(u16 profile, Vec3 at, s8 area = 0) {
    void* block = low_map(sizeof(dActor_c));
    std::memset(block, 0, sizeof(dActor_c));
    dActor_c* a = ::new (block) dActor_c();
    a->profileId = profile;
    a->position = at;
    a->area = area;
    return a;
}

struct CapSlotCase {
    const char* what;
    bool actor;
    fx32 height;
    u8 kind, visible;
    s8 layer;  // the marker's layer, -1 absent
    u8 shownKind;
};

// The second list is the nine shared cap-icon slots: each slot's actor on the
// layer its height gives, with the slot's icon kind, present while the slot's
// visibility byte is set; and a cap icon is on the map while its actor is on
// the layer shown.
TEST_F(LevelMinimap, TheCapIconSlotsAreTheSecondListAndTheShownLayerHoldsTheirIcons) {
    level({{0, {{1000 * kUnit, 1}}}}, {4096, 4096}, 64, 2);
    hud_world_player(0);
    const CapSlotCase cases[kCapIconSlots] = {
        {"a shown cap on the ground layer", true, 0, 2, 1, 0, 2},
        {"a hidden cap", true, 0, 1, 0, -1, 0},
        {"an empty slot", false, 0, 0, 1, -1, 0},
        {"a cap above the threshold", true, 1500 * kUnit, 1, 1, 1, 1},
        {"a kind past the table", true, 0, 7, 1, 0, 0},
        {"an empty slot", false, 0, 0, 0, -1, 0},
        {"a shown cap of kind 0", true, 10 * kUnit, 0, 1, 0, 0},
        {"a hidden cap above", true, 1500 * kUnit, 2, 0, -1, 0},
        {"the last slot", true, 0, 1, 1, 0, 1},
    };
    dActor_c* actors[kCapIconSlots] = {};
    for (int i = 0; i < kCapIconSlots; ++i) {
        const CapSlotCase& c = cases[i];
        if (c.actor) actors[i] = actor_at(120, {(i + 1) * 10 * kUnit, c.height, 0});
        stage_words().capIconSlots[i] = CapIconSlot{actors[i], c.kind, c.visible, {}};
    }
    Minimap::InitResources(&map);
    Minimap::Behavior(&map);
    ASSERT_EQ(hud_words().currentLayer, 0);
    for (int i = 0; i < kCapIconSlots; ++i) {
        const CapSlotCase& c = cases[i];
        EXPECT_EQ(map.secondLayer[i], c.layer) << c.what;
        if (c.layer < 0) continue;
        EXPECT_EQ(map.secondKind[i], c.shownKind) << c.what;
        MapObject o{};
        ASSERT_TRUE(map_second_object(i, &o)) << c.what;
        EXPECT_EQ(o.x, (i + 1) * 10 * kUnit) << c.what;
    }
    MapObject none{};
    EXPECT_FALSE(map_second_object(kCapIconSlots, &none)) << "past the nine slots";
    EXPECT_FALSE(map_second_object(-1, &none));

    CapIcon icon{};
    icon.actor = actors[0];
    EXPECT_TRUE(cap_icon_on_minimap(&icon)) << "its actor is on the layer shown";
    icon.actor = actors[3];
    EXPECT_FALSE(cap_icon_on_minimap(&icon)) << "its actor is on the other layer";
    icon.actor = nullptr;
    EXPECT_FALSE(cap_icon_on_minimap(&icon)) << "an icon without an actor";
    EXPECT_FALSE(cap_icon_on_minimap(nullptr));
    icon.actor = actors[0];
    hud_words().currentLayer = -1;
    EXPECT_FALSE(cap_icon_on_minimap(&icon)) << "no map is shown";

    for (CapIconSlot& slot : stage_words().capIconSlots) slot = CapIconSlot{};
    for (dActor_c* a : actors)
        if (a) a->~dActor_c();
}

// The third list is the eight cells of the bombs' map-marker table: a bomb in
// each filled cell, marked on the layer its area byte names.
TEST_F(LevelMinimap, TheMapMarkerTableIsTheThirdListOnTheLayersOfItsBombsAreas) {
    level({{0, {}}});
    hud_world_player(0);
    struct Cell {
        bool bomb;
        s8 area;
    } cells[kMapMarkerCells] = {{true, 0}, {false, 0}, {true, 2}, {true, 0}, {false, 0}, {false, 0}, {true, 1}, {true, 0}};
    dActor_c* bombs[kMapMarkerCells] = {};
    for (int i = 0; i < kMapMarkerCells; ++i) {
        if (cells[i].bomb) bombs[i] = actor_at(120, {i * 10 * kUnit, 0, 5 * kUnit}, cells[i].area);
        stage_words().mapMarkers[i] = bombs[i];
    }
    Minimap::InitResources(&map);
    Minimap::Behavior(&map);
    for (int i = 0; i < kMapMarkerCells; ++i) {
        EXPECT_EQ(map.thirdLayer[i], cells[i].bomb ? cells[i].area : -1) << "cell " << i;
        MapObject o{};
        EXPECT_EQ(map_third_object(i, &o), cells[i].bomb) << "cell " << i;
        if (cells[i].bomb) EXPECT_EQ(o.x, i * 10 * kUnit) << "cell " << i;
    }
    MapObject none{};
    EXPECT_FALSE(map_third_object(kMapMarkerCells, &none)) << "past the eight cells";
    EXPECT_FALSE(map_third_object(-1, &none));
    for (auto& cell : stage_words().mapMarkers) cell = nullptr;
    for (dActor_c* a : bombs)
        if (a) a->~dActor_c();
}

// The key marker stands on the castle rabbit while the save says the key is
// still to be had; without a rabbit it is absent.
TEST_F(LevelMinimap, TheKeyMarkerFollowsTheRabbit) {
    level({{0, {}}});
    hud_world_player(0);
    u8* save = reinterpret_cast<u8*>(data_0209caa0());
    save[4] &= static_cast<u8>(~0x40);
    save[10] |= 0x02;  // bit 17 of the word at byte 8
    Minimap::InitResources(&map);
    Minimap::Behavior(&map);
    EXPECT_EQ(map.keyPresent, -1) << "no rabbit in the level";
    dActor_c* other = actor_at(120, {0, 0, 0});
    dActor_c* rabbit = actor_at(187, {30 * kUnit, 0, -20 * kUnit});
    MapObject o{};
    ASSERT_TRUE(map_rabbit(&o));
    EXPECT_EQ(o.x, 30 * kUnit);
    EXPECT_EQ(o.z, -20 * kUnit);
    Minimap::Behavior(&map);
    EXPECT_EQ(map.keyPresent, 1);
    save[10] &= static_cast<u8>(~0x02);
    Minimap::Behavior(&map);
    EXPECT_EQ(map.keyPresent, -1) << "the save bit that lets the key be had is clear";
    rabbit->~dActor_c();
    other->~dActor_c();
    EXPECT_FALSE(map_rabbit(&o));
}

TEST_F(LevelMinimap, TheInverseSaturatesOnAZeroScaleAndUndoesTheProjection) {
    const Vec3 centre{128 * kUnit, 0, 96 * kUnit};
    struct Case {
        Vec3 map;
        fx32 x, z;
    } cases[] = {
        {{134 * kUnit, 0, 96 * kUnit}, INT_MAX, 0},
        {{124 * kUnit, 0, 112 * kUnit}, INT_MIN, INT_MAX},
        {{128 * kUnit, 0, 96 * kUnit}, 0, 0},
    };
    for (const Case& c : cases) {
        Vec3 out;
        Minimap::MapToWorldOffset(&c.map, &centre, 0, 0, &out);
        EXPECT_EQ(out.x, c.x);
        EXPECT_EQ(out.z, c.z);
    }
    // A world point 100 units east of the origin at a scale of 0.25 is 25
    // pixels east of the screen's centre; turned a quarter the other way round, the
    // inverse brings it back.
    const Vec3 origin{0, 0, 0}, world{100 * kUnit, 0, 0};
    for (u16 rotation : {u16(0), u16(0x4000), u16(0x8000)}) {
        Vec3 on_map, back;
        Minimap::ProjectToMap(&world, &origin, 1024, rotation, &on_map);
        Minimap::MapToWorldOffset(&on_map, &centre, 1024, rotation, &back);
        EXPECT_NEAR(back.x, world.x, 8) << rotation;
        EXPECT_NEAR(back.z, world.z, 8) << rotation;
    }
    Vec3 on_map;
    Minimap::ProjectToMap(&world, &origin, 1024, 0, &on_map);
    EXPECT_EQ(on_map.x, (128 + 25) * kUnit);
    EXPECT_EQ(on_map.z, 96 * kUnit);
}

TEST_F(LevelMinimap, AThousandDamagedRecordsStayInsideTheRecord) {
    const std::vector<u8> base = build_minimap_record(
        {{0, {{100 * kUnit, 1}, {-50 * kUnit, 2}}}, {1, {{0, 3}}}, {2, {}}}, {0, 0, 0, 0}, {4096, 3000, 2000}, 96);
    hud_world_player(0, 10 * kUnit, 300 * kUnit, 5 * kUnit);  // the followed local player
    for (int i = 1; i < 3; ++i) hud_world_player(i, i * 40 * kUnit, i * 100 * kUnit, 0, static_cast<s8>(i));
    std::mt19937 rng(335);
    testing::internal::CaptureStderr();
    for (int round = 0; round < 1000; ++round) {
        std::vector<u8> r = base;
        const int damage = 1 + static_cast<int>(rng() % 8);
        for (int d = 0; d < damage; ++d) r[rng() % r.size()] = static_cast<u8>(rng());
        if (round % 4 == 0) r.resize(rng() % r.size());
        // The files a record names are the file loader's to bound (and this
        // test has no cartridge): the ids are cleared, the rest stays damaged.
        MinimapRecordView v;
        if (minimap_record_check(r.data(), static_cast<u32>(r.size()), &v)) {
            std::memset(r.data(), 0, 8);
            if (v.layerCount) std::memset(r.data() + (v.layerFiles - r.data()), 0, 2 * v.layerCount);
        }
        use_minimap_record(r);
        new (g_map_block) MinimapProcess{};
        Minimap::InitResources(&map);
        for (int f = 0; f < 3; ++f) {
            Minimap::Behavior(&map);
            Minimap::Render(&map);
            OAM::HideAll();
        }
        const s8 layer = hud_words().currentLayer;
        ASSERT_TRUE(layer >= -1 && layer < kMaxMapLayers) << round;
    }
    testing::internal::GetCapturedStderr();
}

}  // namespace
