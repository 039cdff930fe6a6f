// The minigame scene base's slot bodies (pre- and post-init, post-cleanup,
// the per-frame update and drawing, the panel report, the spawn flag) and its
// 36-slot table with the base body of every slot.
#include <cstdio>
#include <cstdlib>

#include "src/fader/wipe.h"
#include "src/framework/fx_math.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/minigames/framework/launch_row.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_base_services.h"
#include "src/minigames/framework/mg_framework_services.h"
#include "src/sound/sound_entries.h"
#include "src/twod/vram_banks.h"
#include "src/twod/twod_game_services.h"

namespace {

// cycle40 runs 0 to 39: the step that would make it 40 puts it back to 0.
constexpr u32 kCycleFrames = 40;
constexpr u16 kPanelKeys = 0x000F;  // A, B, Select, Start
// Indices into the words of the current launch row, read through launch_word.
constexpr u32 kLaunchNoRank = 4, kLaunchMusicId = 10, kLaunchMusicMode = 11;
// A scene with this profile id starts its music even when the launch row's music mode is 0.
constexpr u16 kOwnMusicScene = 367;
constexpr int kTouching = 2;

u32 launch_word(int n) { return mg_current_launch_row().word[n]; }

// With no fader installed this answers true, so the checks built on it do not hold a scene back
// for want of a fader.
bool fader_at_start() {
    auto* fader = static_cast<Fader*>(game_current_fader());
    return !fader || FaderOps::IsAtStart(fader);
}

// A null touch record reads as the stylus being up.
bool stylus_down() {
    const u16* touch = GetPlayerTouchRecord(GetLocalPlayerIndex());
    return touch && touch[kTouching];
}

// A settings icon in its press blink.
bool settings_icon_busy(const dScMgBase_c* self) {
    for (const dMgPsOpt_c::TouchIcon_c& icon : self->settings.icons)
        if (icon.blink > 0) return true;
    return false;
}

void start_music(const dScMgBase_c* self) { Sound::LoadAndSetMusic_Layer1(self->musicId); }

}  // namespace

// If the base step refuses, nothing below has run, so no work buffer or message graphics have been
// taken. The buffer and graphics obtained here are given back in AfterCleanupResources.
bool dScMgBase_c::BeforeInitResources() {
    if (!dScene_c::BeforeInitResources()) return false;
    if (slot_call<mg_slot::GetSceneKind>(this))
        GX::Enable3D();
    else
        GX::Power3DOff();
    // Kept on the scene because AfterInitResources starts the music from this field.
    musicId = static_cast<s32>(launch_word(kLaunchMusicId));
    mg_work_buffer_allocate();
    // The word is cleared on the scene the framework holds as current, reached through its
    // pointer, and skipped when there is none.
    if (dScMgBase_c* current = mg_current_minigame()) current->wordB0 = 0;
    tally = 0;
    tallyBest = 0;
    newRecord = 0;
    MgResetMessagePlacement();
    slot_call<mg_slot::SetupScreens>(this);
    MgLoadMessageGraphics();
    dWipe_c* wipe = global_wipe();
    Scene::SetFaders(wipe);
    wipe->kind = 0;
    MgFrameworkWords& words = mg_framework_words();
    words.savedWindowMain = 0;
    words.savedWindowSub = 0;
    slot_call<mg_slot::SetupSubScreenBg>(this);
    return true;
}

void dScMgBase_c::AfterInitResources(s32 outcome) {
    slot_call<mg_slot::SetupMainScreenBg>(this);
    Message::LoadFont(2);
    // Mode 0 stops the running music, and then only profile 367 starts its own. Any other mode
    // starts musicId without that stop.
    if (launch_word(kLaunchMusicMode) == 0) {
        Sound::StopMusic(1);
        if (profileId == kOwnMusicScene) start_music(this);
    } else {
        start_music(this);
    }
    dScene_c::AfterInitResources(outcome);
}

