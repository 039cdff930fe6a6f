// Stand-ins for the services the frame loop, the list passes and the frame pump
// call, until their own areas build them: nothing is booted, nothing is drawn,
// no session runs, and every probe is off. Game words are host statics.
#include "host/frame/frame_loop_services.h"

#include "host/settings/env_switch.h"

// Gives every function the frame loop calls here a weak, harmless definition, so the program links
// and a strong definition of the same name elsewhere takes over without an edit here. Steps do
// nothing, and queries mostly answer null, zero or false. A few functions do hold state: the
// phase, key words, camera angle and current picture live in the statics below, and their
// accessors hand out references, a pointer or the stored value, so what one caller writes a later
// one reads. Functions that share a static should be replaced together, or a writer and its reader
// would use different storage.
#define WEAK __attribute__((weak))

namespace {
u32 g_process_phase;
// Sixteen entries each, matching the mask of 15 in the accessors; changing the size means changing
// the mask.
u16 g_keys_current[16], g_keys_pressed[16], g_keys_pressed_copy[16];
// The accessor returns the bare array and the index is a separate word that nothing here wraps, so
// the code that writes it must keep positions within 0 to 31.
u16 g_key_history[32];
u32 g_key_history_index;
u16 g_key_history_latest;
u16 g_camera_angle;
void* g_current_picture;
}  // namespace

// Game framework.
WEAK ProcessList* process_list_cleanup() { return nullptr; }
WEAK ProcessList* process_list_pending() { return nullptr; }
WEAK ProcessList* process_list_behaviour() { return nullptr; }
WEAK ProcessTree* process_scene_tree() { return nullptr; }
// Answers 1 without touching its argument, so the null lists returned above can be passed straight
// in.
WEAK int cshim_ProcessList_ForEach(ProcessList*) { return 1; }
WEAK int cshim_ProcessTree_ForEach(ProcessTree*) { return 1; }
WEAK u32& process_phase() { return g_process_phase; }
WEAK u32 watchdog_word_40() { return 0; }
WEAK s32 data_0208ee44() { return 0; }
WEAK u32 data_0209ee90_word_108() { return 0; }
WEAK void gx_reset_arm() {}
WEAK void func_02023498() {}
// The mask keeps the subscript inside the array for any slot: 3 stays 3, 17 becomes 1 and -1
// becomes 15. The result is a reference, so assigning to it changes the stored word.
WEAK u16& game_keys_current(int slot) { return g_keys_current[slot & 15]; }
WEAK u16& game_keys_pressed(int slot) { return g_keys_pressed[slot & 15]; }
WEAK u16& game_keys_pressed_copy(int slot) { return g_keys_pressed_copy[slot & 15]; }
WEAK u16* game_key_history() { return g_key_history; }
WEAK u32& game_key_history_index() { return g_key_history_index; }
WEAK u16& game_key_history_latest() { return g_key_history_latest; }
WEAK void game_pad_record_store(int, u16, u16) {}
WEAK u16 game_pad_keys(int) { return 0; }
WEAK u16 game_raw_keys(int) { return 0; }
WEAK u8 soft_reset_latch() { return 0; }
WEAK void CheckSoftResetLatch() {}
WEAK void game_frame_clock_step() {}
// Neither pointer is written, so a caller that gets 0 still holds whatever its two variables had
// before.
WEAK int ReadMasterBrightness(int*, int*) { return 0; }
WEAK void color_fade_start(int, int, int) {}
WEAK void g3_swap_buffers_if_pending() {}
// On false the output pointer is left untouched; the height behind it means nothing unless the
// answer is true.
WEAK bool kcl_query_ground_below(void*, s32, s32, s32, s32, s32*) { return false; }
WEAK bool kcl_query_line(void*, const s32*, const s32*, s32*) { return false; }

