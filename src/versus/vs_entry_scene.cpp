// The versus entry scene: its factory, its slots, the state changes, the
// lobby's and the results' set-up, the winners, link trouble and the start of
// the match.
#include "src/versus/vs_entry_scene.h"

#include <cstring>

#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "hosting/message/message_services.h"
#include "hosting/p32.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/fader/fader.h"
#include "src/framework/fx_math.h"
#include "src/framework/graph_callback.h"
#include "src/framework/process_create.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"
#include "src/message/text_box_printer.h"
#include "src/scenes/file_select.h"
#include "src/scenes/hosted_scene_seat.h"
#include "src/scenes/scene_archives.h"
#include "src/sound/sound_entries.h"
#include "src/save/save_data.h"
#include "src/twod/file_loads.h"
#include "src/twod/g2_blend.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "src/twod/vram_banks.h"
#include "src/models/bmd.h"
#include "src/versus/vs_entry.h"
#include "src/versus/vs_entry_graphics.h"
#include "src/versus/vs_entry_internal.h"
#include "src/versus/vs_lineup.h"

using namespace vs_entry;

namespace {

// The sub engine's background registers lie 0x1000 above the main engine's. The four palettes
// follow one another, 512 bytes each: main backgrounds, main objects, sub backgrounds, sub
// objects.
constexpr u32 kMainBgControl = 0x04000008, kSubBgControl = 0x04001008;
constexpr u32 kMainPalette = 0x05000000, kMainObjPalette = 0x05000200;
constexpr u32 kSubPalette = 0x05000400, kSubObjPalette = 0x05000600;
constexpr u8 kMaxWins = 99;

// The priority is the low two bits of a 16-bit background control register, and a smaller number
// is drawn in front. The other bits must survive the write, hence the read first. Background 2 of
// the main engine is at 0x04000008 + 4.
void set_priority(u32 control, int bg, u32 priority) {
    const u32 at = control + 2 * bg;
    io_write(at, (io_read(at, 2) & ~3u) | (priority & 3), 2);
}
// One 4-byte write clears the horizontal and the vertical offset, which are neighbouring 16-bit
// registers.
void zero_offsets(u32 base, int bg) { io_write(base + 4 * bg, 0, 4); }

void palette(u32 file, u32 destination, u32 bytes) {
    LoadFileAndUncompress(file, p32_widen<void>(destination), bytes);
}

// The global word owns the block. Zeroing it after the free makes a second call harmless, which
// matters because both InitResources and CleanupResources call this.
void free_preloaded_map() {
    u32& map = *vs_globals().preloadedMap;
    if (map) vs_free_map(map);
    map = 0;
}

}  // namespace

// ---- Shared small steps ----

