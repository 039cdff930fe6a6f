// What the frame loop, the process-list pass and the frame pump call of the
// rest of the host and of the game, by the names those services go by. Each
// lives with its own area; until it is built, a stand-in in seams/, in the file
// named for that service (seams/README.md lists them), does nothing (or says
// "none").
#pragma once

#include "hal/boot/boot_os.h"
#include "hal/boot/boot_services.h"
#include "hal/online/download_play_step.h"
#include "hal/boot/cartridge_main.h"
#include "hal/sdat/sound.h"
#include "host/frame/pacer.h"
#include "render/gx/gx.h"
#include "render/twod/twod_services.h"
#include "hosting/types.h"
#include "src/camera/camera_services.h"
#include "src/collision/collision_services.h"
#include "src/fader/fader_services.h"
#include "src/player/player_host_views.h"
#include "src/stage/stage_services.h"

struct FramePass;

// ---- Game framework (process lists, frame words, keys, soft reset) ----

struct ProcessList;
struct ProcessTree;
// The game's cleanup, create (pending) and behaviour lists and its scene tree.
ProcessList* process_list_cleanup();
ProcessList* process_list_pending();
ProcessList* process_list_behaviour();
ProcessTree* process_scene_tree();
// The walkers: the callback on each owner, the next node taken before the call;
// a list or tree without a callback is not walked. Both return 1.
int process_list_walk(ProcessList* list);
int process_tree_walk(ProcessTree* tree);
// The process manager's phase word: 0 idle, 1 scene tree, 2 pending,
// 3 behaviour, 4 cleanup, 5 render.
u32& process_phase();

// Besides these the loop uses the cartridge frame state (hal/boot/cartridge_main.h:
// the frame-phase word data_0209d50c, the host frame count, the cross-check and
// the loop census), the vertical-blank count data_0209d514 (hal/boot/boot_os.h), the
// transport, session step and download-play guard word (hal/boot/boot_services.h)
// and the download-play step (hal/online/download_play_step.h).

// The word at watchdog + 0x40 that the first input phase reports.
u32 watchdog_word_40();
// The word the "[det2]" frame-loop line prints beside the divider.
u32 data_0209ee90_word_108();

// The game's key read (phase 0x17).
void func_02023498();
// The per-player key words: current keys, newly pressed keys and the second
// copy of the newly pressed keys.
// (game_keys_current and game_keys_pressed: render/twod/twod_services.h.)
u16& game_keys_pressed_copy(int slot);
// The local key history: 32 entries (index wrapping with 0x1F) and the latest.
u16* game_key_history();
u32& game_key_history_index();
u16& game_key_history_latest();
// Stores the key word and its newly pressed keys in a player's pad record.
void game_pad_record_store(int slot, u16 keys, u16 pressed);
// Slot 0's (or another slot's) pad keys and raw key word, as the play log prints them.
u16 game_pad_keys(int slot);
u16 game_raw_keys(int slot);
// The game's sleep at the frame foot until the vertical blank wakes it.
namespace ProcessManager {
void WaitForNextFrame();
}
// The soft-reset latch byte and the game's once-a-frame latch check.
u8 soft_reset_latch();
void CheckSoftResetLatch();
// Adds one to the game's frame clock word (nothing under VORNAX_NO_FRAME_CLOCK).
void game_frame_clock_step();
// Issues the game's pending buffer swap.
void g3_swap_buffers_if_pending();

// ---- Player, camera and Stage ----

// What the play-log lines and the safety net read and write of the player:
// src/player/player_host_views.h.
// The game's controller update (src/stage): each player's keys and touch into
// its controller record.
void UpdatePlayerControls();
// The Player-side hooks of the game phase: the versus start's character
// assignment (frame 90) and the co-op adventure's presence marks.
void player_host_hooks(int frame);
void adventure_presence_mark();
// The host camera modes and the game camera.
void hostcam_follow_seed(void* camera);
void hostcam_target_step(void* player);
u16 hostcam_yaw();
struct Camera;
// The camera process's own behaviour (its slot 6 body).
s32 Camera_Behavior(Camera* camera);
bool cutscene_running();

// The 3D engine's frame entries are declared in render/gx/gx.h.
SmoothFitState smoothmotion_fit_state();
int smoothmotion_blend_fits(u64 deadline);
void smoothmotion_draw_blend(double alpha);
void smoothmotion_present_end(int* presented, u64 deadline);
int smoothmotion_end_presented();

// ---- Window, input and presentation ----