void dScMgBase_c::AfterCleanupResources(s32 outcome) {
    // The minigame's own teardown belongs to a finished cleanup alone; with any other outcome its
    // resources stay held and just the base step runs.
    if (outcome == kOutcomeDone) {
        if (launch_word(kLaunchNoRank) == 0) MgShowRank();
        mg_graph_callback_detach();
        MgHideAllMessages();
        mg_work_buffer_free();
        // Leaving with the pause panel still open would otherwise keep the music at its ducked
        // volumes.
        if (panelOpen) {
            MgRestoreDuckedMusic();
            Sound::StopMusic(1);
        }
        MgFreeMessageGraphics();
    }
    dScene_c::AfterCleanupResources(outcome);
}

// Runs the shared part of a frame in order: panel keys, the open panel, flow and messages,
// effects, then the counters. Each early false leaves the later parts untouched for that frame.
bool dScMgBase_c::BeforeBehavior() {
    if (!dScene_c::BeforeBehavior()) return false;
    // Any one of the four keys is enough, but they count only while the fader is at its start.
    // With the panel open they close it, unless a button is already chosen or a settings icon is
    // still blinking. With it closed, a touching stylus blocks them.
    if (fader_at_start() && (PadState_Word(GetLocalPlayerIndex(), 2) & kPanelKeys)) {
        if (panelOpen) {
            if (chosenButton == kMgNoButton && !settings_icon_busy(this)) slot_call<mg_slot::CloseResults>(this);
        } else if (!stylus_down()) {
            slot_call<mg_slot::OnHitByMegaChar>(this);
        }
    }
    // panelOpen is read again here because the slots called above may have changed it, and the
    // change must count in this same frame.
    if (panelOpen) {
        MgPanelRun(this);
        return false;
    }
    // The panel is closed by now, but SyncResultsPanel has not yet reported that. The game stays
    // held until it clears panelReported.
    if (panelReported) return false;
    // The freeze stops the flow and the messages; the effects below keep ticking.
    if (!flowFreeze) {
        MgFlowTick(&flow);
        MgTickMessages();
    }
    MgTickEffects();
    // During a fade the flow, messages and effects have already advanced. The shown bonus and the
    // cycle wait, unless runDuringFade is set.
    if (!runDuringFade && !fader_at_start()) return false;
    ApproachLinear(&bonusShown, bonus, static_cast<s32>(game_frame_step_word()));
    if (++cycle40 >= kCycleFrames) cycle40 = 0;
    return true;
}

// Mirrors BeforeBehavior: an open panel is drawn in place of the messages, flow, effects and touch
// prompt, and the freeze hides what it stops.
bool dScMgBase_c::BeforeRender() {
    if (!dScene_c::BeforeRender()) return false;
    if (panelOpen) {
        MgPanelDraw(this);
        return false;
    }
    if (!flowFreeze) {
        MgDrawMessages();
        MgFlowDraw(&flow);
    }
    MgDrawEffects();
    MgDrawTouchPrompt(this);
    return true;
}

// Acts on a change only. When the panel opens, panelOpen is 1 and panelReported 0, so
// ShowResultsPanel runs once; later calls find the two equal and do nothing until it closes.
s32 dScMgBase_c::SyncResultsPanel() {
    if (panelOpen != panelReported) {
        if (panelOpen)
            slot_call<mg_slot::ShowResultsPanel>(this);
        else
            slot_call<mg_slot::HideResultsPanel>(this);
        // Set after the slot call, so the slot body still sees the previously reported state.
        panelReported = panelOpen;
    }
    return 1;
}

s32 dScMgBase_c::IsPlaying() { return panelOpen == 0; }

// Only the low byte of param counts: 0x0100 gives 0, 0x0101 gives 1.
s32 dScMgBase_c::HasSpawnFlag() { return (param & 0xFF) != 0; }

// ---- The table ----

void mg_base_deleting_destructor_trap(void* self) {
    std::fprintf(stderr, "ACTORPORT TRAP: a COMPILER vtable destructor slot was dispatched on %p. The port dispatches ROM-shaped tables; reaching this means one object is running MSVC's own table. Report it, do not silence it.", self);
    std::fflush(stderr);
    std::abort();
}

namespace {
// Gives the trap the pointer-returning shape this table entry is filled with. It never returns,
// since the trap aborts.
void* deleting_trap(void* self) { mg_base_deleting_destructor_trap(self); }
}  // namespace