namespace vs_entry {

// Gives an all-zero record when no key is bound, so callers test a pointer or sprite for null
// rather than a result code.
VsEntrySceneData data() {
    VsEntrySceneData d{};
    if (!vs_entry_scene_data(&d)) d = VsEntrySceneData{};
    return d;
}
int local() { return GetLocalPlayerIndex(); }
bool host() { return local() == 0; }
// One class serves both scenes; the profile id tells them apart.
bool is_results(const dScEntry_c* self) { return self->profileId == kVsResultsScene; }
int joined_count() {
    int n = 0;
    for (int p = 0; p < kVsSlots; ++p) n += vs_globals().joined[p] ? 1 : 0;
    return n;
}
// The lost layers are cleared before the gained ones are set, so a bit named in both ends up on. A
// lose mask of 0xFF starts from an empty screen.
void layers(int engine, u8 gain, u8 lose) {
    const u8 now = game_display_layer_mask(engine);
    game_display_layer_mask_set(engine, static_cast<u8>((now & ~lose) | gain));
}
void sub_bg3_map(u32 file) { LoadFileAndUncompress(file, p32_widen<void>(G2S::GetBG3ScrPtr())); }
void sub_bg2_map(u32 file) { LoadFileAndUncompress(file, p32_widen<void>(G2S::GetBG2ScrPtr())); }
// One map waits at a time. A request made while another waits is dropped before anything is
// loaded, so no heap block is left without an owner. A failed preload gives 0 and queues nothing.
void queue_map(dScEntry_c*, u32 file) {
    if (vs_graph_callback().queuedMap) return;
    if (const u32 map = vs_preload_map(file)) VsGraphQueueMap(&vs_graph_callback(), p32_widen<const void>(map));
}
void print(u32 message, u32 offset) { TextBox::PrintBox(offset, kTextWidth, message, -1); }
void sound(u32 id) { Sound::PlayBank2(id); }
// A looping sound of the menu plays where the listener is.
void looping_sound(dScEntry_c* self, u32 id) {
    static const fx32 kAtListener[3] = {0, 0, 0};
    self->loopSound = Sound::PlayLoopingAt(self->loopSound, 0, id, kAtListener, 0);
}
// A negative value darkens the chosen planes, a positive one brightens them; clear_main_blend ends
// either.
void darken_main(u32 planes, s32 value) { G2::SetBlendBrightness(kMainBlend, planes, value); }
void clear_main_blend() { io_write(kMainBlend, 0, 2); }
// A sprite address of 0 draws nothing, which covers entries the scene data did not bind.
void draw(u32 sprite, s32 x, s32 y) {
    if (sprite) OAM::DrawSpriteAt(p32_widen<const void>(sprite), x, y);
}
u16 keys(int player) { return player_keys_pressed(player < 0 ? local() : player); }

// The title moves as a wave running through its parts, then rests. The wave's phase is kept in
// work[2] and the rest in timer, both shared with the scene's states, so a state that draws the
// title must not keep counts of its own there.
void draw_bouncing_title(dScEntry_c* self, s32 y) {
    const VsEntrySceneData d = data();
    if (!d.titleParts) return;
    constexpr s32 kPhaseStep = 2048, kPartLag = 8192, kHalfTurn = 0x8000;
    const s32 parts = static_cast<s32>(d.titlePartCount);
    if (self->timer > 0) {
        --self->timer;
    } else {
        self->work[2] += kPhaseStep;
        // The wave ends when the last part has finished its half turn. With 5 parts that is 8192 *
        // 4 + 32768 = 65536, reached after 32 steps of 2048; then 120 frames of rest follow.
        if (self->work[2] >= kPartLag * (parts - 1) + kHalfTurn) self->work[2] = 0, self->timer = 120;
    }
    for (s32 k = 0; k < parts; ++k) {
        // Each part trails the one before it by 8192. At phase 8192 part 0 is moving, part 1 is at
        // angle 0 and part 2 is at -8192, so parts 1 and 2 still sit at y. The range test also
        // keeps a negative angle from wrapping in the u16 cast.
        const s32 angle = self->work[2] - kPartLag * k;
        const s32 lift = self->timer <= 0 && angle > 0 && angle < kHalfTurn ? sin_of(static_cast<u16>(angle)) >> 10 : 0;
        draw(d.titleParts[k], 128, y + lift);
    }
}

}  // namespace vs_entry

// ---- Factory and slots ----

fBase_c* dScEntry_c::Factory() {
    fBase_c* base = hosted_scene_new(sizeof(dScEntry_c), kVsMenuScene);
    if (!base) return nullptr;
    dScEntry_c_Construct(static_cast<dScEntry_c*>(base));
    return base;
}

void dScEntry_c_Construct(dScEntry_c* self) {
    // The clearing starts after the scene base, which is already set up, and must come before the
    // icons are bound or it would wipe their table words. It also leaves the state pairs null, so
    // Behavior and Render call no state until one is entered.
    std::memset(reinterpret_cast<u8*>(self) + sizeof(dScene_c), 0, sizeof(dScEntry_c) - sizeof(dScene_c));
    for (dScEntry_c::icon_c& icon : self->icons) seat_bind(&icon, vs_icon_seat());
    for (VsPanel& panel : self->panels) VsPanelInit(&panel, nullptr, kVsPanelMain, 0, false, false);
}

void dScEntry_c_Destroy(dScEntry_c* self) {
    for (VsPanel& p : self->panels) p.active = p.visible = 0;
    for (dScEntry_c::icon_c& i : self->icons) i.enabled = 0;
}

