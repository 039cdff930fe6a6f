// What the level boot, the level change, the scene boot and the scene runs use
// of the game and of host services owned elsewhere, by the names those services
// go by. Each body lives with its owner; until it is built, a stand-in in
// seams/ (seams/README.md names the file) keeps the level path honest: no word
// of the game changes by itself, nothing loads, nothing is drawn.
#pragma once

#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/types.h"
#include "src/framework/actor_list_view.h"
#include "src/actors/common/object_slots.h"
#include "src/hud/hud_words.h"
#include "src/player/player_entries.h"
#include "src/versus/vs_star_order.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/player/player_services.h"
#include "src/stage/stage_services.h"
#include "src/title/title_automation.h"

struct fBase_c;
struct SpawnInfo;

// ---- The game's level tables ----

// The level headers' and overlay numbers' tables are the game data's
// ("level.headers", "level.overlay_numbers"; hal/level/level_mount.cpp).
// The debug level select's 54 rows of 8 bytes (level at +0, entrance at +1).
const u8* game_debug_level_rows();

// ---- The cutscene and opening words ----

// The pending cutscene word and the running cutscene pointer.
u32& cutscene_pending_word();
u32& cutscene_running_word();
u32& cutscene_request_word();

// ---- The message bank ----

bool message_bank_loaded();
bool message_bank_load();

// The message box's step: MessageBox_Step() of
// src/actors/common/message_box_start.h.
// The message box's words that its countdown reads: the open flag, the
// countdown (set to 60 when a box opens), the done flag and the chain flag.
// A null word is not there.
struct MessageBoxCountdownWords {
    u8* open;
    u16* countdown;
    u8* done;
    u8* chain;
};
MessageBoxCountdownWords message_box_countdown_words();

// ---- The level record and its loaders ----

// The level's wipe meshes are loaded and freed with the level by the faders'
// own entries (src/fader/fader.h: wipe_meshes_load, wipe_meshes_free).
// (The level's graphics block made the current one and the per-level display
// and HUD words reset: level_display_words_reset, src/hud/hud_words.h.)
// Resets the three level-part records and marks the unlocked parts.
void level_part_records_reset();
// The sub screen's 2D set-up for a level and the painting texture cache.
void subscreen_level_setup();
void painting_texture_cache_clear(int reason);
// (The versus star order, star_order_set: src/versus/vs_star_order.h; the
// current level record pointer is the Stage's, src/stage/stage_services.h.)
// The cannon probe (VORNAX_CANNONS_OPEN opens the current level's cannons) and
// the particle tracker's home check.
void cannons_open_probe();
void particle_tracker_check();
// The area-table probe (Part of the level diagnostics).
void area_table_probe(const char* label);
// The intro overlay's data check (once a process): its shared file record
// against the game's construction word (an empty record is constructed; another
// file is fatal); true when this call constructed it. The file id before and
// after.
bool intro_overlay_check(u32* before, u32* after);

// ---- The Stage ----

// The collider's collision file image, and a block's magic and size.
void* collider_kcl_file(void* collider);
bool heap_block_magic(void* block, u16* magic, u32* size);
void heap_block_free(void* block);
// The nodes of the game's actor list and the unlink of one
// (ActorListEntry, actor_list_nodes, actor_list_unlink): src/framework/actor_list_view.h.

// ---- Sound ----

// snd_queue_drain, the sound queue's drain, is the sound's own (hal/sdat/sound.h).
// The course music: the row's bank and track (hal/level/course_music.cpp; bank
// 0 and no track without the game data's row), the game's group lookup and the
// sequence start (the layer-1 track starts through Sound::LoadAndSetMusic_Layer1).
struct CourseSoundRow {
    u8 bank;
    s8 track;
};
CourseSoundRow course_sound_row(int level);
// (The group lookup, the two no-call level tests and the sequence start are
// the game's: GetLevelSequence, IsCastleIndoorLevel and IsTwinSizeLevel of
// src/stage/stage.h, Sound::StartSequenceWithBank of src/sound/sound_entries.h.)

// ---- The scene classes the host creates ----

