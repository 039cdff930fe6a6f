/*
 * Finds and reads game pads through SDL and gives the main thread one PadState in XInput shape.
 * pad_backend_start picks the mode, loads the saved layouts and starts a detached thread that
 * opens the devices. That thread converts a plain joystick through its layout and publishes the
 * result in Shared under the lock. An open game controller is read by the main thread instead, in
 * pad_get_state, which prefers it to the joystick snapshot. pad_focus_gate and host_pad_script
 * work on a state the caller passes in: one holds buttons back after a focus change, the other
 * adds scripted ones.
 */
#include "render/input/pad_backend.h"

#include <SDL.h>
#include <pthread.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/sanitizers.h"
#include "render/input/input_services.h"
#include "render/input/host_key.h"

namespace {

#if VORNAX_ASAN || VORNAX_TSAN
constexpr std::size_t kThreadStack = 256 * 1024;  // the sanitizers' frames are larger
#else
constexpr std::size_t kThreadStack = 64 * 1024;
#endif

// Shared with the pad thread under `lock`.
struct Shared {
    std::mutex lock;
    bool present = false;
    PadState snapshot{};
    PadRaw raw{};
    PadLayout learned[kPadMaxLearned]{};
    int learned_count = 0;
    char status[160] = "none";
    // The status line last written to stderr; status_set compares against it so that a pass
    // without a change prints nothing.
    char printed[160] = "";
};

Shared& shared() {
    static Shared s;
    return s;
}

std::atomic<bool> g_started{false};
// Not atomic: pad_backend_start settles it before the thread exists, and its later change to None
// happens only when no thread was started.
PadBackendMode g_mode = PadBackendMode::Auto;
// Opened by the pad thread and read by the main thread. Whoever swaps it to null with
// compare_exchange owns the handle from then on, so it is closed once.
std::atomic<SDL_GameController*> g_controller{nullptr};
std::atomic<int> g_controller_slot{-1};
std::atomic<bool> g_rescan{false};
std::atomic<bool> g_layouts_changed{false};

// Game controllers the pad thread let go of, closed by the main thread (the
// only one that reads a controller's state) after its read has finished.
std::mutex g_retired_lock;
std::vector<SDL_GameController*> g_retired;

// Main thread only.
u32 g_controller_packet = 0;
PadState g_controller_previous{};
const PadRaw* g_raw_override = nullptr;

void retire(SDL_GameController* c) {
    if (!c) return;
    std::lock_guard<std::mutex> hold(g_retired_lock);
    g_retired.push_back(c);
}

// The list is swapped out under the lock and closed after it, so the pad thread never waits in
// retire while SDL closes a device.
void close_retired() {
    std::vector<SDL_GameController*> closing;
    {
        std::lock_guard<std::mutex> hold(g_retired_lock);
        closing.swap(g_retired);
    }
    for (SDL_GameController* c : closing) SDL_GameControllerClose(c);
}

void status_set(const char* text) {
    Shared& s = shared();
    bool print = false;
    char line[160];
    {
        std::lock_guard<std::mutex> hold(s.lock);
        std::size_t n = std::strlen(text);
        if (n > sizeof s.status - 1) n = sizeof s.status - 1;
        std::memcpy(s.status, text, n);
        s.status[n] = '\0';
        if (std::strcmp(s.status, s.printed) != 0) {
            std::memcpy(s.printed, s.status, sizeof s.printed);
            // A private copy lets the line be printed after the lock is gone, so slow output does
            // not hold up readers of Shared.
            std::memcpy(line, s.status, sizeof line);
            print = true;
        }
    }
    if (print) std::fprintf(stderr, "[pad] %s\n", line);
}

bool ieq(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // Both strings must end together: "none" against "NONE" is true, "none" against "nonesuch" is
    // false.
    return *a == *b;
}

// Negating a stick at -32768 gives 32768, which does not fit in 16 bits; the clamp makes it 32767.
s16 clamp16(s32 v) { return static_cast<s16>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

PadState controller_state(SDL_GameController* c) {
    // The packet number stays 0 here; pad_get_state fills it in.
    PadState s{};
    const struct {
        SDL_GameControllerButton b;
        u16 bit;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadButtonDpadUp},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadButtonDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadButtonDpadLeft},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadButtonDpadRight},
        {SDL_CONTROLLER_BUTTON_START, kPadButtonStart},          {SDL_CONTROLLER_BUTTON_BACK, kPadButtonBack},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadButtonLeftThumb},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadButtonRightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadButtonLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadButtonRightShoulder},
        {SDL_CONTROLLER_BUTTON_A, kPadButtonA},                  {SDL_CONTROLLER_BUTTON_B, kPadButtonB},
        {SDL_CONTROLLER_BUTTON_X, kPadButtonX},                  {SDL_CONTROLLER_BUTTON_Y, kPadButtonY},
    };
    for (const auto& b : buttons)
        if (SDL_GameControllerGetButton(c, b.b)) s.buttons = static_cast<u16>(s.buttons | b.bit);
    auto trigger = [&](SDL_GameControllerAxis a) {
        // Scales 0..32767 to 0..255 and rounds down: 16384 * 255 / 32767 = 127, and 32767 gives
        // 255. Negative readings count as released.
        s32 v = SDL_GameControllerGetAxis(c, a);
        return static_cast<u8>(v <= 0 ? 0 : v * 255 / 32767);
    };
    s.left_trigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    s.right_trigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    // SDL's stick Y grows downwards, XInput's upwards.
    s.left_x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    s.left_y = clamp16(-static_cast<s32>(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY)));
    s.right_x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    s.right_y = clamp16(-static_cast<s32>(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY)));
    return s;
}