s32 dScEntry_c_InitResources(dScEntry_c* self) {
    VsGlobals& g = vs_globals();
    GX::Enable3D();
    VsSetupDisplay();
    const bool results = is_results(self);
    // Just one case skips the archives and menu graphics: the lobby with parameter 0 on a console
    // for which IsNotDownloadChild is false.
    if (results || self->param || IsNotDownloadChild()) {
        LoadLanguageArchives();
        LoadArchive(&fs_archive_slots[0]);
        LoadArchive(&fs_archive_slots[1]);
        VsLoadMenuGraphics();
    }
    LoadFileHead(0x9807, p32_widen<void>(kSubPalette), 224);  // stored as it is, as the level reads it
    // 224 + 288 = 512, so this palette fills the rest of the sub background palette exactly and
    // ends where the object palette begins.
    palette(0x8406, kSubPalette + 224, 288);
    // On the main screen background 3 lies over 2, and 2 over 0.
    set_priority(kMainBgControl, 0, 3);
    set_priority(kMainBgControl, 2, 2);
    set_priority(kMainBgControl, 3, 1);
    zero_offsets(0x04000010, 0);
    zero_offsets(0x04000010, 2);
    layers(0, 0, 0xFF), layers(0, kBg0 | kObj, 0);
    set_priority(kSubBgControl, 0, 1);
    // Backgrounds 2 and 3 tie at priority 3; the hardware then draws the lower number in front, so
    // 2 covers 3.
    set_priority(kSubBgControl, 2, 3);
    set_priority(kSubBgControl, 3, 3);
    zero_offsets(0x04001010, 0);
    zero_offsets(0x04001010, 2);
    bg_scroll_vars().x[7] = bg_scroll_vars().y[7] = 0;
    layers(1, 0, 0xFF), layers(1, kBg3 | kObj, 0);
    self->fadeLevel = self->fadeCounter = self->fadeRunning = 0;
    self->leaveLayers = 0;
    // A map still held must go before the lobby stores a new one in the same word, or its block
    // would be lost.
    free_preloaded_map();
    TextBox::LoadFontAndBank();

    if (!results) {
        VsMenuInit(self);
        if (self->param == 0) {
            if (session_words().mode == 0) {
                *g.preloadedMap = vs_preload_map(0x8409);
                FsArchiveSlot::Unload(&fs_archive_slots[0]);
                TextBox_SessionReset(3);
            }
            VsPublishControlMode(*g.controlMode);
        }
    } else {
        VsResultsInit(self);
    }

    VsGraphBind(&vs_graph_callback(), self, 1);
    game_current_graphics_block_set(&vs_graph_callback());
    Sound::StartSequence(43);
    // Read after VsResultsInit, which counts the winners. A lobby entered with a parameter of 2 or
    // more leaves the music as it is.
    if (results)
        Sound::LoadAndSetMusic_Layer1(g.winners[local() & 3] ? 81 : 82);
    else if (self->param < 2)
        Sound::LoadAndSetMusic_Layer1(76);
    game_frame_step_word() = 2;
    *g.leaving = 0;
    return 1;
}

s32 dScEntry_c_Behavior(dScEntry_c* self) {
    // The level falls on every second frame, so a level of 16 takes 32 frames from an even
    // counter. At 0 the blend is switched off and the fade ends.
    if (self->fadeRunning && (++self->fadeCounter & 1) == 0) {
        if (self->fadeLevel) --self->fadeLevel;
        io_write(kSubBlendLevel, self->fadeLevel, 2);
        if (self->fadeLevel == 0) {
            io_write(kSubBlend, 0, 2);
            self->fadeRunning = 0;
        }
    }
    auto* fader = static_cast<Fader*>(game_current_fader());
    // While either fade runs, no state steps and no icon ticks, and the check for a lost link
    // waits too.
    if ((fader && FaderOps::IsBetweenStartAndEnd(fader)) || self->fadeRunning) return 1;
    // A lost link is told once: the trouble leaves no step to run.
    if (*vs_globals().linkState == 6 && self->step.function) VsLinkTrouble(self, &vs_state(kVsLeaveToTitle));
    // The step is tested again because VsLinkTrouble may just have emptied it.
    if (self->step.function) state_call(self, self->step);
    // Counted after the step, which may have changed the number of icons; link trouble sets it to
    // 0, so none tick in that frame.
    const int count = icon_count(self);
    for (int i = 0; i < count; ++i) slot_call<slot::IconTick>(&self->icons[i]);
    return 1;
}