// Player, camera and Stage.
WEAK bool player_frame_view(void*, PlayerFrameView*) { return false; }
WEAK void player_speeds_set(void*, s32, s32) {}
WEAK void player_forward_speed_set(void*, s32) {}
WEAK void player_vertical_speed_set(void*, s32) {}
WEAK void player_airborne_clear(void*) {}
WEAK void player_collision_checker_update(void*) {}
WEAK void player_path_byte_set(void*, u8) {}
WEAK int player_scale_shift(void*) { return 0; }
WEAK void player_analog_step(void*) {}
WEAK void player_force_analog(void*) {}
WEAK void player_host_hooks(int) {}
WEAK void* game_stage() { return nullptr; }
WEAK u32 stage_behavior_run_count(void*) { return 0; }
WEAK void hostcam_follow_seed(void*) {}
WEAK void hostcam_target_step(void*) {}
WEAK void hostcam_render_hook_install(void*) {}
WEAK u16 hostcam_yaw() { return 0; }
// Stores the angle that game_camera_angle returns, while hostcam_yaw stays 0 whatever is set here.
WEAK void game_camera_angle_set(u16 angle) { g_camera_angle = angle; }
WEAK u16 game_camera_angle() { return g_camera_angle; }
WEAK void cshim_Camera_Behavior(void*) {}
WEAK bool cutscene_running() { return false; }

// 3D engine.
WEAK void gx_frame_begin() {}
WEAK void gx_default_light(int, float, float, float, int) {}
WEAK void gx_enable(int) {}
WEAK void gx_frame_end() {}
WEAK int smoothmotion_active() { return 0; }
WEAK SmoothFitState smoothmotion_fit_state() { return SmoothFitState{false, false}; }
WEAK int smoothmotion_blend_fits(u64) { return 0; }
WEAK void smoothmotion_draw_blend(double) {}
// Writes 0 through the pointer when there is one, so the caller does not count a frame as
// presented from a stale value.
WEAK void smoothmotion_present_end(int* presented, u64) {
    if (presented) *presented = 0;
}
WEAK int smoothmotion_end_presented() { return 0; }

// Window, input and presentation.
WEAK void window_dispatch_events() {}
// Answers true, unlike the false of most queries here, so code that waits for focus is not held
// back.
WEAK bool input_window_has_focus() { return true; }
WEAK void host_keys_mark_held() {}
WEAK void touch_camera_buttons() {}
WEAK void picture_hand_off() {}
// The clock stands still: a stage timed as end minus start gives 0.0. frame_stats.cpp holds weak
// definitions of the same timing functions, so the answers in both places must stay equal.
WEAK double stage_time_ms() { return 0.0; }
WEAK void stage_time_record(int, double) {}
WEAK void frame_stats_rates() {}
WEAK void frame_stats_cpu() {}
WEAK void frame_stats_gpu() {}
WEAK void perf_log_sample(int) {}
// Swaps the picture and returns the one it replaces, so a caller can put it back later. From the
// start, setting A returns null, setting B returns A, and setting A again returns B. The pointer
// is only stored, never read through or freed.
WEAK void* picture_alternate_set(void* picture) {
    void* previous = g_current_picture;
    g_current_picture = picture;
    return previous;
}

// Hotkeys, host input, probes, the world render, level changes.
WEAK void hotkeys_step(FramePass&) {}
WEAK void host_input_step(FramePass&) {}
WEAK void key_words_build(FramePass&) {}
WEAK void census_and_reseat(FramePass&, const char*) {}
WEAK void selftest_savestate_steps(FramePass&) {}
WEAK void frame_probes(FramePass&) {}
WEAK void course_probes(FramePass&) {}
WEAK void versus_door_probes(FramePass&) {}
WEAK void message_probes(FramePass&) {}
WEAK void trace_probes(FramePass&) {}
WEAK void pause_watch(FramePass&) {}
WEAK void deceleration_probe(FramePass&) {}
WEAK void selftest_player_lines(FramePass&) {}
WEAK void surface_trace_lines(FramePass&) {}
WEAK void frame_tail_probes(FramePass&) {}
WEAK void selftest_end(FramePass&) {}
WEAK void world_render_step(FramePass&) {}
WEAK long scene_frame_budget() { return 0; }
WEAK int relaunch_self(int, int) { return 0; }
WEAK unsigned long relaunch_last_error() { return 0; }
WEAK int quit_to_title(int) { return 0; }
// Sets the scene to -1 as well as answering 0, so a caller that looks only at the scene does not
// take 0 for a chosen one.
WEAK int debug_row_fade_pending(int* scene) {
    if (scene) *scene = -1;
    return 0;
}
WEAK void debug_row_fade_done() {}
WEAK int level_change_pending() { return 0; }
WEAK int level_exit_fade() { return 0; }
// Uses -1 because 0 could be read as a level number.
WEAK int level_current() { return -1; }
WEAK u32 game_heap_free() { return 0; }
WEAK void intro_flag_watch() {}
WEAK int path_binding_guard(void*) { return 0; }