// The profile record of a hosted scene row; null when the class is not in this
// build (its factory and seat: hosting/seats/hosted_scene_seats.h).
SpawnInfo* hosted_scene_profile(u16 id);
// The minigame launch parameter of a scene (0 for other scenes), its music row.
u32 mg_launch_param(int scene);
void mg_music_apply(int scene);
// The installed fader pointer.
u32& installed_fader_word();
// The installed fader's interpolation word (4096 at its end); false without one.
bool installed_fader_interp(s32* interp);

// ---- Scene frames ----

// The game's input words the scene step writes: touch x, y, pen, a zero word,
// the key word, then the game's input update.
void scene_input_publish(u16 x, u16 y, bool pen, u16 keys);
bool scene_touch_read(u16* x, u16* y);
u16 online_pad_word();
// The frame's input publication.
void input_publish_frame();
// The timer-0 and HBlank interrupt steps of a scene frame.
void scene_timer0_step();
void scene_irq_step();
// The game's current graphics block's slot 1 (the beat) and slot 2 (the tail).
void* game_graphics_block();
void graphics_block_call(void* block, int slot);
int graphics_block_call_int(void* block, int slot);
// The render of a scene frame: clear, 3D render, engine A over it, the sub screen
// (hal/level/scene_render.cpp); the sub screen's presentation of a scene frame
// beside a picture of the given size.
void scene_render_frame(bool trace, int frame);
void subscreen_scene_present(u32* picture, int width, int height);
// The layout proposal of a scene run.
void presentation_propose(bool stacked, bool keep_4_3);
// The game's minigame random words.
u32& mg_random_word();
u32& mg_random_word2();

// ---- Odds and ends the level boot reads ----

// The game's mode byte, game_mode (2 while the staff roll runs): src/player/player_services.h.
// The game's word (at 0x020A1040 on the console) that picks the versus star
// order (hal/level/level_words.cpp).
u32& vs_star_order_word();

// ---- The shared bring-up ----

// Makes a scene the game's current scene.
void scene_current_set(void* scene);
// Holds the world until the online session has its players (a turn budget):
// true when it boots as a session, false as a single-player world.
bool comms_startup_wait(int turns);
// The booted session's player count and this console's slot in it.
int session_player_count();
int session_local_slot();
// The players' record: the game's player count, its seats and this console's
// player index (0..15), each changed only when it differs; and a player's
// character (the object slots' reset for the player count:
// src/actors/common/object_slots.h).
void online_players_record(int players, int me);
int online_player_character(int player);
// The offsets of the save record's four parts from its start.
void save_record_part_offsets(int offsets[4]);
// The per-level counters and the scale word (4096) of a bring-up:
// level_counters_reset() of src/stage/stage_services.h.

// ---- The level change ----

// The exit's pull released and control handed back: exit_pull_release() and
// player_control_hand_back() of src/actors/common/level_exit.h.
void ResetPlayerStats();
// The fade colour word: the default fader's fade kind (0 fades toward black,
// any other value toward white).
u16& fade_colour_word();

// ---- The crossing and the interlude ----

// The crossing screenshot of the level diagnostics.
void crossing_screenshot(int frame);
// The star select's held and newly pressed pad words.
u16 starsel_pad_word();
u16 starsel_pad_pressed();
// The star select's grid: its icon count, mask, current icon, act and three
// state bytes; false without a star select.
struct StarselGrid {
    u32 icons, mask, current, act;
    u8 state[3];
    u8 pad;
};
bool starsel_grid(StarselGrid* out);

// ---- The hosted scene seats ----