s32 dScEntry_c_Render(dScEntry_c* self) {
    if (self->draw.function) state_call(self, self->draw);
    VsDrawLinkIcon();
    return 1;
}

s32 dScEntry_c_CleanupResources(dScEntry_c*) {
    VsTextOff();
    free_preloaded_map();
    // The callback object outlives the scene record, so it is withdrawn from the game here,
    // undoing what InitResources did.
    game_current_graphics_block_set(nullptr);
    vs_graph_callback().scene = nullptr;  // no icons of a scene that is gone
    Sound::ClearPlayerMusicByte();
    ReleaseSceneFileList();
    return 1;
}

// ---- State changes ----

void VsChangeState(dScEntry_c* self, const VsStateDesc* state) {
    // All three pairs are stored before the entry call runs. An entry call may therefore change
    // the state itself, and nothing here overwrites its choice afterwards.
    self->enter = state->enter;
    self->step = state->step;
    self->draw = state->draw;
    if (self->enter.function) state_call(self, self->enter);
}

// Waits in the delay state before going on. The delay's enter pair is stored but not called, and
// the draw pair is left alone, so the old state's picture stays up. The descriptor is kept by
// address and must outlive the wait.
void VsChangeStateLater(dScEntry_c* self, const VsStateDesc* state, s32 frames) {
    self->pending = state;
    self->timer = frames;
    const VsStateDesc& delay = vs_state(kVsDelay);
    self->enter = delay.enter;
    self->step = delay.step;
}

void VsChangeStateFaded(dScEntry_c* self, const VsStateDesc* state) {
    // Stored before VsChangeState, because the fade's entry call runs inside it and must find the
    // target in place.
    self->pending = state;
    const StateMemberFn kept = self->draw;
    VsChangeState(self, &vs_state(kVsFade));
    // VsChangeState has replaced the draw pair with the fade's; putting the old one back keeps the
    // old picture on screen during the fade.
    self->draw = kept;
}

int VsConfirmPressed(dScEntry_c*, int player) {
    // A confirm key wins when another key is pressed in the same frame: the result is 1 and no
    // sound plays.
    const u16 k = keys(player);
    if (k & kConfirmKeys) return 1;
    if (k) sound(14);
    return 0;
}

// ---- The lobby and the results ----

void VsMenuInit(dScEntry_c* self) {
    VsGlobals& g = vs_globals();
    // True for the host and for anyone entering with a parameter; a guest in a fresh lobby goes
    // without the lobby graphics.
    const bool lobby = self->param || host();
    if (lobby) {
        VsLoadLobbyGraphics();
        if (host()) sub_bg2_map(606);
    }
    VsLoadMenuSprites(lobby);
    palette(0x8412, kMainObjPalette, 192);
    palette(0x980B, kMainPalette, 192);
    self->timer = 0;
    self->iconCount = 0;
    // The lineup's start parameter: 0 for a fresh lobby, 2 for the stage selection; the results
    // pass 1.
    u32 parameter = 0;
    const VsStateDesc* first = nullptr;
    if (self->param) {
        first = &vs_state(kVsStageSelect);
        parameter = 2;
    } else {
        if (session_words().mode != 0) {
            first = &vs_state(kVsLobbyWait);
        } else {
            TextBox_SessionReset(0);
            first = &vs_state(kVsJoinScreen);
        }
        // Win totals restart with a fresh lobby. Entering with a parameter skips this, so they
        // carry over between matches.
        for (int p = 0; p < kVsSlots; ++p) g.wins[p] = g.winners[p] = 0;
        *g.selectedStage = 0;
    }
    // The lineup first: the states' set-ups already move its runners.
    self->lineup = reinterpret_cast<UnknownVsEntry*>(scene_spawn_actor(kVsLineupProfile, self, parameter, 0));
    VsChangeState(self, first);
}