// Dispatches the window layer's waiting events (a closed window posts the quit
// message, host/frame/quit_message.h).
void window_dispatch_events();
// input_window_has_focus: render/twod/twod_services.h.
// Marks all 256 virtual keys as held since before (no presses from keys held
// while the window was in the background).
void host_keys_mark_held();
// The picture hand-off and the frame statistics.
void picture_hand_off();
double stage_time_ms();
void stage_time_record(int slot, double start_ms);
void frame_stats_rates();
void frame_stats_cpu();
void frame_stats_gpu();
void perf_log_sample(int scene_run);
// Makes a picture the current one; returns the previous current picture.
void* picture_alternate_set(void* picture);

// ---- Hotkeys, host input, probes and the world render (this subsystem) ----

void hotkeys_step(FramePass& pass);
// Mouse, walk keys, pad, run-button capture, menus' input, mouse capture, the
// host camera mode and its keys.
void host_input_step(FramePass& pass);
// Builds pass.key_word and pass.host_key_word and publishes the host key word.
void key_words_build(FramePass& pass);
// After a restore: the census and the re-seat of the references.
void census_and_reseat(FramePass& pass, const char* label);
// 0, or the exit code of a failed scripted savestate check.
int selftest_savestate_steps(FramePass& pass);
void frame_probes(FramePass& pass);
void course_probes(FramePass& pass);
void versus_door_probes(FramePass& pass);
void message_probes(FramePass& pass);
void trace_probes(FramePass& pass);
void pause_watch(FramePass& pass);
void deceleration_probe(FramePass& pass);
void selftest_player_lines(FramePass& pass);
void surface_trace_lines(FramePass& pass);
void frame_tail_probes(FramePass& pass);
// Ends the process (the self-test's summary and exit code 0).
[[noreturn]] void selftest_end(FramePass& pass);
void world_render_step(FramePass& pass);
// A replayed frame's game-state steps of the world render (the replayed
// actors' render, the level's particles, animations, collisions and cap
// icons, the scene tree), run by the tick where a live frame's whole
// process-manager frame runs them.
void world_replay_state_steps(FramePass& pass);
// The scene harness's frame budget (0: none).
long scene_frame_budget();
// Relaunches the program at its front end; 1 when it started.
int relaunch_self(int scene, int level);
unsigned long relaunch_last_error();
// Return to the title: 1 once the process is ending (the quit message is posted).
int quit_to_title(int frame);
// Level and scene changes.
int debug_row_fade_pending(int* scene);
void debug_row_fade_done();
int level_change_pending();
int level_exit_fade();
int level_current();
u32 game_heap_free();
void intro_flag_watch();
int path_binding_guard(void* player);

// ---- Scene runs ----

void scene_step(int frame, int full);
// Pumps the scene window's messages for the frame; non-zero ends the scene run.
int scene_window_messages(void* window, int frame);
int scene_present(void* window, int stacked, void* picture);
// VORNAX_MENU at start-up, toggled by the pause menu.
bool host_menu_hold();

// ---- Online play, snapshots and rollback ----

bool comms_fanout_enabled();
// The session's link flag, player count and completed round.
void comms_link_state(int* linked, int* players, u64* completed_round);
// Under owner sync the session's role words are set aside around the game's
// multiplayer step (false when owner sync is off) and put back after it.
bool owner_sync_seat_save();
void owner_sync_seat_restore();
// The fan-out's head-of-step check (step 0x16) and its end of step 0x17.
void fanout_head_check();
void fanout_tail();
// The owner input step of the input mapping.
void owner_input_step();
// State sync's frame (with the state-hash line), then adventure follow.
void sync_frame();
void adventure_follow_update();
void voice_frame_step();
void comms_frame_step(int frame);
void comms_level_checkpoint(const char* label);
// The rollback ring's calls are declared in hal/rollback/rollback.h.

// ---- Scenes, HUD and versus mode ----

// The debug menu's load row restored a savestate since the last pass; reading clears it.
bool debug_menu_load_row_take();
void vs_frame_step();
// Non-zero asks the process to quit.
int vs_match_end(int frame);

// ---- Sound ----

void audio_set_master_volume(int percent);
// The sound's once-a-frame drain is declared in hal/sdat/sound.h.

// ---- Mods and the editor channel ----

void editor_channel_pump();

// ---- Diagnostics ----

void perf_stage_mark(int stage);
void perf_frame_mark(int level, int frame);
void perf_mark(const char* label);
// Rolls the passes made outside a counted frame into the teardown totals.
void k1_teardown_roll();
// The host frame pass over the process lists (level 1 for level frames).
void k1_host_pass(int level);
bool k1_split_enabled();
void trigger_probes();
void list_trace(const char* name, ProcessList* list);
void debug_spawn_watch();
void pound_probe();
void pound_watch();
void vt_audit();
// The cross-checked frame as the fault context of crash reports.
void fault_context_frame(int frame);
// The clipper widening's call count and the scene frames it declined.
void clipper_widen_counts(unsigned long* calls, unsigned long* declined);