// Scene runs.
WEAK void* scene_picture() { return nullptr; }
WEAK void scene_step(int, int) {}
WEAK int scene_window_messages(void*, int) { return 0; }
WEAK int scene_present(void*, int, void*) { return 0; }
WEAK bool host_menu_flag() { return false; }

// Online play, snapshots and rollback.
WEAK bool comms_fanout_enabled() { return false; }
// Describes one player alone: not linked, a player count of 1 rather than 0, and no round
// completed. Each pointer is tested by itself, so a caller may pass null for the values it does
// not need.
WEAK void comms_link_state(int* linked, int* players, u64* completed_round) {
    if (linked) *linked = 0;
    if (players) *players = 1;
    if (completed_round) *completed_round = 0;
}
WEAK void owner_sync_enter() {}
WEAK void owner_sync_leave() {}
WEAK void fanout_capture() {}
WEAK void fanout_key_read() {}
WEAK void owner_input_step() {}
WEAK void adventure_follow_update() {}
WEAK void voice_frame_step() {}
WEAK void comms_frame_step(int) {}
WEAK void comms_level_checkpoint(const char*) {}
WEAK int rollback_is_replaying() { return 0; }
WEAK int rollback_replay_show() { return 0; }
WEAK int rollback_split_tick() { return 0; }
// Hands back the frame number it was given, so 120 in gives 120 out. A constant 0 like its
// neighbours would change the caller's frame count.
WEAK int rollback_frame(int frame, long) { return frame; }
WEAK void rollback_frame_open() {}
WEAK void rollback_stage_add(int, double) {}
WEAK void rollback_sound_ms(double) {}

// Scenes, HUD and versus mode.
WEAK bool debug_menu_load_row_take() { return false; }
WEAK void vs_frame_step() {}
WEAK void vs_countdown(int) {}
WEAK int vs_match_end(int) { return 0; }

// Sound.
WEAK void audio_set_master_volume(int) {}
WEAK void snd_frame_drain() {}

// Mods and the editor channel.
WEAK void editor_channel_pump() {}

// Diagnostics.
WEAK void perf_stage_mark(int) {}
WEAK void perf_frame_mark(int, int) {}
WEAK void perf_mark(const char*) {}
WEAK void frame_census() {}
WEAK void k1_frame(int) {}
// The switch is looked up on the first call and the answer kept in a static for the rest of the
// run, so turning it on or off later has no effect.
WEAK bool k1_split_enabled() {
    static const bool on = switch_present("VORNAX_K1_SPLIT");
    return on;
}
WEAK void trigger_probes() {}
WEAK void trace_lists(const char*, ProcessList*) {}
WEAK void debug_spawn_watch() {}
WEAK void pound_probe() {}
WEAK void pound_watch() {}
WEAK void vt_audit() {}
WEAK void fault_context_frame(int) {}
// Both counts are cleared, each only if its pointer is given, so a report never prints
// uninitialised numbers.
WEAK void clipper_widen_counts(unsigned long* calls, unsigned long* declined) {
    if (calls) *calls = 0;
    if (declined) *declined = 0;
}