// SDL's hat bits as a direction in hundredths of a degree (0xFFFFFFFF centred).
u32 hat_angle(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

// ---- The pad thread ----

struct Thread {
    // This struct lives on the pad thread's stack and is touched by that thread alone, so its
    // fields need no lock; what others may see is copied into Shared.
    SDL_Joystick* joystick = nullptr;
    s32 vendor = 0, product = 0;
    char name[96] = {};
    bool axis_present[kPadRawAxes] = {};
    PadLayout layout{};
    bool learned = false;
    // The last converted state, which pad_state_convert receives along with the new reading.
    PadState previous{};
    Uint64 last_controller_check = 0;
    Uint64 last_enum = 0;
};

void joystick_release(Thread& t) {
    if (t.joystick) SDL_JoystickClose(t.joystick);
    t.joystick = nullptr;
    Shared& s = shared();
    std::lock_guard<std::mutex> hold(s.lock);
    // Clearing present makes pad_get_state report no pad instead of the last snapshot, which stays
    // in place. A null joystick is accepted, and the search in pad_thread_main relies on that.
    s.present = false;
    s.raw.live = false;
}

void layout_choose(Thread& t) {
    // pad_layout_select takes the Shared lock itself, so it has to run before this function locks;
    // the mutex is not recursive and the thread would block on itself.
    t.layout = pad_layout_select(t.vendor, t.product, &t.learned);
    Shared& s = shared();
    std::lock_guard<std::mutex> hold(s.lock);
    s.raw.learned = t.learned;
}

// Takes the first attached joystick that the controller side does not read.
void joystick_enumerate(Thread& t) {
    // In Auto mode devices SDL knows as game controllers are left to controller_check, so one pad
    // is not read twice. In JoysticksOnly mode they are taken here as plain joysticks.
    bool controllers_read = g_mode == PadBackendMode::Auto;
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (controllers_read && SDL_IsGameController(i)) continue;
        SDL_Joystick* j = SDL_JoystickOpen(i);
        if (!j) continue;
        t.joystick = j;
        t.vendor = SDL_JoystickGetVendor(j);
        t.product = SDL_JoystickGetProduct(j);
        const char* name = SDL_JoystickName(j);
        std::snprintf(t.name, sizeof t.name, "%s", name ? name : "");
        for (std::size_t n = std::strlen(t.name); n > 0 && t.name[n - 1] == ' '; --n) t.name[n - 1] = '\0';
        int axes = SDL_JoystickNumAxes(j);
        // A device that reports 4 axes gets indices 0 to 3 marked present; the others read as 0
        // and are flagged absent.
        for (int a = 0; a < kPadRawAxes; ++a) t.axis_present[a] = a < axes;
        // A new device must not inherit the converted state of the one before it.
        t.previous = PadState{};
        layout_choose(t);
        return;
    }
}

