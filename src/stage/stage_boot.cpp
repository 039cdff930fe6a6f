// Stage::InitResources: the reference boot of a level, in the game's order.
// (The host's level boot repeats these steps with its own additions; the boot
// probe runs this one after it.)
#include <cstdio>
#include <cstring>

#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "qvo/io/io.h"
#include "src/collision/hit_cylinder.h"
#include "src/fader/fader.h"
#include "src/framework/fx_math.h"
#include "src/framework/heap.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/sound/sound_entries.h"
#include "src/stage/cap_icons.h"
#include "src/stage/stage.h"
#include "src/stage/stage_boot_steps.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"
#include "render/twod/twod_services.h"
#include "src/save/save_data_services.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "hosting/seats/stage_frame_services.h"
#include "src/player/player_services.h"

namespace {

// Boots a level by turning the pending fields of the level words into the current ones and
// preparing the display, archives, model, objects and sound for it. Stage::InitResources runs the
// whole sequence, with the file-local helpers covering numbered steps of it, while the
// stage_boot_* functions give parts of it to a host boot that loads the objects itself. State
// passes through the shared StageWords and LevelWords, so order matters: counters are reset while
// the old level is still current, the header is taken before the model and objects that need it,
// and the pending level is cleared near the end.
constexpr u32 kDispcnt = 0x04000000, kBg0cnt = 0x04000008, kBg1cnt = 0x0400000A, kPowcnt1 = 0x04000304;
constexpr u32 kDbDispcnt = 0x04001000;
constexpr u8 kMainLayers = 0x11, kSubLayers = 0x18;  // BG0 + OBJ; BG3 + OBJ

u32 reg(u32 address, unsigned size) { return static_cast<u32>(io_read(address, size)); }
void reg_set(u32 address, u32 value, unsigned size) { io_write(address, value, size); }

// The versus maps and their archive slots.
int versus_map_slot(int level) {
    // The slots given here are the same 2 to 5 that load_archives clears, so a new versus map
    // needs both places changed; -1 means the level has no archive of its own.
    switch (level) {
    case 51: return 2;
    case 43: return 3;
    case 29: return 4;
    case 42: return 5;
    default: return -1;
    }
}

// Entering one of these levels forces per_level_reset to run even within the same course, but
// outside a versus match the coin counts survive it.
bool is_star_reset_level(int level) {
    return level == 36 || level == 38 || level == 40 || level == 45 || level == 47 || level == 49;
}

bool level_in_tables(int level) { return level >= 0 && level < kStageLevels; }

// Step 6.
void per_level_reset(const LevelWords& w, bool versus) {
    // Must run before InitResources copies pending to current: afterwards both would name the same
    // level and a change of course would go unnoticed.
    const int pending = w.pending_level, current = w.current_level;
    const int course = GetCourseOfLevel(pending);
    const bool reset = w.versus_mode == 1 || w.pending_reason == 2 || is_star_reset_level(pending) || course == 29 ||
                       course != GetCourseOfLevel(current);
    if (!reset) return;
    red_coin_word() = 0;
    std::memset(defeated_object_table(), 0, 48 * sizeof(u32));
    // Reason 1 keeps the coins because the star-save dialog, opened later in
    // stage_boot_after_objects, still counts them. Entering level 36 with versus_mode 0 clears the
    // silver stars and leaves the coins.
    const bool coins = versus || (!is_star_reset_level(pending) && w.pending_reason != 1);
    for (int p = 0; p < 16; ++p) {
        if (coins) *player_coin_count(p) = 0;
        *player_silver_stars(p) = 0;
    }
    if (u8* counts = game_vs_star_counts())
        for (int p = 0; p < kVsPlayers; ++p) counts[p] = 0;
}

// Step 9.
void load_archives(int level) {
    // For level 29 this is 4, so slots 2, 3 and 5 are unloaded and 4 is loaded last; for a level
    // without a versus slot it is -1 and all four are unloaded.
    const int own = versus_map_slot(level);
    for (int slot = 2; slot <= 5; ++slot)
        if (slot != own) archive_slot_unload(slot);
    LoadLanguageArchives();
    archive_slot_load(0);
    // The game heap is current only for this one load; the heap it replaced is put back straight
    // after, so later allocations are not redirected.
    if (level == 1) {
        auto* game = static_cast<Heap*>(Memory::game_heap());
        Heap* previous = game ? game->MakeCurrent() : nullptr;
        archive_slot_load(7);
        if (previous) previous->MakeCurrent();
    }
    if (own >= 0) archive_slot_load(own);
}

// Steps 10 and 11.
void display_setup() {
    G3_InitDefaultState(31);
    GX::DisableAllBanks();
    GX::SetBanks(kRoleTexImage, kBankA | kBankB);
    GX::SetBanks(kRoleTexPltt, kBankE | kBankF | kBankG);
    GX::SetBanks(kRoleSubBg, kBankC);
    GX::SetBanks(kRoleSubObj, kBankD);
    // Clears the tile-object mapping bit (4) and the 1D boundary field (20-21) on both engines,
    // which selects 2D object mapping.
    for (u32 r : {kDispcnt, kDbDispcnt}) reg_set(r, reg(r, 4) & ~(1u << 4 | 1u << 20 | 1u << 21), 4);
    GX::SetGraphicsMode(1, 0, 1);
    GXS::SetGraphicsMode(3);
    // Bits 27-29 are the main engine's screen base in 64 KB steps; the field is cleared before 1
    // is written, so an old value cannot mix in.
    reg_set(kDispcnt, (reg(kDispcnt, 4) & ~(7u << 27)) | 1u << 27, 4);
    // 0x20E switches on both 2D engines (bits 1 and 9) and the 3D rendering and geometry engines
    // (bits 2 and 3). It is ORed in, so the LCD enable and screen swap bits stay as they were.
    reg_set(kPowcnt1, reg(kPowcnt1, 2) | 0x20E, 2);
    GX::DisplayOn();
    reg_set(kDbDispcnt, reg(kDbDispcnt, 4) | 1u << 16, 4);
    // Texture images in banks A and B, palettes in E, F and G.
    InitTexVramAllocators(0x40000, 0x18000);
}

// Step 12: BG1 at priority 0, character base 7, screen base 31, 16 colours,
// 256 x 256, no mosaic; the other bits of the old value stay.
void bg1_setup() {
    // Only bit 13 is carried over. The rest comes to 0x1F00 | 0x1C, so the register ends as 0x1F1C
    // or 0x3F1C.
    const u32 old = reg(kBg1cnt, 2);
    reg_set(kBg1cnt, (old & 0x2000) | 31u << 8 | 7u << 2, 2);
}

// Step 15.
void cap_icon_state_reset(StageWords& s) {
    std::memset(s.tempActorSlots, 0, sizeof s.tempActorSlots);
    std::memset(s.capIconSlots, 0, sizeof s.capIconSlots);
    s.capIconWord = 0;
    ResetCapIconState();
    std::memset(s.mapMarkers, 0, sizeof s.mapMarkers);
    s.cameraByte = 0;
    level_tables_clear();
    // The level's set-up objects write this list as they load, so it has to be emptied before
    // them; clearing it later would lose the new level's fog.
    s.fogList.count = 0;
    s.markerWord = 0x44444444;
}

// Step 17.
void start_sequence(const LevelWords& w) {
    // Reads the current level and act, so it belongs after the pending ones are copied over. A
    // negative sequence starts nothing.
    const StageSequence q = stage_boot_sequence(w.versus_mode, w.current_level, w.current_act);
    if (q.sequence >= 0) Sound::StartSequenceWithBank(q.sequence, static_cast<u32>(q.bank));
}

// Step 22.
void start_level_music(const LevelWords& w, int previous) {
    const SaveRecordView save = save_record_view();
    // A save without a flag word counts as the castle not entered, which matters only for level 2.
    const bool castle_entered = save.flag_word && (*save.flag_word & (1u << 9));
    s32 music = 0;
    if (!stage_boot_music(w.versus_mode, previous, w.current_level, stage_words().currentEntryEvent != 0,
                          castle_entered, &music))
        return;
    Sound::LoadAndSetMusic_Layer1(music);
    const int local = stage_words().localPlayer;
    auto* player = static_cast<const Player*>(game_player_actor(local));
    if (player && player_flight_form(player)) Sound::SetPlayerMusic(local, 51);
}

// Steps 3 to 5.
void boot_players(StageWords& s) {
    // boot_frame_words copies this count into entryPlayerCount, so this step has to come first.
    s.playerCount = game_player_count();
    s.localPlayer = static_cast<u8>(GetLocalPlayerIndex());
    ResetPlayerInputRecords();
    s.pauseState = 0;
}

// Step 12's words and step 13.
void boot_frame_words(StageWords& s) {
    s.messageBoxByte = 0;
    s.resetBlock = data_binding<const u32>("stage.reset_block");
    s.eventFlags = 0;
    std::memset(s.scratchA, 0, sizeof s.scratchA);
    s.entryPlayerCount = s.playerCount;
    // A nonzero event latched here keeps start_level_music silent and the pause menu closed.
    s.currentEntryEvent = s.pendingEntryEvent;
    std::memset(s.entryTable16, 0, sizeof s.entryTable16);
    std::memset(s.entryTable64, 0, sizeof s.entryTable64);
}

}  // namespace

