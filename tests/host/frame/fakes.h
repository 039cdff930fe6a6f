// What the frame loop's, the list passes' and the pump's cases see and give:
// the loop's calls are noted on their way to their own bodies (an event and a
// value in the log when one is attached), and the world around the program
// plays the script's part: the player's keyboard and window focus, the
// system's quit message, a session's transport and rounds. Without a log or a
// script nothing is noted and nothing is pressed.
#pragma once

#include "hosting/types.h"
#include "host/frame/pacer.h"

enum Event : u8 {
    kEvNone,
    kEvHotkeys,
    kEvHostInput,
    kEvKeyWords,
    kEvGxResetArm,     // value: the frame-phase word
    kEvKeyRead,        // value: the frame-phase word
    kEvOwnerInput,
    kEvFrameProbes,
    kEvK1Frame,        // value: the whole-frame flag
    kEvListWalk,       // value: list id (1 cleanup, 2 pending, 3 behaviour) * 16 + phase word
    kEvTreeWalk,       // value: the phase word
    kEvClockStep,
    kEvRender,         // value: the frame counter
    kEvSound,          // value: the frame-phase word
    kEvEditor,
    kEvRollback,       // value: the frame counter passed
    kEvRomSleep,       // the mark before the frame foot's sleep in the game's wait
    kEvIdleTurn,       // an idle turn of the pump (its census mark); value: the frame-phase word
    kEvFrameFoot,      // the "the frame foot" mark
    kEvSelftestEnd,
    kEvSpawnWatch,
    kEvPoundProbe,
    kEvPoundWatch,
    kEvVtAudit,
    kEvTraceLists,     // value: list id
    kEvRelaunch,
    kEvMarkHeld,
    kEvCameraBehavior,
    kEvPadStore,       // value: keys << 16 | pressed
    kEvSceneStep,      // value: frame * 2 + full
    kEvScenePresent,
    kEvSceneMessages,
    kEvClearKeys,      // the star-save dialog's key step asked for the dialog
    kEvSyncFrame,      // state sync's frame step
    kEvReplayStage,    // a replayed frame's stage time; value: the stage
    kEvReplayMark,     // the ring's frame-start mark; value: 1 while a replay runs
    kEvPump,           // a pump of the messages; value: the game's halt state << 16 | the keys its watch read last
    kEvCount
};

struct EventLog {
    static constexpr int kMax = 4096;
    u8 kinds[kMax];
    s32 values[kMax];
    int count;
    void add(Event e, s32 value = 0) {
        if (count < kMax) {
            kinds[count] = e;
            values[count] = value;
            ++count;
        }
    }
    int count_of(Event e) const {
        int n = 0;
        for (int i = 0; i < count; ++i) n += kinds[i] == e;
        return n;
    }
};

// What the doubles answer. Pass numbers count from 1 (render calls).
struct Script {
    int quit_at_render = 0;          // world_render_step of this pass posts the quit message
    int halt_at_render = 0;          // world_render_step of this pass enters the game's fatal halt
    u8 soft_reset_latch = 0;         // the latch byte, before and after the game's check
    int relaunch_result = 0;
    int focus_away_at_pump = 0;      // the player takes the focus off the game's window before this pump
                                     // and gives it back before the next
    bool transport = false;
    u16 key_words[8] = {};           // the console keys the player holds at message pumps 1..8 (a pass's
                                     // head pumps once, and so does each frame of the game's fatal halt)
    int close_at_pump = 0;           // the player closes the window before this pump
};

extern EventLog* g_log;
extern Script g_script;
// What the picture hand-off presented last: the current picture's pixels and
// width then (null and 0 for none).
struct PresentedPicture {
    const void* pixels;
    int width;
};
extern PresentedPicture g_presented;
// In a child: the system's events, which the program's message pump takes the
// player's keyboard from (the keys of the script's key words); false when they
// are not available here.
bool keyboard_attach();
// In a child, with the system's events on an X server: the game's window, as
// the program opens it, given the input focus as a window manager gives it;
// false when it did not open or take the focus.
bool game_window_open();
// Whether every move of the focus the script asked for reached the window.
bool focus_moves_arrived();
// In a child: a rollback session linked on loopback (`salt` picks its free
// ports), whose rounds go with the ring's frame-start mark and step; false when
// it did not link.
bool rollback_session_start(int salt);
// Installs the script's transport into the comms seam (none when it has none).
void script_install_transport();
// The relaunch's spawns answered by the script (kEvRelaunch, relaunch_result).
void script_install_spawn();

// A clock that only moves when slept on (1 ns ticks); yields move it 20 us.
class FakeClock final : public PaceClock {
public:
    u64 now = 1000000000ull;
    u64 overshoot_ns = 0;      // added to every sleep of 1 ms or more
    static constexpr int kMaxSleeps = 512;
    unsigned sleeps[kMaxSleeps] = {};
    int sleep_count = 0;
    u64 counter() override { return now; }
    u64 frequency() override { return 1000000000ull; }
    void sleep_ms(unsigned ms) override {
        if (sleep_count < kMaxSleeps) sleeps[sleep_count] = ms;
        ++sleep_count;
        now += ms == 0 ? 20000ull : u64{ms} * 1000000ull + overshoot_ns;
    }
    void advance_ms(double ms) { now += static_cast<u64>(ms * 1e6); }
};

// In a child: the console ranges and the register layer; false when they are
// not available here.
bool child_console_ready();
// In a child: the frame pump installed in the idle wait and the process pacer on
// `clock`, so that frames are paced without real sleeping.
void install_pump(PaceClock& clock);