bool joystick_read(Thread& t) {
    if (!SDL_JoystickGetAttached(t.joystick)) return false;
    PadRawReading r{};
    for (int a = 0; a < kPadRawAxes; ++a) {
        r.axis_present[a] = t.axis_present[a];
        r.axis_min[a] = -32768;
        r.axis_max[a] = 32767;
        r.axis[a] = t.axis_present[a] ? SDL_JoystickGetAxis(t.joystick, a) : 0;
    }
    int buttons = SDL_JoystickNumButtons(t.joystick);
    // Buttons beyond the array are ignored. Those the device lacks stay 0 from the initialiser,
    // and a pressed one is stored as 0x80, the bit tested below.
    if (buttons > kPadRawButtons) buttons = kPadRawButtons;
    for (int b = 0; b < buttons; ++b) r.button[b] = SDL_JoystickGetButton(t.joystick, b) ? 0x80 : 0;
    r.hat = SDL_JoystickNumHats(t.joystick) > 0 ? hat_angle(SDL_JoystickGetHat(t.joystick, 0)) : 0xFFFFFFFFu;
    PadState state = pad_state_convert(t.layout, r, t.previous);
    t.previous = state;
    PadRaw raw{};
    raw.live = true;
    raw.learned = t.learned;
    raw.vendor_id = t.vendor;
    raw.product_id = t.product;
    // The raw view packs the first 32 buttons into one word: button 5 held sets bit 0x20.
    for (int b = 0; b < 32 && b < kPadRawButtons; ++b)
        if (r.button[b] & 0x80) raw.buttons |= 1u << b;
    for (int a = 0; a < kPadRawAxes; ++a) {
        raw.axis_present[a] = r.axis_present[a];
        raw.axis[a] = r.axis_present[a] ? pad_axis_value(r.axis[a], r.axis_min[a], r.axis_max[a]) : 0;
    }
    std::snprintf(raw.name, sizeof raw.name, "%s", t.name);
    Shared& s = shared();
    // Snapshot, raw view and present change under one lock, so a reader cannot see the state of
    // one pass beside the raw values of another.
    std::lock_guard<std::mutex> hold(s.lock);
    s.snapshot = state;
    s.raw = raw;
    s.present = true;
    return true;
}

void controller_check(bool first, bool rescan, Uint64 now, Thread& t) {
    // Outside the first pass and a requested rescan, the check runs at most once a second, while
    // the loop itself turns far more often.
    if (!(first || rescan || now - t.last_controller_check >= 1000)) return;
    t.last_controller_check = now;
    SDL_GameController* c = g_controller.load();
    if (c) {
        if (!SDL_GameControllerGetAttached(c)) {
            // The main thread may be reading this controller right now, so it is queued for
            // close_retired and not closed here. A failed exchange means the main thread has
            // already taken the handle and closes it.
            if (g_controller.compare_exchange_strong(c, nullptr)) retire(c);
            g_controller_slot = -1;
        }
        return;
    }
    int count = SDL_NumJoysticks();
    // Only the first four device indices are tried, and the first controller that opens wins.
    for (int i = 0; i < count && i < 4; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* opened = SDL_GameControllerOpen(i);
        if (!opened) continue;
        g_controller_slot = i;
        g_controller = opened;
        return;
    }
}