// A sequence of -1 means none. Star 2 overrides the tables on five levels: level 29 gives sequence
// 46 with bank 54. Level 6 with star 2 is not among them, so it falls through to GetLevelSequence,
// which gives 5, and takes its bank from the table.
StageSequence stage_boot_sequence(int versus_mode, int level, int star) {
    if (versus_mode == 2) return {-1, 0};
    if (star == 2) {
        if (level == 1 || level == 51) return {43, 54};
        if (level == 29) return {46, 54};
        if (level == 42) return {44, 54};
        if (level == 43) return {45, 54};
    }
    const DataTable<const s16> banks = data_table<const s16>("level.banks");
    const int sequence = GetLevelSequence(level, star);
    if (sequence < 0 || !level_in_tables(level) || static_cast<u32>(level) >= banks.count) return {-1, 0};
    return {sequence, banks[static_cast<u32>(level)]};
}

// On false, `music` is left unwritten and nothing new is started. The castle and twin-size pairs
// match those for which request_level_scene does not stop the music, so the track already playing
// carries on; change both together.
bool stage_boot_music(int versus_mode, int previous, int level, bool entry_event, bool castle_entered, s32* music) {
    if (versus_mode == 1 || entry_event) return false;
    if (IsCastleIndoorLevel(previous) && IsCastleIndoorLevel(level)) return false;
    if (IsTwinSizeLevel(previous) && IsTwinSizeLevel(level)) return false;
    // Level 2 stays without music until bit 9 of the save's flag word is set.
    if (level == 2 && !castle_entered) return false;
    const DataTable<const s16> table = data_table<const s16>("level.music");
    if (!level_in_tables(level) || static_cast<u32>(level) >= table.count) return false;
    *music = table[static_cast<u32>(level)];
    return true;
}