void mg_base_seat_into(MgBaseSeat& s) {
    using namespace slot;
    using namespace mg_slot;
    using C = dScMgBase_c;
    // The scene defaults go in first, so the entries put below replace them. Calling this later
    // would overwrite the minigame's own bodies.
    dscene_seat_defaults(s);
    s.put<InitResources>(entry<InitResources, &C::InitResources>);
    s.put<BeforeInitResources>(entry<BeforeInitResources, &C::BeforeInitResources>);
    s.put<AfterInitResources>(entry<AfterInitResources, &C::AfterInitResources>);
    s.put<CleanupResources>(entry<CleanupResources, &C::CleanupResources>);
    s.put<AfterCleanupResources>(entry<AfterCleanupResources, &C::AfterCleanupResources>);
    s.put<Behavior>(entry<Behavior, &C::Behavior>);
    s.put<BeforeBehavior>(entry<BeforeBehavior, &C::BeforeBehavior>);
    s.put<AfterBehavior>(entry<AfterBehavior, &C::AfterBehavior>);
    s.put<Render>(entry<Render, &C::Render>);
    s.put<BeforeRender>(entry<BeforeRender, &C::BeforeRender>);
    s.put<AfterRender>(entry<AfterRender, &C::AfterRender>);
    s.put<OnPendingDestroy>(entry<OnPendingDestroy, &C::OnPendingDestroy>);
    s.put<OnHeapCreated>(entry<OnHeapCreated, &C::OnHeapCreated>);
    // The two destructor slots are not filled through entry: this one reaches Destroy through a
    // wrapper, the next one stops the program.
    s.put<CompleteDestructor>(census_wrapper<&dScMgBase_c::Destroy>);
    s.put<DeletingDestructor>(&deleting_trap);
    s.put<StartRound>(entry<StartRound, &C::StartRound>);
    s.put<CanStartRound>(entry<CanStartRound, &C::CanStartRound>);
    s.put<OnNewRecord>(entry<OnNewRecord, &C::OnNewRecord>);
    s.put<GetScoreBand>(entry<GetScoreBand, &C::GetScoreBand>);
    s.put<GraphHook1>(entry<GraphHook1, &C::GraphHook1>);
    s.put<GraphHook0>(entry<GraphHook0, &C::GraphHook0>);
    s.put<SyncResultsPanel>(entry<SyncResultsPanel, &C::SyncResultsPanel>);
    s.put<IsPlaying>(entry<IsPlaying, &C::IsPlaying>);
    s.put<GetSceneKind>(entry<GetSceneKind, &C::GetSceneKind>);
    // The qualified name selects mg_slot's constant whatever the slot namespace, also opened
    // above, declares.
    s.put<mg_slot::OnHitByMegaChar>(entry<mg_slot::OnHitByMegaChar, &C::OnHitByMegaChar>);
    s.put<CloseResults>(entry<CloseResults, &C::CloseResults>);
    s.put<ShowResultsPanel>(entry<ShowResultsPanel, &C::ShowResultsPanel>);
    s.put<HideResultsPanel>(entry<HideResultsPanel, &C::HideResultsPanel>);
    s.put<SetupSubScreenBg>(entry<SetupSubScreenBg, &C::SetupSubScreenBg>);
    s.put<SetupMainScreenBg>(entry<SetupMainScreenBg, &C::SetupMainScreenBg>);
    s.put<SetupScreens>(entry<SetupScreens, &C::SetupScreens>);
    s.put<WriteBgTiles>(entry<WriteBgTiles, &C::WriteBgTiles>);
    s.put<HasSpawnFlag>(entry<HasSpawnFlag, &C::HasSpawnFlag>);
}

// The table is built on the first call and shared by reference afterwards. A class that needs
// changes fills its own seat with mg_base_seat_into and overrides entries there.
const MgBaseSeat& mg_base_seat() {
    static const MgBaseSeat seat = [] {
        MgBaseSeat s{};
        mg_base_seat_into(s);
        return s;
    }();
    return seat;
}
