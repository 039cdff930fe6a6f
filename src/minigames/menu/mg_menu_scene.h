// The minigame menu scene: dScMiniGm_c (scene 5, SCENE_MG_MENU). Four groups
// of nine minigames on the touch screen, four tabs to switch group, two pages
// per group, an icon touch starts the minigame (its launch row copied into the
// current launch row, its scene asked for with a fade), the back button leaves
// to the title or the playroom. It keeps each minigame's records and its
// "played" bit in the save data and writes the minigame block when they
// changed.
//
// Start: InitResources (slot 0). Stop: a choice sets `launched`; the scene
// request then replaces it (slots 16 or 17). State: the scene object's members
// below; the menu's globals (row base, selection, launch latch, page, save
// pending, saving notice, the return-to-level flag) are words of the console
// image bound by name, kept across the scene's runs; the tables (launch rows,
// tab bases, files, places, sprites) are the cartridge's. Game thread only.
#pragma once

#include <cstddef>

#include "hosting/types.h"
#include "hosting/units/scene_unit.h"
#include "src/framework/fbase.h"
#include "src/framework/scene.h"

inline constexpr u16 kMgMenuScene = 5;
inline constexpr int kMgMenuGroups = 4, kMgMenuPositions = 9, kMgMenuRows = 36, kMgMenuIconSlots = 10;
inline constexpr s32 kMgMenuPageScroll = 176;  // scrollX of the second page

struct dScMiniGm_c : dScene_c {
    s32 scrollX;       // 0 (first page) .. 176 (second page)
    u8 scrolling;      // 1 while the page scrolls
    u8 pad0[3];
    s32 hoveredGroup;  // row base of the tab last touched
    s32 launchParam;   // written into word 12 of the launch record at launch
    s32 reserved0;
    s32 iconSlot;      // next of the ten icon character slots
    s32 slotBank[kMgMenuPositions];  // per position, the slot and palette bank of its picture
    s32 blinkA;        // 0..63, arrow wobble
    s32 leftPress;     // frames left of the left arrow's press (18)
    s32 rightPress;    // frames left of the right arrow's press (18)
    s32 backPress;     // frames left of the back button's press (28)
    s32 blinkB;        // 0..63, badge blink
    s32 tabTimer;      // frames before a hovered tab takes effect (30)
    s32 reserved1[2];
    u8 launched;       // 1 once a minigame or the exit was chosen
    u8 pad1[3];

    // ---- Slot bodies (each returns 1) ----
    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    // Slot 9, in mg_menu_render.cpp.
    s32 Render();
};
static_assert(offsetof(dScMiniGm_c, scrollX) == 0x50);
static_assert(offsetof(dScMiniGm_c, hoveredGroup) == 0x58);
static_assert(offsetof(dScMiniGm_c, slotBank) == 0x68);
static_assert(offsetof(dScMiniGm_c, blinkA) == 0x8C);
static_assert(offsetof(dScMiniGm_c, tabTimer) == 0xA0);
static_assert(offsetof(dScMiniGm_c, launched) == 0xAC);
static_assert(sizeof(dScMiniGm_c) == 0xB0);

// How many times the save step writes a pending save that fails before it
// gives up on it with one line (the next frames it runs).
inline constexpr int kMgMenuSaveTries = 3;

// ---- Its hosting ----
// The menu module's table and its one-time work (hosting/seats/
// minigame_module_seats.h, whose scene-id constants clash with the launch
// rows').
u32* mg_menu_scene_table();
void mg_menu_module_once();
struct MgMenuSlotCounts {
    u32 init, cleanup, behavior, render, pending_destroy, d2, d0;
};
MgMenuSlotCounts& mg_menu_slot_counts();
// The menu's object from the game heap on its 18-slot table, flags | 0x05;
// null without a table or room.
fBase_c* dScMiniGm_c_factory();
// The summary's three "[mgm]" lines (standard output, flushed).
void mg_menu_exit_summary();