// ---- The boot steps the host's level boot shares ----

void stage_boot_display_setup() { display_setup(); }

// Publishes the array that the area lookups read; until then they answer null or false. The water
// height starts at the lowest s32 value, so no other height lies below it.
void stage_boot_publish_areas(Stage* stage) {
    StageWords& s = stage_words();
    s.areaArray = stage->mAreas;
    s.currentArea = -1;
    s.waterHeight = static_cast<s32>(0x80000000u);
    s.waterCompanion = 0;
}

// Call once the level's objects have loaded, since they write the fog list, and after the model,
// which the animation binding needs. Pass false for `bind_anims` to leave the transformers as they
// are.
void stage_boot_after_objects(Stage* stage, bool bind_anims) {
    StageWords& s = stage_words();
    const LevelWords& w = game_level_words();
    // Step 24. The HUD's background files came with the level's 2D set-up of step 18.
    stage->InitFog();
    if (bind_anims) stage_bind_texture_anims(stage);
    stage->LoadSkybox();
    // Step 25.
    s.levelLoaded = 1;
    dPa_c::level_c::Init(&stage->mParticles);
    s.exitDialogFlag = s.exitDialogStep = 0;
    s.exitDialogByte = 0;
    s.exitDialogHalf = 0;
    // A course left with a star (entry mode 1) keeps the dialog's bytes and
    // opens the star-save dialog here: its coins count toward the course's
    // record and the game offers to save, a star the save held as well (the
    // dialog's jingle is for a new one).
    if (w.current_reason != 1) {
        s.starSaveFlag = s.starSaveStep = 0;
    } else if (w.versus_mode != 1 && !s.starSaveFlag) {
        // Reached only when no dialog is flagged, so one already under way keeps its step. In a
        // versus match the flag is left as it is.
        s.starSaveFlag = 1;
        s.starSaveStep = 0;
    }
    game_display_layer_mask_set(0, kMainLayers);
    // Bits 8-12 enable BG0 to BG3 and OBJ, so the mask 0x11 becomes 0x1100: BG0 and OBJ on, the
    // others off.
    reg_set(kDispcnt, (reg(kDispcnt, 4) & ~(0x1Fu << 8)) | u32(kMainLayers) << 8, 4);
    if (w.versus_mode != 2)
        reg_set(kDbDispcnt, (reg(kDbDispcnt, 4) & ~(0x1Fu << 8)) | u32(game_display_layer_mask(1) & 0x1F) << 8, 4);
    collider_list_head() = nullptr;
    List_UnlinkAll();
    // Stage::Behavior takes any pending level from 0 to 51 as a change to carry out, so a value
    // left here would request a new scene on the first frame.
    game_level_words().pending_level = -1;
    // Makes InitResources wait on IsReady during a match; when it is called again, the flag also
    // skips the boot steps so they run only once.
    if (s.vsMatchState != 0) stage->mBooted = 1;
}