void* pad_thread_main(void*) {
    Thread t;
    bool controllers = g_mode != PadBackendMode::JoysticksOnly;
    bool joysticks = g_mode != PadBackendMode::ControllersOnly;
    for (bool first = true;; first = false) {
        Uint64 now = SDL_GetTicks64();
        // exchange reads and clears the request in one step, so one that arrives during this pass
        // is kept for the next.
        bool rescan = g_rescan.exchange(false);
        // The device states are refreshed here, before the attached checks and reads below use
        // them.
        SDL_JoystickUpdate();
        if (controllers) controller_check(first, rescan, now, t);
        // A joystick is looked for only while none is open. An open controller suppresses the
        // search unless a rescan was asked for, and without a request there are at least 2000 ms
        // between attempts.
        if (joysticks && !t.joystick && (!g_controller.load() || rescan) &&
            (first || rescan || now - t.last_enum >= 2000)) {
            joystick_release(t);
            joystick_enumerate(t);
            t.last_enum = now;
        }
        // The flag is cleared even with no joystick open; nothing is lost, as joystick_enumerate
        // chooses the layout when it opens one.
        if (g_layouts_changed.exchange(false) && t.joystick) layout_choose(t);
        if (t.joystick && !joystick_read(t)) {
            joystick_release(t);
            // Restarts the waiting time: a joystick lost at 10000 ms is searched for again from
            // 12000 ms, unless a rescan comes first.
            t.last_enum = now;
        }
        char status[160];
        if (g_controller.load())
            std::snprintf(status, sizeof status, "XInput slot %d", g_controller_slot.load());
        else if (t.joystick)
            std::snprintf(status, sizeof status, "DirectInput: %s (%04x:%04x, %s layout)",
                          t.name[0] ? t.name : "unnamed controller", static_cast<unsigned>(t.vendor & 0xFFFF),
                          static_cast<unsigned>(t.product & 0xFFFF), t.layout.name);
        else
            std::snprintf(status, sizeof status, "none");
        status_set(status);
        // About 250 passes a second at most with a joystick open, since its state is read only
        // here; 20 are enough to watch for devices.
        SDL_Delay(t.joystick ? 4 : 50);
    }
    return nullptr;
}

bool thread_start() {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    std::size_t stack = kThreadStack;
    // pthread_attr_setstacksize rejects sizes below PTHREAD_STACK_MIN, so a smaller constant is
    // raised to it.
    if (stack < static_cast<std::size_t>(PTHREAD_STACK_MIN)) stack = PTHREAD_STACK_MIN;
    pthread_attr_setstacksize(&attr, stack);
    // The loop has no exit and nobody joins the thread; it runs until the process ends.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    int rc = pthread_create(&id, &attr, pad_thread_main, nullptr);
    pthread_attr_destroy(&attr);
    return rc == 0;
}

// The caller holds the Shared lock. A layout with the same vendor and product replaces the old one
// in its slot, even in a full table; a new pair is refused once kPadMaxLearned are stored.
bool layout_add_locked(const PadLayout& layout) {
    Shared& s = shared();
    for (int i = 0; i < s.learned_count; ++i)
        if (s.learned[i].vendor_id == layout.vendor_id && s.learned[i].product_id == layout.product_id) {
            s.learned[i] = layout;
            return true;
        }
    if (s.learned_count >= kPadMaxLearned) return false;
    s.learned[s.learned_count++] = layout;
    return true;
}

}  // namespace

bool pad_backend_start() {
    if (g_started.load()) return g_mode != PadBackendMode::None;
    // Set before the work below because pad_layout_add calls this function again; without it,
    // loading the first saved layout would recurse without end.
    g_started = true;
    if (const char* v = env_get("VORNAX_PAD_BACKEND")) {
        if (ieq(v, "xinput")) {
            g_mode = PadBackendMode::ControllersOnly;
            std::fprintf(stderr, "[pad] forced: %s (VORNAX_PAD_BACKEND)\n", "xinput only");
        } else if (ieq(v, "dinput")) {
            g_mode = PadBackendMode::JoysticksOnly;
            std::fprintf(stderr, "[pad] forced: %s (VORNAX_PAD_BACKEND)\n", "dinput only");
        } else if (ieq(v, "none")) {
            g_mode = PadBackendMode::None;
            std::fprintf(stderr, "[pad] forced: %s (VORNAX_PAD_BACKEND)\n", "none");
        } else {
            // An unknown value leaves the mode at Auto.
            std::fprintf(stderr, "[pad] VORNAX_PAD_BACKEND=%s is not xinput, dinput or none; ignored\n", v);
        }
    }
    if (g_mode == PadBackendMode::None) {
        std::lock_guard<std::mutex> hold(shared().lock);
        std::snprintf(shared().status, sizeof shared().status, "none (forced)");
        return false;
    }
    // The saved layouts go in before the thread starts, so the first joystick it opens can already
    // match one.
    int count = settings_pad_layout_count();
    for (int i = 0; i < count; ++i) {
        PadLayout l;
        if (settings_pad_layout(i, &l)) pad_layout_add(l);
    }
    // Pads are read whatever window has the focus; the focus gate decides.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0 || !thread_start()) {
        std::lock_guard<std::mutex> hold(shared().lock);
        std::snprintf(shared().status, sizeof shared().status, "none (worker thread failed)");
        // With the mode at None, later calls return false at once and do not try again.
        g_mode = PadBackendMode::None;
        return false;
    }
    return true;
}