// Stars decide, points break a tie, and players equal in both share the win. Slots that have not
// joined can neither win nor lead.
void VsCountWinners(dScEntry_c* self) {
    VsGlobals& g = vs_globals();
    bool scored = false;
    int best_stars = -1;
    for (int p = 0; p < kVsSlots; ++p) {
        g.winners[p] = 0;
        if (!g.joined[p]) continue;
        // Stays false when every joined player has no stars and no points; then nobody wins and
        // the totals stand.
        scored = scored || g.stars[p] || g.points[p];
        if (g.stars[p] > best_stars) best_stars = g.stars[p];
    }
    if (scored) {
        // The best points are taken among the star leaders alone. With stars 3, 3, 1 and points 5,
        // 7, 9, players 0 and 1 are marked, the best is 7, and player 0 is dropped; player 2's 9
        // points do not count.
        int count = 0, best_points = -1;
        for (int p = 0; p < kVsSlots; ++p)
            if (g.joined[p] && g.stars[p] >= best_stars) {
                g.winners[p] = 1, ++count;
                if (g.points[p] > best_points) best_points = g.points[p];
            }
        for (int p = 0; p < kVsSlots && count > 1; ++p)
            if (g.winners[p] && g.points[p] < best_points) g.winners[p] = 0;
        // Wins are added after the tie-break, so a dropped player gains none.
        for (int p = 0; p < kVsSlots; ++p)
            if (g.winners[p] && g.wins[p] < kMaxWins) ++g.wins[p];
    }
    int best_wins = 0;
    for (int p = 0; p < kVsSlots; ++p)
        if (g.joined[p] && g.wins[p] > best_wins) best_wins = g.wins[p];
    // Leaders are worked out even when no one scored. Equal totals share the lead, and with no
    // wins at all there is no leader.
    for (int p = 0; p < kVsSlots; ++p) self->leader[p] = g.joined[p] && best_wins > 0 && g.wins[p] == best_wins;
}

void VsResultsInit(dScEntry_c* self) {
    VsGlobals& g = vs_globals();
    const u32 bg1 = kMainBgControl + 2;
    // The mask clears the character base (bits 2 to 5) and the screen base (bits 8 to 12), and
    // both become block 2. Priority and colour mode are kept.
    io_write(bg1, (io_read(bg1, 2) & ~0x1F3Cu) | (2u << 2) | (2u << 8), 2);
    LoadFileAndUncompress(0x8413, p32_widen<void>(G2::GetBG2CharPtr()));
    palette(0x8414, kMainPalette, 448);
    const int n = *g.playerCount;
    // The files come in pairs, background 1 then background 2: 0x840C and 0x840D for two players,
    // 0x840E and 0x840F for three, and 0x8410 and 0x8411 for any other count.
    const u32 first = n == 2 ? 0x840C : n == 3 ? 0x840E : 0x8410;
    LoadFileAndUncompress(first, p32_widen<void>(G2::GetBG1ScrPtr()));
    LoadFileAndUncompress(first + 1, p32_widen<void>(G2::GetBG2ScrPtr()));
    const int shown = vs_entry::player_count();
    for (int k = 0; k < shown; ++k) VsPaintPlayerPanel(k, false);
    palette(0x8415, kMainObjPalette, 320);
    // The same priority as background 2, so background 1 is drawn over it by its lower number.
    set_priority(kMainBgControl, 1, 2);
    io_write(0x04000014, 0, 4);
    VsLoadResultsSprites();
    palette(0x8403, kSubObjPalette, 512);
    VsCountWinners(self);
    // The local player is named if he won, otherwise the winner in the lowest slot; -1 means there
    // is none.
    int shown_winner = -1;
    if (g.winners[local() & 3]) shown_winner = local() & 3;
    for (int p = 0; p < kVsSlots && shown_winner < 0; ++p)
        if (g.winners[p]) shown_winner = p;
    for (int k = 0; k < shown; ++k) {
        const int slot = VsSlotOfOrdinal(k);
        if (slot < 0) continue;
        // Two players give 293 and 517; four give 165, 325, 485 and 645. Fewer players start later
        // and stand further apart, always 5 past a multiple of 32.
        const u32 column = static_cast<u32>(421 - 64 * shown + k * (288 - 32 * shown));
        TextBox::PrintPlayerRow(column, static_cast<u32>(slot), true);
    }
    self->lineup = reinterpret_cast<UnknownVsEntry*>(scene_spawn_actor(kVsLineupProfile, self, 1, 0));
    VsChangeState(self, &vs_state(kVsResults));
    // The winner's line goes on after the results state's set-up, whose clear
    // of the lower text map would take it away again.
    VsShowWinnerName(shown_winner);
}

