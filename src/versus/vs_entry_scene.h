// The versus entry scene dScEntry_c: the lobby of scene 6 (players join over
// the link, the host picks a stage, each player a control mode, the match
// starts) and the results of scene 7 (winners, win totals, rematch or leave).
// Every console runs the same twenty states and keeps step with the others
// through the shared flag bytes (ready, go, rematch, the host's choice and
// stage). Its pieces: the touch icons, the graph callback that swaps the lower
// screen's maps at the vertical blank, the results' panels and rows.
//
// Start: dScEntry_c::Factory, then the scene base's InitResources. Stop:
// CleanupResources and the destructor. State: the scene record (game heap);
// the versus globals and the scene data are the game's (vs_entry_services.h).
// Game thread; the stage load runs in the worker job (vs_entry.h).
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/seats/seat.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "hosting/units/scene_unit.h"
#include "src/framework/scene.h"
#include "src/minigames/framework/th_icon.h"
#include "src/versus/vs_entry_seat.h"
#include "src/versus/vs_panel.h"

struct UnknownVsEntry;
struct dScEntry_c;

// One state: what runs when it is entered, every frame, and in Render.
struct VsStateDesc {
    StateMemberFn enter;
    StateMemberFn step;
    StateMemberFn draw;
};
static_assert(sizeof(VsStateDesc) == 24);

enum VsEntryState : int {
    kVsLobbyWait = 0,
    kVsStageSelect = 1,
    kVsControlModes = 2,
    kVsStageStart = 3,
    kVsSyncRequest = 4,
    kVsResults = 5,
    kVsOptions = 6,
    kVsContinueQuestion = 7,
    kVsWaitForOthers = 8,
    kVsDelay = 9,
    kVsFade = 10,
    kVsRematch = 11,
    kVsJoinScreen = 12,
    kVsOnePlayerQuestion = 13,
    kVsQuitQuestion = 14,
    kVsMultiPlayerWait = 15,
    kVsLeaveToTitle = 16,
    kVsSingleCardStart = 17,
    kVsDownloadWait = 18,
    kVsLinkEnd = 19,
    kVsStateCount = 20,
};

inline constexpr u16 kVsMenuScene = 6, kVsResultsScene = 7, kVsLineupProfile = 346;
inline constexpr int kVsIcons = 9, kVsPanels = 4, kVsSlots = 4;

// The icons' table (three slots: tick, render, one the scene never calls).
using VsIconSeat = Seat<ThIconInterface, 3>;
// The graph callback's table (four slots; slot 2 the vertical-blank call).
struct VsGraphInterface : SmallTableInterface {};
namespace slot {
using GraphCallback2 = Slot<VsGraphInterface, 2, s32()>;
}
using VsGraphSeat = Seat<VsGraphInterface, 4>;

struct dScEntry_c : dScene_c {
    // A touch icon of the lower screen.
    struct icon_c : dThIcon_c {
        s32 kind;   // +0x1C
        s32 value;  // +0x20
        void Tick();
        void Render();
    };
    // The vertical-blank callback: the sub BG2 screen base and a queued map.
    struct graphCallback_c {
        u32 vtable;
        P32<const void> queuedMap;  // a compressed map, freed once decoded
        P32<dScEntry_c> scene;
        u32 mode;                   // the sub BG2 screen base block
        s32 GraphCallback2();
    };

    P32<UnknownVsEntry> lineup;  // +0x50
    StateMemberFn enter;         // +0x54
    StateMemberFn step;          // +0x5C
    StateMemberFn draw;          // +0x64
    P32<const VsStateDesc> pending;  // +0x6C
    icon_c icons[kVsIcons];      // +0x70
    VsPanel panels[kVsPanels];   // +0x1B4
    s32 timer;                   // +0x264
    s32 work[3];                 // +0x268
    s32 moves;                   // +0x274
    u32 loopSound;               // +0x278 the looping sound's id
    u8 leader[kVsSlots];         // +0x27C
    u8 iconCount;                // +0x280 with the cursor one 16-bit pair
    u8 cursor;                   // +0x281
    u8 fadeLevel;                // +0x282 the sub screen's fade level
    u8 fadeCounter;
    u8 fadeRunning;
    u8 agreed;                   // the lineup's agreement
    u8 work2;
    u8 leaveLayers;              // the layers dropped when the link is lost