PadBackendMode pad_backend_mode() { return g_mode; }

bool pad_get_state(PadState* out) {
    if (!pad_backend_start()) return false;
    // The main thread is not reading any controller at this point, so the handles the pad thread
    // let go of can be closed.
    close_retired();
    if (SDL_GameController* c = g_controller.load()) {
        if (SDL_GameControllerGetAttached(c)) {
            PadState s = controller_state(c);
            // The old packet number is copied in first so that memcmp sees only input changes; the
            // struct has no padding to disturb it. With packet 7 an unchanged pad stays at 7, and
            // a new button press makes it 8.
            s.packet = g_controller_previous.packet;
            bool same = std::memcmp(&s, &g_controller_previous, sizeof s) == 0;
            if (!same) s.packet = ++g_controller_packet;
            g_controller_previous = s;
            *out = s;
            return true;
        }
        // If the exchange fails, the pad thread has retired the handle and the next close_retired
        // closes it. Either way this call goes on to the joystick snapshot.
        if (g_controller.compare_exchange_strong(c, nullptr)) {
            g_controller_slot = -1;
            SDL_GameControllerClose(c);
        }
    }
    Shared& s = shared();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.present) return false;
    *out = s.snapshot;
    return true;
}

bool pad_raw_state(PadRaw* out) {
    // Zeroed first, so a false return still leaves the caller an empty PadRaw whose live flag is
    // off.
    std::memset(out, 0, sizeof *out);
    if (g_raw_override) {
        *out = *g_raw_override;
        return out->live;
    }
    // Unlike pad_get_state this does not start the backend. An open game controller also yields
    // false, as pad_get_state then takes its input from there and not from the joystick.
    if (!g_started.load() || g_mode == PadBackendMode::None || g_controller.load()) return false;
    Shared& s = shared();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.present && s.raw.live) *out = s.raw;
    return out->live;
}

bool pad_layout_add(const PadLayout& layout) {
    if (layout.vendor_id <= 0 || layout.product_id <= 0) return false;
    // Starting first puts the saved layouts in the table, so the one added here replaces a saved
    // entry for the same device and not the other way round.
    pad_backend_start();
    bool ok;
    {
        std::lock_guard<std::mutex> hold(shared().lock);
        ok = layout_add_locked(layout);
    }
    // The pad thread sees this on its next pass and chooses the layout again, so a new one takes
    // effect without reopening the joystick.
    g_layouts_changed = true;
    return ok;
}

PadLayout pad_layout_select(s32 vendor_id, s32 product_id, bool* learned) {
    // The built-in layout is the fallback; a learned entry with exactly the same vendor and
    // product replaces it.
    PadLayout l = pad_layout_builtin(vendor_id, product_id);
    bool found = false;
    {
        Shared& s = shared();
        std::lock_guard<std::mutex> hold(s.lock);
        for (int i = 0; i < s.learned_count; ++i)
            if (s.learned[i].vendor_id == vendor_id && s.learned[i].product_id == product_id) {
                l = s.learned[i];
                found = true;
                break;
            }
    }
    if (found) {
        // The stored name gives way to "learned", which is what the pad status line then shows for
        // the layout.
        std::memset(l.name, 0, sizeof l.name);
        std::snprintf(l.name, sizeof l.name, "learned");
    }
    if (learned) *learned = found;
    return l;
}

void pad_rescan_request() { g_rescan = true; }

void pad_status_text(char* buffer, int size) {
    std::lock_guard<std::mutex> hold(shared().lock);
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", shared().status);
}

// ---- Focus gate and scripted buttons (main thread) ----

namespace {
struct Gate {
    // Button bits that read as released until they have been seen up once; 0xFFFF holds back all
    // of them.
    u16 held_back = 0xFFFF;
    bool gated_printed = false;
};
Gate g_gate;

struct Script {
    bool read = false;
    bool has_host = false;
    std::string host;
    bool has_test = false;
    std::string test;
    bool note_printed = false;
    unsigned last_mask = 0;
};
Script g_script;
}  // namespace