// The host routine of row k of the scene-fill address table (the shared slot
// bodies of the scene classes), 0 past its 13 rows.
u32 scene_fill_rom_body(int row);
// The game's dScene_c::BeforeBehavior.
bool dScene_c_BeforeBehavior(fBase_c* scene);
// The hardware watch, the square-root self-test, the title allocation probe
// and the unmatched-body count of the scene-run probes.
void hardware_watch(const char* label);
// The title scene object, its block of state pointers and its two 1024-byte
// sprite shadow buffers: src/title/title_automation.h.
// What the title trace compares from frame to frame.
struct TitleTraceView {
    int state, request;                  // the title's top-level state and request
    int element_state, element_request;  // its element block's
    int phase, pick, verdict, armed;     // the phase, the wiped pick, the verdict and the armed word
    int pending;                         // the pending scene
    int dialog;                          // the dialog state (two bits)
    u32 requested_scene;                 // data_02092664 (0x187 until a scene is requested)
    u32 behavior_entries;                // entries of the title's behaviour thunk
};
// False without the title scene object.
bool title_trace_view(TitleTraceView* out);
// What the gate report prints of a scene beside its kill byte: the pause byte,
// the fade request, the fader in flight and the pending scene.
struct SceneGateView {
    u8 pause;
    u32 fade_request;
    void* fade_in_flight;
    u32 pending;
};
SceneGateView scene_gate_view(void* scene);
void title_alloc_probe();
u32 unmatched_body_entries();
// The HBlank interrupt statistics of a scene run's report.
void irq2_report();

// ---- The title scene, as the title automation reads and drives it ----

// The title's view, its touch elements, its choice routine and file-button
// routine: src/title/title_automation.h. One touch through the host's touch
// poll (hal/level/boot_choice.cpp):
void title_touch_supply(int x, int y);

// ---- The scene runs' host services ----

// The frame-foot census and mark of the scene-run probes.
void frame_foot_census(const char* label, int frame);
void frame_foot_mark(bool on);
// The game's phase-0x17 and phase-7 routine calls and its phase-6 frames.
void scene_loop_phase_counts(u32* phase17, u32* phase7, int* phase6);
// The wall clock in 100-nanosecond units since 1970.
u64 wall_clock_100ns();
// The hidden run of the front end's hand-off, and its end.
bool scene_run_hidden();
void scene_run_hidden_clear();
// The dual-screen layout (non-zero: stacked), the height of one console screen
// in it and the client size it gives a picture of height p.
int screen_height_in_layout();
void layout_client_size(int layout, int p, int h, int* w_out, int* h_out);
// The scene-frame milestone, the debug menu.
void scene_frame_milestone(int frame);
void debug_menu_open();
bool debug_menu_is_open();
// The scene step's small calls: the reloaded settings' volume, the
// clipper probe and the per-frame scene probes.
void scene_settings_volume_apply();
void clipper_probe(int frame, const char* label);
void scene_frame_probes(int frame);
// The probes a scene frame runs besides the title's: the two minigame results
// probes, the attract probe and the doodle probe, each labelled with the frame
// half ("tick" after the game's tick, "rend" after the render).
void mg_results_probe(int frame);
void mg_results_watch(int frame);
void attract_probe(int frame, const char* label);
void doodle_probe(int frame, const char* label);

// ---- Versus players the entrance table does not cover ----

// (A player actor's player number and its palette row move: src/player/
// player_entries.h.)
// Whether a session slot is live; the seat of a new player in its slot
// (health, the slot's pointer, the per-slot state). The Player is spawned as
// the entrance loader spawns it (Actor::Spawn), and an empty slot's pointer is
// cleared in the player table.
bool session_slot_live(int slot);
void player_slot_seat(int slot, void* player, int health);

// ---- The end-of-run report's host words ----

// The rows of the hardware write watch (-1 when no watch was armed).
struct WatchRow {
    u32 eip, hits;
    int first_frame, last_frame;
    u32 first_value, last_value;
};
int hardware_watch_rows(WatchRow* rows, int capacity);
// The host words of a counting seat's scene (2 the debug level select, 8 the
// game over): its table, the tables it derives from, and word 0 of the object
// after its D2 destructor ran.
struct SceneHostWords {
    void* table;
    void* actor_derived;
    void* dbase;
    void* scene;
    void* object_after_d2;
};
void scene_host_words(int scene, SceneHostWords* out);

// ---- The scene step's touch trace ----

// What VORNAX_SCENE_TOUCH_TRACE prints besides the pen: the touch block's
// index and first slot, the touch tracker, the title's words and its
// animation object.
struct SceneTouchTrace {
    int index;
    u32 slot0[4];
    u32 tracker_now, tracker_prev;
    int released;
    int f10, f14, f20;
    int state, st0c, anim, c1da0;
    bool anim_object;
    int anim_c;
    u32 anim_f, anim_n;
};
void scene_touch_trace_words(SceneTouchTrace* out);
