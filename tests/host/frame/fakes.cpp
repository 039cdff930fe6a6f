#include "fakes.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hal/boot/boot_os.h"
#include "hal/online/comms_seam.h"
#include "hal/online/rollback_transport.h"
#include "hal/rollback/rollback.h"
#include "hal/rollback/rollback_internal.h"
#include "hal/threads/boot2_thread.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/frame_pump.h"
#include "host/frame/present/picture_hand_off.h"
#include "host/frame/quit_message.h"
#include "host/settings/settings.h"
#include "platform/env.h"
#include "platform/keycodes.h"
#include "platform/spawn.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "render/window/window.h"
#include "src/framework/process_list.h"
#include "src/game_services.h"
#include "tests/hal/rollback/rollback_link.h"
#include "tests/support/card_mount.h"
#include "tests/support/fresh_process.h"
#include "tests/support/world_cart_environment.h"
#include "tests/support/x_server.h"
#include "test_wraps.h"

EventLog* g_log = nullptr;
Script g_script;

namespace {

void log(Event e, s32 value = 0) {
    if (g_log) g_log->add(e, value);
}

int g_renders = 0;
int g_pumps = 0;

// The game's lists by the number the log gives them (1 cleanup, 2 pending, 3
// behaviour; 0 another).
int list_id(ProcessList* list) {
    return list == ProcessManager::CleanupList()    ? 1
           : list == ProcessManager::CreateList()   ? 2
           : list == ProcessManager::BehaviorList() ? 3
                                                    : 0;
}

}  // namespace

namespace {
// A cartridge without the sub screen's files where the program looks for its
// game, mounted before the program's first case, so that every case finds it
// whatever ran before: the world render's panels keep their plain colours and
// the sound drain starts the sound from it.
[[maybe_unused]] ::testing::Environment* const g_loop_cartridge = world_cart_before_the_cases();
}  // namespace

bool child_console_ready() { return io_init(); }

void install_pump(PaceClock& clock) {
    process_pacer_replace(&clock, nullptr);
    thread_set_frame_pump([](u32) { return frame_idle_turn(); });
}

// ---- The player's keyboard ----