int stage_bind_texture_anims(Stage* stage) {
    const u32 areas = stage_level_areas();
    // All eight are cleared, not just the level's own areas, so records past the count, or a level
    // with no model file, read as having no animation.
    for (u32 a = 0; a < kStageAreas; ++a) stage->mAreas[a].transformer = nullptr;
    if (!areas || !stage->mLevelModel.data.file) return 0;
    // The stride is in words: a 12-byte StageArea gives 3, which steps from one area's transformer
    // to the next.
    return Model_BindTextureAnims(&stage->mLevelModel, reinterpret_cast<u32*>(&stage->mAreas[0].transformer), areas,
                                  sizeof(StageArea) / sizeof(u32));
}

// The level header must already be taken, or LoadModel returns without loading. This leaves out
// the counter reset and the pending-to-current copy, which only InitResources does here.
void stage_boot_before_objects(Stage* stage) {
    StageWords& s = stage_words();
    boot_players(s);
    stage_boot_publish_areas(stage);
    boot_frame_words(s);
    cap_icon_state_reset(s);
    stage->LoadModel();
}

// ---- Stage::InitResources ----

s32 Stage::InitResources() {
    StageWords& s = stage_words();
    LevelWords& w = game_level_words();
    if (!mBooted) {
        const bool versus = w.versus_mode == 1;
        // 1-6.
        if (versus) {
            Sound::SetPlayerSetting(2, 5);
            Sound::SetPlayerSetting(3, 3);
        }
        Scene::Setup3DDisplay();
        GX_Enable3D();
        boot_players(s);
        per_level_reset(w, versus);
        // 7-8.
        w.current_reason = w.pending_reason;
        if (w.pending_reason == 1) {
            // The current level is still the one being left at this point. With no previous
            // entrance held, request_level_scene can route a later course change through the star
            // select.
            w.previous_level = w.current_level;
            w.previous_entrance = kNoPreviousEntrance;
        }
        w.current_entrance = w.pending_entrance;
        w.current_act = w.pending_act;
        // Kept because current_level is overwritten just below, while the music choice in step 22
        // compares the level left with the one entered.
        const int previous = w.current_level;
        stage_boot_publish_areas(this);
        w.current_level = w.pending_level;
        const int level = w.current_level;
        // 9-11.
        load_archives(level);
        display_setup();
        // 12-13.
        bg1_setup();
        game_display_layer_mask_set(1, kSubLayers);
        boot_frame_words(s);
        // 14-16.
        if (versus) {
            s.vsMatchHalf = 0;
            // Three steps of 40 frames, the exact pair on which stage_vs_countdown_step sounds the
            // first count.
            vs_countdown_arm(3, 40);
        } else {
            vs_countdown_arm(0, 0);
        }
        cap_icon_state_reset(s);
        LoadLevelModules(level);
        // 17-19.
        start_sequence(w);
        // Priority 2 puts BG0, the layer that shows the 3D picture, behind BG1, which bg1_setup
        // left at priority 0.
        reg_set(kBg0cnt, (reg(kBg0cnt, 2) & ~3u) | 2, 2);
        LoadGraphics2D(versus ? 1 : 0, level);
        for (int i = 0; i < kSharedModels; ++i) shared_model_load(i);
        shadow_cylinder_load();
        // 20.
        stage_wipe_pool_create(versus && versus_map_slot(level) >= 0 ? 2 : level == 5 ? 1 : 0);
        // 21.
        const DataTable<const u32> headers = data_table<const u32>("level.headers");
        // A level outside the table hands over null, which reads as no header: LoadModel then
        // returns early and no objects are loaded.
        stage_level_header_take(level_in_tables(level) && static_cast<u32>(level) < headers.count
                                    ? p32_widen<const LevelHeader>(headers[static_cast<u32>(level)])
                                    : nullptr);
        LoadModel();
        // The versus countdown subtracts this word on each pass, so at 2 a 40-frame step lasts 20
        // passes.
        game_frame_step_word() = 2;
        if (const LevelHeader* header = stage_level_header())
            LoadLevelObjects(header, w.current_entrance, &mCollision);
        // 22-23.
        start_level_music(w, previous);
        // The versus map's archive is let go once the model and objects have loaded, except in
        // game mode 2.
        if (GetGameMode() != 2 && versus_map_slot(level) >= 0) archive_slot_unload(versus_map_slot(level));
        // 24-25.
        stage_boot_after_objects(this, true);
    }
    // 26.
    if (mBooted && !IsReady()) return -1;
    // 27.
    s.sceneByte = 0;
    // Taken after the ready check, so a boot that had to wait uses the word as it stands on the
    // call that succeeds. The same seed picks the star layout: 20 % 6 selects layout 2.
    const u32 seed = GetCommsWord();
    scene_random_state() = seed;
    s.versusBreak = 0;
    using StarLayout = const u8[12];
    const DataTable<StarLayout> layouts = data_table<StarLayout>("stage.vs_star_layouts");
    s.vsStarLayout = layouts ? layouts[seed % 6] : nullptr;
    return 1;
}

// Reading consumes the ready byte: it is zeroed whatever it held, so a second call sees false
// until it is set again. Call it once per attempt.
bool Stage::IsReady() {
    comms_status_halfword() |= 0x1000;
    u8& ready = comms_ready_byte();
    const bool was = ready != 0;
    ready = 0;
    return was;
}

// The Stage's part of the host's level boot, before the level's objects load: the Stage's own steps
// of a boot that the host does not repeat (the model among them). With the boot probe on, the
// game's own InitResources runs them after the host's boot instead.
void stage_model_setup(void* stage) {
    // A positive probe mode skips this because InitResources will do the same steps itself.
    if (stage && stage_slot0_rom_mode() <= 0) stage_boot_before_objects(static_cast<Stage*>(stage));
}

void stage_display_setup() { stage_boot_display_setup(); }

// The stage's entry mode is the reason the current level was entered (the level change's reason
// byte, taken from the pending one at the boot).
u8 game_entry_mode() { return game_level_words().current_reason; }
