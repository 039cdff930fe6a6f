// The versus lobby fixture of the frame tests: the cartridge, the scene's and
// the lineup's cartridge data and the set-up of a child console.
#include "tests/support/host_symbol_build.h"
#include "tests/src/versus/frames/lobby_world.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/romdata_build.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/p32.h"
#include "hosting/init/init_services.h"
#include "hosting/static_init.h"
#include "qvo/io/io.h"
#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/level/level_objects_services.h"
#include "src/message/text_box_printer.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/versus/vs_entry_graphics.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_services.h"
#include "src/versus/vs_lineup.h"
#include "src/versus/vs_lineup_services.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/flat_models.h"
#include "tests/support/game_heap.h"

using namespace lobby_world;

namespace {

// ---- The scene's and the lineup's cartridge data ----

// Synthetic file ids of this build's language tables (members of the second
// shared 2D archive): the menu's sub BG2 and BG3 characters and the main
// engine's sprite characters.
constexpr u32 kMenuBg2Chars = 0x9801, kMenuBg3Chars = 0x9803, kMenuObjChars = 0x9804;
const u32 kBg2Table[5] = {kMenuBg2Chars, kMenuBg2Chars, kMenuBg2Chars, kMenuBg2Chars, kMenuBg2Chars};
const u32 kBg3Table[5] = {kMenuBg3Chars, kMenuBg3Chars, kMenuBg3Chars, kMenuBg3Chars, kMenuBg3Chars};
const u32 kObjTable[5] = {kMenuObjChars, kMenuObjChars, kMenuObjChars, kMenuObjChars, kMenuObjChars};

// The link-strength sprite's template, and the scene data's table of them
// (console addresses).
const u16 kLinkTemplate[4] = {static_cast<u16>((kLinkY - 184) & 0xFF), static_cast<u16>(((kLinkX - 8) & 0x1FF) | 1u << 14),
                              static_cast<u16>(kLinkTile | kLinkPalette << 12), 0xFFFF};
u32 g_link_icons[1];

constexpr fx32 kOne = 4096;
// The shared cylinder shadow's model: member 0x60 of the first shared archive.
constexpr u32 kShadowFile = 0x8060;
fx32 place(double world) { return static_cast<fx32>(world * 8 * kOne); }

struct LineupTables {
    s32 startXFew[4], startX[20], jumpXFew[4], jumpX[20];
    s32 takeOffZ[4] = {-0x200000, -0x200000, -0x200000, -0x200000};
    s32 topSpeed[4] = {0x40000, 0x40000, 0x40000, 0x40000};
    u16 turnRate[4] = {0x1000, 0x1000, 0x1000, 0x1000};
    u32 colour[4] = {0, 1, 2, 3};
    u8 poseBytes[6] = {0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4};
    s32 surfacePosition[3];
    s32 fov[2] = {kFovSin, kFovCos};
    s32 up[3] = {0, kOne, 0};
    u32 footstep = 500;
    SpawnInfo spawn{};
    // The shared cylinder shadow's record: a member of the first shared archive.
    SharedFilePtr shadow{};
    TestGameData data;
};
// The lineup's and the entry's cartridge data, bound under their keys.
LineupTables& lineup_tables() {
    static LineupTables t;
    static const bool made = [] {
        LineupTables& v = t;
        for (int k = 0; k < 4; ++k) {
            v.startXFew[k] = place(start_x_few(k));
            v.jumpXFew[k] = place(start_x_few(k) / 2);
        }
        for (int n = 0; n <= 4; ++n)
            for (int k = 0; k < 4; ++k) {
                v.startX[n * 4 + k] = place(start_x(n, k));
                v.jumpX[n * 4 + k] = place(start_x(n, k) / 2);
            }
        // The grid's corner is the position less half its side (in eighths).
        v.surfacePosition[0] = 0;
        v.surfacePosition[1] = place(kPictureCentreY);
        v.surfacePosition[2] = place(kPictureZ);
        v.spawn.behaviorPriority = kVsLineupProfile;
        v.data.bind("versus.lineup.start_x_few", v.startXFew)
            .bind("versus.lineup.start_x", v.startX)
            .bind("versus.lineup.jump_x_few", v.jumpXFew)
            .bind("versus.lineup.jump_x", v.jumpX)
            .bind("versus.lineup.take_off_z", v.takeOffZ)
            .bind("versus.lineup.top_speed", v.topSpeed)
            .bind("versus.lineup.turn_rate", v.turnRate)
            .bind("versus.lineup.colour", v.colour)
            .bind("versus.lineup.pose_bytes", v.poseBytes)
            .bind("versus.lineup.surface_position", v.surfacePosition)
            .bind("versus.lineup.fov", v.fov)
            .bind("versus.lineup.up", v.up)
            .bind("versus.lineup.footstep_sound", &v.footstep, sizeof v.footstep)
            .object("g_profile_ENTRY_OBJECT", &v.spawn, sizeof v.spawn);
        SharedFilePtr::Construct(&v.shadow, kShadowFile);
        v.data.bind("shadow.model_file", &v.shadow, sizeof v.shadow);
        // The entry's language tables of file ids and its link-strength icon.
        g_link_icons[0] = p32_narrow(kLinkTemplate);
        v.data.bind("versus.entry.files.menu_sub_bg2_chars", kBg2Table)
            .bind("versus.entry.files.menu_sub_bg3_chars", kBg3Table)
            .bind("versus.entry.files.menu_obj_chars", kObjTable)
            .bind("versus.entry.link_icons", g_link_icons);
        return true;
    }();
    (void)made;
    return t;
}

// The scene's record of the hosted scene table (the game data's).
SpawnInfo g_menu_profile{nullptr, kVsMenuScene, 0, 0, 0, 0, 0, 0};

}  // namespace