namespace {

// The keys the settings bind to the console's buttons, and C, which is L in
// the console camera mode (the default).
struct BoundKey {
    u16 bit;
    int binding;
    int vk = 0;  // a key of its own, not a binding
};
constexpr BoundKey kBoundKeys[] = {
    {0x001, kKeyAttack}, {0x002, kKeyJump}, {0x004, kKeySelect}, {0x008, kKeyStart},  {0x010, kKeyRight},
    {0x020, kKeyLeft},   {0x040, kKeyUp},   {0x080, kKeyDown},   {0x100, kKeyCrouch}, {0x200, 0, 0x43},
};

u16 g_keys_down = 0;
void* g_window = nullptr;
bool g_focus_lost_on_the_way = false;

void key_event(const BoundKey& key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    const int vk = key.vk ? key.vk : settings_key_binding(key.binding);
    e.key.keysym.scancode = static_cast<SDL_Scancode>(keycode_vk_to_scancode(vk));
    SDL_PushEvent(&e);
}

// Before the n-th pump of the program's messages the player holds the
// script's n-th key word: the keys that change go down or up as the
// system's events; around the script's focus pump the focus leaves the game's
// window and comes back; at its closing pump the window is closed.
void keyboard_turn() {
    const int n = g_pumps++;
    const u16 want = n < 8 ? g_script.key_words[n] : 0;
    for (const BoundKey& k : kBoundKeys)
        if ((want ^ g_keys_down) & k.bit) key_event(k, (want & k.bit) != 0);
    g_keys_down = want;
    if (g_script.focus_away_at_pump != 0 && (n + 1 == g_script.focus_away_at_pump || n == g_script.focus_away_at_pump))
        if (!x_window_focus_from_outside(g_window, n == g_script.focus_away_at_pump)) g_focus_lost_on_the_way = true;
    if (g_script.close_at_pump != 0 && n + 1 == g_script.close_at_pump) {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
}

}  // namespace

bool keyboard_attach() {
    if (!env_get("SDL_VIDEODRIVER")) env_set("SDL_VIDEODRIVER", "dummy");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool game_window_open() {
    void* surface = nullptr;
    unsigned long error = 0;
    g_window = window_create(0, &surface, "the frame loop", &error);
    return g_window && x_window_focus_from_outside(g_window, true);
}

bool focus_moves_arrived() { return !g_focus_lost_on_the_way; }

// ---- The steps of a pass ----

// The transport a script asks for: a table that links nothing and answers solo.
const CommsTransport& script_transport() {
    static const CommsTransport table = {
        "script (tests)", [](unsigned) {}, [] {}, [] {}, [] {}, [] { return 0; }, [] { return 0; }, [] { return 1; },
        [](const u8*, u16* out) {
            if (out) *out = 0;
            return 0;
        },
        [](int) -> const u8* { return nullptr; }, [] {}, [] {}, nullptr, nullptr, 2};
    return table;
}
void script_install_transport() { comms_install_transport(g_script.transport ? &script_transport() : nullptr); }

// The relaunch's spawn of a fresh copy answers as the script says (a failed
// one with the system's error 5); the relaunch itself is the program's own.
void script_install_spawn() {
    spawn_hook_for_test([](const char*, char* const*, unsigned long* error) {
        log(kEvRelaunch);
        if (error) *error = g_script.relaunch_result ? 0 : 5;
        return g_script.relaunch_result != 0;
    });
}

// ---- A rollback session ----

namespace {

// The installed transport as the parent and a second end as the child, linked
// in rollback on loopback in this process. The child sends each round's block
// in time; the parent's round is served within the frame, where the game's own
// exchange serves it.
constexpr u8 kRoundRecord[kCommsRecordBytes] = {};
struct LoopSession : RollbackLink {
    void child_round() {
        const u32 r = rollback_current_round();
        if (!rollback_is_replaying())
            for (int i = 0; i < 400 && child->round <= r; ++i) {
                child->exchange_round(kRoundRecord, nullptr);
                if (child->round <= r) settle(1);
            }
        settle(2);
    }
};
LoopSession* g_session = nullptr;

}  // namespace

bool rollback_session_start(int salt) {
    rollback_switches_reread();
    static LoopSession session;
    Checks checks;
    if (!session.link(checks, salt)) return false;
    g_session = &session;
    return checks.failures().empty();
}

PresentedPicture g_presented{};

// ---- Noted on their way to their own bodies ----

// The loop's calls of these reach the game's and the host's own bodies: the
// linker routes them here first (tests/CMakeLists.txt), so that the log shows
// where in the pass each ran.
#define NOTED(mangled, event, value)      \
    void __real_##mangled();              \
    void __wrap_##mangled() {             \
        log(event, value);                \
        __real_##mangled();               \
    }
extern "C" {
NOTED(_Z11pound_probev, kEvPoundProbe, 0)
NOTED(_Z11pound_watchv, kEvPoundWatch, 0)
NOTED(_Z8vt_auditv, kEvVtAudit, 0)
NOTED(_Z11fanout_tailv, kEvKeyRead, static_cast<s32>(data_0209d50c()))
NOTED(_Z16owner_input_stepv, kEvOwnerInput, 0)
NOTED(_Z19host_keys_mark_heldv, kEvMarkHeld, 0)
NOTED(_Z21game_frame_clock_stepv, kEvClockStep, 0)
NOTED(_Z19editor_channel_pumpv, kEvEditor, 0)
NOTED(_Z13func_02023498v, kEvKeyRead, static_cast<s32>(data_0209d50c()))
NOTED(_Z12gx_reset_armv, kEvGxResetArm, static_cast<s32>(data_0209d50c()))
NOTED(_Z10sync_framev, kEvSyncFrame, 0)
NOTED(_Z17debug_spawn_watchv, kEvSpawnWatch, 0)
NOTED(_Z15snd_frame_drainv, kEvSound, static_cast<s32>(data_0209d50c()))
// The lists' and the tree's walks and the lists' trace are the game's and the
// host's own, over the game's lists and tree.
int REAL_process_list_walk(ProcessList* list);
int WRAP_process_list_walk(ProcessList* list) {
    log(kEvListWalk, list_id(list) * 16 + static_cast<s32>(process_phase()));
    return REAL_process_list_walk(list);
}
int REAL_process_tree_walk(ProcessTree* tree);
int WRAP_process_tree_walk(ProcessTree* tree) {
    log(kEvTreeWalk, static_cast<s32>(process_phase()));
    return REAL_process_tree_walk(tree);
}
void REAL_list_trace(const char* name, ProcessList* list);
void WRAP_list_trace(const char* name, ProcessList* list) {
    log(kEvTraceLists, list_id(list));
    REAL_list_trace(name, list);
}
// The whole-frame tick is the host's own pass around the game's frame step.
void REAL_k1_host_pass(int level);
void WRAP_k1_host_pass(int level) {
    log(kEvK1Frame, level);
    REAL_k1_host_pass(level);
}
// The world render is the host's own; a script's quit message arrives, or the
// game halts, during the render of its pass.
void REAL_world_render_step(FramePass& pass);
void WRAP_world_render_step(FramePass& pass) {
    ++g_renders;
    log(kEvRender, static_cast<s32>(pass.state.frame));
    REAL_world_render_step(pass);
    if (g_renders == g_script.quit_at_render) post_quit_message();
    if (g_renders == g_script.halt_at_render) fatal_halt();
}
s32 REAL_Camera_Behavior(void* camera);
s32 WRAP_Camera_Behavior(void* camera) {
    log(kEvCameraBehavior);
    return REAL_Camera_Behavior(camera);
}
void REAL_hotkeys_step(FramePass& pass);
void WRAP_hotkeys_step(FramePass& pass) {
    log(kEvHotkeys);
    REAL_hotkeys_step(pass);
}
void REAL_host_input_step(FramePass& pass);
void WRAP_host_input_step(FramePass& pass) {
    log(kEvHostInput);
    REAL_host_input_step(pass);
}
void REAL_game_pad_record_store(int slot, u16 keys, u16 pressed);
void WRAP_game_pad_record_store(int slot, u16 keys, u16 pressed) {
    log(kEvPadStore, (s32{keys} << 16) | pressed);
    REAL_game_pad_record_store(slot, keys, pressed);
}
// No star-save dialog is open: the dialog's key step answers so itself.
bool REAL_clear_dialog_state(ClearDialogState* state);
bool WRAP_clear_dialog_state(ClearDialogState* state) {
    log(kEvClearKeys);
    return REAL_clear_dialog_state(state);
}
void REAL_perf_mark(const char* label);
void WRAP_perf_mark(const char* label) {
    if (std::strcmp(label, "inside the frame pump (an idle turn)") == 0)
        log(kEvIdleTurn, static_cast<s32>(data_0209d50c()));
    if (std::strcmp(label, "the frame foot, before the ROM's sleep") == 0) log(kEvRomSleep);
    if (std::strcmp(label, "the frame foot") == 0) log(kEvFrameFoot);
    REAL_perf_mark(label);
}
// The ring's marks and step are its own; a session's rounds go with them.
void REAL_rollback_mark_frame_start();
void WRAP_rollback_mark_frame_start() {
    if (g_session) g_session->child_round();
    REAL_rollback_mark_frame_start();
    log(kEvReplayMark, rollback_is_replaying());
}
int REAL_rollback_frame(int frame, long frame_limit);
int WRAP_rollback_frame(int frame, long frame_limit) {
    log(kEvRollback, frame);
    if (g_session) g_session->t->exchange_round(kRoundRecord, nullptr);
    return REAL_rollback_frame(frame, frame_limit);
}
void REAL_rollback_add_replay_stage(int stage, double ms);
void WRAP_rollback_add_replay_stage(int stage, double ms) {
    log(kEvReplayStage, stage);
    REAL_rollback_add_replay_stage(stage, ms);
}
// The crossing frame's scene steps, window messages and presents are the
// level path's own; the hand-off notes the picture it presents.
void REAL_scene_step(int frame, int full);
void WRAP_scene_step(int frame, int full) {
    log(kEvSceneStep, frame * 2 + full);
    REAL_scene_step(frame, full);
}
int REAL_scene_window_messages(void* window, int frame);
int WRAP_scene_window_messages(void* window, int frame) {
    log(kEvSceneMessages);
    return REAL_scene_window_messages(window, frame);
}
int REAL_scene_present(void* window, int stacked, void* picture);
int WRAP_scene_present(void* window, int stacked, void* picture) {
    log(kEvScenePresent);
    return REAL_scene_present(window, stacked, picture);
}
void REAL_picture_hand_off();
void WRAP_picture_hand_off() {
    const AlternatePicture* current = picture_alternate();
    g_presented = {current ? current->pixels : nullptr, current ? current->width : 0};
    REAL_picture_hand_off();
}
// The self-test's end is its own (its report, its picture and the exit).
void REAL_selftest_end(FramePass& pass);
void WRAP_selftest_end(FramePass& pass) {
    log(kEvSelftestEnd);
    REAL_selftest_end(pass);
}
// The console key word is the host's own, built from the keys the player
// holds; the program's message pump takes the keyboard's events.
void REAL_key_words_build(FramePass& pass);
void WRAP_key_words_build(FramePass& pass) {
    REAL_key_words_build(pass);
    log(kEvKeyWords, pass.key_word);
}
void REAL_window_dispatch_events();
void WRAP_window_dispatch_events() {
    log(kEvPump, static_cast<s32>(halt_state().key_state << 16 | halt_state().previous_keys));
    if (SDL_WasInit(SDL_INIT_VIDEO)) keyboard_turn();
    REAL_window_dispatch_events();
}
void REAL_frame_probes(FramePass& pass);
void WRAP_frame_probes(FramePass& pass) {
    log(kEvFrameProbes);
    REAL_frame_probes(pass);
}
}
#undef NOTED