void VsRenumberPlayers() {
    VsGlobals& g = vs_globals();
    u8 next = 0;
    // With slots 0, 2 and 3 joined, the ordinals become 0, 255, 1, 2 and the count 3; 255 marks an
    // empty slot.
    for (int p = 0; p < kVsSlots; ++p) g.ordinal[p] = g.joined[p] ? next++ : 255;
    *g.playerCount = next;
}

// Three outcomes: a lost link stops the scene's steps, a session without its host or without
// guests ends after a message, and a single leaver is reported before going on to `next`. The
// first two ignore `next`.
void VsLinkTrouble(dScEntry_c* self, const VsStateDesc* next) {
    VsGlobals& g = vs_globals();
    layers(1, 0, kBg0 | kObj);
    if (*g.linkState == 6) {
        StoreFourthWord(&vs_graph_callback(), 5);
        Session_SetMode(0);
        // Must be worked out before the step is emptied below, since it compares the running step
        // with the download wait's.
        const bool left_early = (*g.playersLeft & 0x30) || self->step.function == vs_state(kVsDownloadWait).step.function;
        if (left_early)
            print(21, GetLanguage() == 3 ? 165 : 197);
        else
            print(19, 197);
        // With no step, Behavior neither runs a state nor reports the loss again. The draw pair
        // stays, so Render goes on drawing.
        self->enter = self->step = StateMemberFn{};
        layers(0, 0, self->leaveLayers);
        darken_main(11, -6);
        io_write(kSubBlend, 0, 2);
        Sound::StopMusic(4);
        sound(291);
        vs_lineup_set_frozen(self->lineup.get(), true);
    } else {
        bool others = false;
        for (int p = 1; p < kVsSlots; ++p) others = others || g.joined[p];
        // The session cannot go on without player 0, nor when the host has no one left to play
        // with.
        if (!g.joined[0] || (host() && !others)) {
            print(27, 197);
            Session_SetMode(0);
            VsChangeStateLater(self, &vs_state(kVsLinkEnd), 180);
            darken_main(11, -6);
            sound(298);
        } else {
            // One leaver is handled per call. If bits 2 and 3 are set, player 2 is reported and
            // his bit cleared, while bit 3 stays for a later call. With no bit set the state does
            // not change.
            for (int p = 0; p < kVsSlots; ++p)
                if (*g.playersLeft & (1u << p)) {
                    printer_words().nameIndex = static_cast<u8>(p);
                    print(28, 197);
                    *g.playersLeft = static_cast<u8>(*g.playersLeft & ~(1u << p));
                    VsChangeStateLater(self, next, 120);
                    sound(298);
                    break;
                }
        }
    }
    layers(1, kBg0 | kBg2, 0);
    self->iconCount = 0;
}

void VsStartMatch() {
    VsGlobals& g = vs_globals();
    game_level_words().versus_mode = 1;
    ResetPlayerStats();
    Scene::StartSceneFade(3, 0, 0x7FFF);
    // There may be no current record, in which case nothing is reset.
    if (u8* record = FileSelect::CurrentRecord()) SaveData::Reset(record);
    LoadLevelNoReturn(static_cast<s8>(VsStageLevel(*g.selectedStage)), 0, 2, 0);
    Sound::StopMusic(60);
    *g.leaving = 1;
}

void VsLoadStageJob(void*) {
    VsGlobals& g = vs_globals();
    // The archives are loaded between entering the lobby heap and leaving it; the previous heap
    // must be handed back on the way out.
    void* previous = vs_lobby_heap_enter();
    LoadArchive(&fs_archive_slots[7]);
    // Stages 0 to 3 use archive slots 2 to 5, so stage 1 uses slot 3. The other three are unloaded
    // before the chosen one is loaded.
    const int chosen = (*g.selectedStage & 3) + 2;
    for (int slot = 2; slot <= 5; ++slot)
        if (slot != chosen) FsArchiveSlot::Unload(&fs_archive_slots[slot]);
    LoadArchive(&fs_archive_slots[chosen]);
    vs_lobby_heap_leave(previous);
    // Comes after the heap is restored; the loaded flag is raised last, so whoever sees it set
    // finds the archives in place.
    VsAnnounceLevel(VsStageLevel(*g.selectedStage));
    *g.versusLoaded = 1;
}