    static fBase_c* Factory();
};
static_assert(sizeof(dScEntry_c::icon_c) == 36);
static_assert(offsetof(dScEntry_c::icon_c, kind) == 28 && offsetof(dScEntry_c::icon_c, value) == 32);
static_assert(offsetof(dScEntry_c, lineup) == 0x50 && offsetof(dScEntry_c, pending) == 0x6C);
static_assert(offsetof(dScEntry_c, icons) == 0x70 && offsetof(dScEntry_c, panels) == 0x1B4);
static_assert(offsetof(dScEntry_c, timer) == 0x264 && offsetof(dScEntry_c, iconCount) == 0x280);

// The icons in use, bounded to the nine.
inline int icon_count(const dScEntry_c* scene) { return scene->iconCount > kVsIcons ? kVsIcons : scene->iconCount; }
static_assert(sizeof(dScEntry_c::graphCallback_c) == 16);

// ---- The scene's slots (vs_entry_scene.cpp) ----
// The record past the scene base: null state pairs, the icons bound to their
// table, the panels idle.
void dScEntry_c_Construct(dScEntry_c* self);
s32 dScEntry_c_InitResources(dScEntry_c* self);
s32 dScEntry_c_CleanupResources(dScEntry_c* self);
s32 dScEntry_c_Behavior(dScEntry_c* self);
s32 dScEntry_c_Render(dScEntry_c* self);
// The destructor's own part: the panels and icons (nothing to release).
void dScEntry_c_Destroy(dScEntry_c* self);

// ---- The scene's row (its host parts in vs_entry_seat.cpp) ----
// The cartridge's words mapped at every seating (the class's eight own
// overrides are left raw, and seated here), its behaviour behind the first
// call's line; once, the entry's one-time work; after every seating, the
// icons' table and the lineup.
struct dScEntry_c_scene_row : SceneRow {
    using cls = dScEntry_c;
    static constexpr int id = kVsMenuScene;
    static constexpr const char* table_key = "scenes.tables.versus_entry";
    static constexpr const char* scene_name = "SCENE_VS_MENU";
    static constexpr const char* profile = "g_profile_ENTRY";
    static constexpr auto factory = &dScEntry_c::Factory;
    static constexpr SceneStart start = SceneStart::Mapped;
    static constexpr int raw_words = 8;
    // clang-format off
    static constexpr char shape_line[] = "  [vs] VTABLE SHAPE: port_scene_fill_rom left %u raw QV word(s) in dScEntry_c's 18-slot table, expected 8 (the class's own overrides)\n";
    // clang-format on
    using once = Calls<&vs_entry_once>;
    using after = Calls<&vs_entry_tables_seat>;
    using own = OwnSlots<Own<slot::InitResources, &dScEntry_c_InitResources>,
                         Own<slot::BeforeInitResources, &dScQVNT_c_BeforeInitResources>,
                         Own<slot::CleanupResources, &dScEntry_c_CleanupResources>,
                         Own<slot::Behavior, &vs_entry_told_behavior>, Own<slot::Render, &dScEntry_c_Render>,
                         Returns<slot::OnPendingDestroy, false>,
                         Own<slot::CompleteDestructor, &scene_complete_after<&dScEntry_c_Destroy>>,
                         Own<slot::DeletingDestructor, &scene_deleting_after<&dScEntry_c_Destroy>>>;
};