// The scene's record, as the game data's own object: the hosted scene table
// finds it under its row's name.
const RomdataBuild& romdata_build() {
    static const RomdataHostSym syms[] = {
        {"g_profile_ENTRY", 0, sizeof g_menu_profile, reinterpret_cast<u8*>(&g_menu_profile)},
    };
    return host_symbol_build(syms);
}

namespace lobby_world {

double start_x(int count, int ordinal) {
    if (count == 3) {
        constexpr double kThree[4] = {-24, 0, 24, 44};
        return kThree[ordinal & 3];
    }
    return ordinal < count ? (2 * ordinal - (count - 1)) * 7.0 + count : -50;
}
double start_x_few(int slot) { return -12 + 24 * slot; }  // between the places of three

namespace {

// ---- The files ----

Bytes palette_bytes(u32 count, u16 (*of)(u32)) {
    Bytes b(count * 2);
    for (u32 i = 0; i < count; ++i) {
        b[2 * i] = of(i) & 0xFF;
        b[2 * i + 1] = of(i) >> 8;
    }
    return b;
}
template <class F> Bytes chars(u32 tiles, F texel) {
    Bytes b(tiles * 32);
    for (u32 t = 0; t < tiles; ++t)
        for (u32 r = 0; r < 8; ++r)
            for (u32 c = 0; c < 8; c += 2)
                b[t * 32 + r * 4 + c / 2] = static_cast<u8>(texel(t, c, r) | texel(t, c + 1, r) << 4);
    return b;
}
template <class F> Bytes map_bytes(F entry) {
    Bytes b(2048);
    for (u32 i = 0; i < 1024; ++i) {
        const u16 e = entry(i % 32, i / 32);
        b[2 * i] = e & 0xFF;
        b[2 * i + 1] = e >> 8;
    }
    return b;
}

// An archive of `count` members: the given ones (2D files compressed, as the
// 2D loaders decode them; models and animations as they are), a short
// compressed stream otherwise.
struct Member {
    u32 index;
    Bytes bytes;
    bool compressed;
};
Bytes archive(u32 count, const std::vector<Member>& given) {
    std::vector<Bytes> members(count, lz77_compress(Bytes(4, 0)));
    std::vector<std::string> names;
    for (u32 i = 0; i < count; ++i) names.push_back("m" + std::to_string(100 + i) + ".bin");
    for (const Member& m : given) members[m.index] = m.compressed ? lz77_compress(m.bytes) : m.bytes;
    return build_narc(members, names);
}

using flat_models::Corner;
using flat_models::quad_model;
using flat_models::still_bca;

Bytes floor_model() {
    const Corner c[4] = {{-kFloorX, 0, kFloorNearZ}, {kFloorX, 0, kFloorNearZ}, {kFloorX, 0, kFloorFarZ}, {-kFloorX, 0, kFloorFarZ}};
    return quad_model("floor", kFloor, c, 0);
}
Bytes body_model() {
    const double w = kBodyHalfWidth, h = kBodyHeight;
    const Corner c[4] = {{-w, 0, 0}, {w, 0, 0}, {w, h, 0}, {-w, h, 0}};
    return quad_model("body", kBody, c, 2);
}
Bytes head_model() {
    const double w = kHeadHalfWidth, b = kHeadBottom, t = kHeadTop;
    const Corner c[4] = {{-w, b, 0}, {w, b, 0}, {w, t, 0}, {-w, t, 0}};
    return quad_model("head", kHead, c, 2);
}
Bytes marker_model() {
    const double s = kMarkerHalf;
    const Corner c[4] = {{-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0}};
    return quad_model("marker", kMarker, c, 2);
}
// The picture: an 8 x 8 texture of 16 colours whose every texel is colour 1.
Bytes picture_model() { return flat_models::texture_model("picture", kPicture); }

void clear_console() {
    for (u32 a = 0x04000000; a < 0x04000070; a += 4) io_write(a, 0, 4);
    for (u32 a = 0x04001000; a < 0x04001070; a += 4) io_write(a, 0, 4);
    std::memset(reinterpret_cast<void*>(std::uintptr_t{0x05000000}), 0, 0x800);
    for (u32 a = 0x07000000; a < 0x07000800; a += 8) io_write(a, 0x0200, 2);  // every sprite off
    std::memset(reinterpret_cast<void*>(std::uintptr_t{0x06200000}), 0, 0x20000);
    std::memset(reinterpret_cast<void*>(std::uintptr_t{0x06400000}), 0, 0x8000);
}

void build_cart(FixtureCart& cart) {
    const Bytes still = still_bca(40, 0);
    // The first shared archive: the runners' models and their common animations.
    const std::vector<Member> arc0 = {
        {0xC4, body_model(), false},
        {0xC2, head_model(), false},
        {0x43, still_bca(40, kHeadLift), false},
        {0x4F, flat_models::empty_btp(), false},
        {0x50, still, false},  // jump-in
        {0x51, still, false},  // walk
        {0x48, still, false},  // run
        {0x78, still, false},  // take-off
        {kShadowFile & 0x3FF, flat_models::empty_model(), false},  // the shared cylinder shadow: no shape
    };
    // The entry's archive: its 2D files, the marker, the picture and the lobby's animations.
    const std::vector<Member> en1 = {
        {0x06, palette_bytes(144, [](u32 i) { return colour(112 + i); }), true},  // the menu's palette, from 112
        {0x07, map_bytes(menu_bg3_entry), true},  // the menu's sub BG3 map
        {0x09, map_bytes(queued_entry), true},    // the stage select's sub BG2 map
        {0x0A, map_bytes(bg2_entry), true},       // the lobby's sub BG2 map
        {0x0B, map_bytes(bg3_entry), true},       // the lobby's sub BG3 map
        {0x12, palette_bytes(96, obj_colour), true},  // the main engine's OBJ palette
        {0x16, still, false},
        {0x17, marker_model(), false},
        {0x18, picture_model(), false},
        {0x19, still_bca(200, kWaveLift), false},
        {0x1A, still, false},
        {0x1E, still_bca(40, kIdleLift[0]), false},
        {0x20, still_bca(40, kIdleLift[1]), false},
        {0x22, still_bca(40, kIdleLift[2]), false},
        {0x24, still_bca(40, kIdleLift[3]), false},
    };
    const std::vector<Member> c2d = {
        {0x01, chars(kTiles, bg2_texel), true},
        {0x03, chars(kTiles, bg3_texel), true},
        {0x04, chars(64, obj_texel), true},
        {0x07, palette_bytes(112, colour), false},  // stored as it is, as every reader takes it
        {0x0B, palette_bytes(96, [](u32 i) { return i ? colour(300 + i) : kBackdrop; }), true},
    };
    const std::vector<Member> ar1 = {{0x05, floor_model(), false}};
    const int slots[4] = {0, 1, 6, 7};
    const char* names[4] = {"ac0", "en1", "c2d", "ar1"};
    const std::vector<Member>* members[4] = {&arc0, &en1, &c2d, &ar1};
    std::vector<CartFile> files = {{"BUILDTIME", Bytes(40, '0')}};
    for (int i = 0; i < 4; ++i) {
        FsArchiveSlot& slot = fs_archive_slots[slots[i]];
        slot.name = names[i];
        files.push_back({std::string(slot.path.get() + 1), archive(slot.end - slot.first, *members[i])});
    }
    cart.build(files);
}

}  // namespace

void set_up(int local) {
    lineup_tables();
    clear_console();
    static TempDir root;
    static FixtureCart cart;
    build_cart(cart);
    mount_fixture_cart(cart, root);
    if (!game_heap::install(game_heap::region<4u << 20>(), 4u << 20)) std::_Exit(3);
    // Start-up's static-initialiser stage: the seats of the model classes
    // among the game code's set-up.
    static_initialiser_stage();
    // The constructor walk of start-up: the default colour fader and the
    // soft reset's brightness fader that the frame's fader pass advances.
    __sinit_02074edc();

    // Three players joined over the link, the lobby of a session.
    VsGlobals& g = vs_globals();
    for (int p = 0; p < kVsSlots; ++p) {
        g.joined[p] = p < 3;
        g.ordinal[p] = p < 3 ? static_cast<u8>(p) : 255;
    }
    *g.playerCount = 3;
    *g.linkState = 1;
    local_player_index_set(local);
    session_words().mode = 1;
}

}  // namespace lobby_world