void pad_focus_gate(bool* present, PadState* state, bool focused) {
    if (focused && !frontend_chat_typing()) {
        if (!*present) {
            // A pad that disappears arms the hold again, so a button already down when it returns
            // does not count as a press.
            g_gate.held_back = 0xFFFF;
            return;
        }
        if (g_gate.gated_printed) {
            std::fprintf(stderr,
                         "[pad] ungated: this window has the foreground again; anything still held reads released until it is let go\n");
            g_gate.gated_printed = false;
        }
        u16 held = state->buttons;
        // With held_back 0xFFFF and A (0x1000) down, the game gets 0 and held_back shrinks to
        // 0x1000. Once A is up it becomes 0, and the next press passes. Sticks and triggers are
        // not held back.
        state->buttons = static_cast<u16>(held & ~g_gate.held_back);
        g_gate.held_back = static_cast<u16>(g_gate.held_back & held);
        return;
    }
    // Reached without focus or while chat is being typed. The hold is armed even with no pad
    // present, so it applies whenever input is let through again.
    g_gate.held_back = 0xFFFF;
    if (!*present) return;
    *state = PadState{};
    *present = false;
    // One message for a gated stretch; the flag is cleared when the pad is let through again.
    if (!g_gate.gated_printed) {
        std::fprintf(stderr,
                     "[pad] gated: this window is not the foreground one, so the controller drives the window that is\n");
        g_gate.gated_printed = true;
    }
}

void host_pad_script(int frame, bool* present, PadState* state) {
    Script& sc = g_script;
    // The environment is read on the first call only; later changes to the variables have no
    // effect until the script is reset.
    if (!sc.read) {
        sc.read = true;
        if (const char* v = env_get("VORNAX_HOST_PAD")) {
            sc.has_host = true;
            sc.host = v;
            std::fprintf(stderr,
                         "[hostpad] VORNAX_HOST_PAD=%s -- scripted XInput buttons enter at port_pad_poll's own seam, so a press lands only on a frame the host input layer was polled on\n",
                         v);
        }
        if (const char* v = env_get("VORNAX_PAD_TEST")) {
            sc.has_test = true;
            sc.test = v;
        }
    }
    bool driving = selftest_drives_input();
    unsigned mask = 0;
    // The test script is silent while a selftest drives the input; the host script below runs
    // either way.
    if (sc.has_test && !driving) mask |= host_script_mask(sc.test.c_str(), frame);
    if (sc.has_host) {
        unsigned host = host_script_mask(sc.host.c_str(), frame);
        mask |= host;
        if ((mask & kPadButtonDpadUp) && driving && !env_present("VORNAX_SELFTEST_IDLE") && !sc.note_printed) {
            sc.note_printed = true;
            std::fprintf(stderr,
                         "[hostpad] NOTE: this is a walking selftest, which already holds the stick fully forward, and this script's DPAD_UP bit pushes the same way -- a pad / no-pad pair will be byte-identical whatever the player can do. Measure control with another direction (4 LEFT, 8 RIGHT, 2 DOWN), with 1000 (A), or with VORNAX_SELFTEST_IDLE=1.\n");
        }
        // Logged only when the mask changes, so a button held over many frames gives one line at
        // its start and one at its end.
        if (mask != sc.last_mask) std::fprintf(stderr, "[hostpad] f%d mask %04x\n", frame, mask);
    }
    sc.last_mask = mask;
    if (mask == 0) return;
    // A script works without a pad: a blank state is made up and marked present. With a real pad
    // its bits are added, so 0x1000 held and mask 0x0008 give 0x1008.
    if (!*present) {
        *state = PadState{};
        *present = true;
    }
    state->buttons = static_cast<u16>(state->buttons | mask);
}

// The pointer is kept and the data is not copied, so the PadRaw must outlive its use; null ends
// the override.
void pad_raw_override_for_test(const PadRaw* raw) { g_raw_override = raw; }

void pad_reset_for_test() {
    {
        std::lock_guard<std::mutex> hold(shared().lock);
        // Lowering the count is enough, since entries beyond it are never read. The running
        // thread, the mode and any open device stay as they are.
        shared().learned_count = 0;
    }
    g_gate = Gate{};
    g_script = Script{};
    g_raw_override = nullptr;
}