// ---- State changes ----
// The twenty states (vs_entry_states.cpp) the scene runs: the host's own
// entries, taken from the seated sites once the static initialiser ran.
const VsStateDesc& vs_state(int index);
// The host's own descriptor of a state (what its sites are seated with).
const VsStateDesc& vs_state_host(int index);
// The static initialiser's part: the descriptors copied from the seated sites.
void vs_entry_states_sinit();
// The state the record runs (by its step pair), or -1.
int vs_state_of(const dScEntry_c* self);
void VsChangeState(dScEntry_c* self, const VsStateDesc* state);
void VsChangeStateLater(dScEntry_c* self, const VsStateDesc* state, s32 frames);
void VsChangeStateFaded(dScEntry_c* self, const VsStateDesc* state);
// 1 when the player (-1 the local one) newly pressed bit 2 or 3; other new
// keys play sound 14 and give 0.
int VsConfirmPressed(dScEntry_c* self, int player);
// Players leaving or a lost link; `next` the state to go on with.
void VsLinkTrouble(dScEntry_c* self, const VsStateDesc* next);
void VsMenuInit(dScEntry_c* self);
void VsResultsInit(dScEntry_c* self);
// The match's winners: win totals (at most 99), winner and leader flags.
void VsCountWinners(dScEntry_c* self);
void VsStartMatch();
void VsLoadStageJob(void* argument);
// The players renumbered for a rematch: the joined slots get ordinals 0, 1...
void VsRenumberPlayers();

// ---- The shared flag bytes ----
void VsSetReady();
void VsClearReady();
void VsSetRematch();
void VsClearRematch();
void VsSetGo();
void VsClearGo();
void VsPublishStage(u8 stage);
u8 VsHostStage();
void VsPublishChoice(u8 choice);
u8 VsHostChoice();
void VsPublishControlMode(u8 mode);
bool VsAllReady();
bool VsAllRematch();

// ---- Icons (vs_icons.cpp) ----
void VsIconSetup(dScEntry_c::icon_c* icon, s32 kind, s32 value, s16 x, s16 y);
// The half size of a kind for a language index.
void vs_icon_half_size(s32 kind, int language_index, s16* half_w, s16* half_h);
VsIconSeat& vs_icon_seat();
// The host entry of an icon table slot (what its site is seated with), and the
// static initialiser's part: the tick taken from its seated site.
u32 vs_icon_host_word(int slot);
void vs_icon_seat_sinit();
// Fires: the icon's touch test for the player (-1 the local one).
bool VsIconTouched(dScEntry_c::icon_c* icon, int player);

// ---- The graph callback (vs_graph_callback.cpp) ----
// The one graph callback (game data, in the image).
dScEntry_c::graphCallback_c& vs_graph_callback();
void VsGraphBind(dScEntry_c::graphCallback_c* callback, dScEntry_c* scene, u32 mode);
void StoreFourthWord(dScEntry_c::graphCallback_c* callback, u32 mode);
void VsGraphQueueMap(dScEntry_c::graphCallback_c* callback, const void* map);
VsGraphSeat& vs_graph_seat();
// The host entry of a graph callback slot, and the static initialiser's part:
// the callback slot and the three that answer 1 taken from their seated sites.
u32 vs_graph_host_word(int slot);
void vs_graph_seat_sinit();

// ---- Panels and rows of the results (vs_result_rows.cpp) ----
void VsPaintPlayerPanel(int ordinal, bool highlight);
void VsDrawResultRows();
// The continue question's draw: the win totals, the winners' panels blinking.
void VsDrawWinTotals(dScEntry_c* self);
void VsShowMessagePair(u32 message);

// ---- Small accessors (vs_entry_helpers.cpp) ----
int VsSlotOfOrdinal(int ordinal);
int VsStageLevel(int stage);
void VsBootMatch(u32 transport, int stage);
void VsAnnounceLevel(int level);
void VsDrawLinkIcon();