// Scene 5: its table is overlay 5's (else the one the build tables bind);
// once overlay 5's check and relink and the shape checks; the fill leaves the
// seven words of its own slots raw, which count into its counters
// (VORNAX_SCENE_SLOT9 starting with zero: slot 9 counts and draws nothing);
// its summary at exit in a scene run of the menu.
struct dScMiniGm_c_scene_row : SceneRow {
    using cls = dScMiniGm_c;
    static constexpr int id = kMgMenuScene;
    static constexpr const char* scene_name = "SCENE_MG_MENU";
    static constexpr const char* profile = "g_profile_MINIGAME";
    static constexpr auto factory = &dScMiniGm_c_factory;
    static u32* table_words() { return mg_menu_scene_table(); }
    static constexpr SceneStart start = SceneStart::FilledAsIs;
    static constexpr int raw_words = 7;
    // clang-format off
    static constexpr char shape_line[] = "  [mgm] VTABLE SHAPE: port_scene_fill_rom left %u raw QV word(s) in the 18-slot table, expected 7 (the class's own overrides)\n";
    // clang-format on
    static constexpr auto at_exit = &mg_menu_exit_summary;
    using once = Calls<&mg_menu_module_once>;
    static MgMenuSlotCounts& counters() { return mg_menu_slot_counts(); }
    using C = MgMenuSlotCounts;
    using own = OwnSlots<Counted<slot::InitResources, &C::init, &dScMiniGm_c::InitResources>,
                         Counted<slot::CleanupResources, &C::cleanup, &dScMiniGm_c::CleanupResources>,
                         Counted<slot::Behavior, &C::behavior, &dScMiniGm_c::Behavior>,
                         UnlessSwitchZero<kSceneSlot9Switch, CountedReturns<slot::Render, &C::render, 1>,
                                          Counted<slot::Render, &C::render, &dScMiniGm_c::Render>>,
                         CountedReturns<slot::OnPendingDestroy, &C::pending_destroy, false>,
                         Counted<slot::CompleteDestructor, &C::d2, &dbase_census_complete>,
                         Counted<slot::DeletingDestructor, &C::d0, &dbase_deleting>>;
};

// ---- The menu's globals (console image words, bound by name) ----
s32& mg_menu_row_base();      // data_0208a170: first launch row of the current group
s32& mg_menu_selection();     // data_0208a174: launch row last chosen, -1 none
u32& mg_menu_launch_latch();  // data_0209b2fc: set at a launch, cleared by the next init
u8& mg_menu_page();           // 0 first page, 1 second
u8& mg_menu_save_pending();   // 1 when the minigame block must be written
u8& mg_menu_saving_notice();  // what the soft-reset latch reads while the save is pending
u8& mg_menu_save_failures();  // the host's count of failed writes of the pending save
u32& mg_menu_return_to_level();  // set by whoever opened the menu (the mode word)

// ---- The overlay-5 tables (null / 0 when the cartridge gives none) ----
// The four tabs' row bases.
const s32* mg_menu_tab_row_bases();
// Per group: the background screen file and the second background file.
struct MgMenuGroupFiles {
    u32 screen;
    u32 second;
};
const MgMenuGroupFiles* mg_menu_group_files();  // kMgMenuGroups
// Per row: the icon picture file and its palette file.
struct MgMenuIconFiles {
    u32 picture;
    u32 palette;
};
const MgMenuIconFiles* mg_menu_icon_files();  // kMgMenuRows
// Per position: the icon's place in the tile map (tile column and row), the
// record's place and the badge's place (pixels).
struct MgMenuPlace {
    s16 tileX, tileY;
    s16 recordX, recordY;
    s16 badgeX, badgeY;
};
static_assert(sizeof(MgMenuPlace) == 12);
const MgMenuPlace* mg_menu_places();  // kMgMenuPositions

// The sprite definitions by their place in the menu's sprite table.
enum MgMenuSprite : s32 {
    kMgMenuTabSelected0 = 0,  // four: tabs 0..3 selected
    kMgMenuTabPlain0 = 4,     // four: tabs 0..3 plain
    kMgMenuBadge0 = 8,        // two badge frames
    kMgMenuDigit0 = 10,       // ten digits
    kMgMenuColon = 20,
    kMgMenuRecordIcon0 = 21,  // three: score types 1, 2 and 4
    kMgMenuArrowLeft = 24,
    kMgMenuArrowRight = 25,
    kMgMenuBack = 26,
    kMgMenuCaption = 27,
    kMgMenuCaptionSaving = 28,
    kMgMenuSpriteCount = 29,
};
// One sprite definition; null when the cartridge gives none.
const void* mg_menu_sprite(MgMenuSprite which);

// ---- The save data as the menu reads it ----
// Rows 0..7 always; row 8 + k when bit k of the unlock word is set.
bool mg_menu_row_unlocked(int row);
// The played bit of a row (rows 8..35 in the played word, 0..7 in the byte after).
bool mg_menu_row_played(int row);
// Whether any group has one of positions 6..8 unlocked (the arrows' rule).
bool mg_menu_second_page_open();
// Whether position 6..8 of the current group holds anything unlocked.
bool mg_menu_page1_has_unlocked();
// The five records of a row's minigame (its record index), null without a table.
u32* mg_menu_row_records(int row);
// The scene id in the launch record (the row last copied there).
u32 mg_menu_picked_scene();
