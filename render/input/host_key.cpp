/*
 * Keeps the state of keys and mouse buttons as window events report it and answers whether a
 * virtual key counts as held. Events write into one static KeyState; host_key_down reads it
 * through a chain of gates, with scripted keys tested before the physical ones. The script is
 * parsed again at each query and matched against the frame last given to host_key_set_frame. The
 * latches live apart from KeyState and hide a key until a read finds it released.
 */
#include "render/input/host_key.h"

#include <SDL_scancode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hal/rollback/rollback.h"
#include "host/frame/frame_loop_services.h"
#include "platform/env.h"
#include "platform/keycodes.h"
#include "render/input/input_services.h"

namespace {

struct KeyState {
    // Indexed by SDL scancode, whereas scripted and the latches are indexed by virtual-key code.
    unsigned char held[SDL_NUM_SCANCODES] = {};
    bool mouse[4] = {};  // SDL buttons 1 left, 2 middle, 3 right
    bool has_point = false;
    int point_x = 0, point_y = 0;
    bool scripted[256] = {};
    bool script_read = false;
    std::string script;
    bool has_script = false;
    int frame = 0;
};

KeyState& ks() {
    static KeyState s;
    return s;
}

// One entry of a script: "hex@first[-last]". False for an entry without the
// at sign or with a malformed number.
bool parse_entry(const char* begin, const char* end, unsigned* code, long* first, long* last) {
    // The search is bounded to this entry; otherwise an entry without an at sign would find the
    // one of a later entry.
    const char* at = static_cast<const char*>(std::memchr(begin, '@', static_cast<std::size_t>(end - begin)));
    if (!at || at == begin) return false;
    std::string hex(begin, at), frames(at + 1, end);
    char* stop = nullptr;
    unsigned long c = std::strtoul(hex.c_str(), &stop, 16);
    if (*stop != '\0') return false;
    const char* f = frames.c_str();
    long a = std::strtol(f, &stop, 10);
    if (stop == f) return false;
    // Without a last frame the entry covers four frames: "41@10" holds code 0x41 on frames 10..13.
    long b = a + 3;
    if (*stop == '-') {
        const char* g = stop + 1;
        b = std::strtol(g, &stop, 10);
        if (stop == g) return false;
    }
    if (*stop != '\0') return false;
    *code = static_cast<unsigned>(c);
    *first = a;
    *last = b;
    // The outputs are written only on success, so a rejected entry leaves them untouched.
    return true;
}

template <typename Fn>
void each_entry(const char* script, Fn fn) {
    if (!script) return;
    const char* p = script;
    while (*p) {
        const char* comma = std::strchr(p, ',');
        const char* end = comma ? comma : p + std::strlen(p);
        unsigned code;
        long first, last;
        // A malformed entry is skipped and the rest of the list still counts.
        if (parse_entry(p, end, &code, &first, &last)) fn(code, first, last);
        if (!comma) break;
        p = comma + 1;
    }
}

void read_script() {
    KeyState& s = ks();
    if (s.script_read) return;
    // Set before the lookup, so an unset variable is not looked up again on every key read.
    s.script_read = true;
    const char* v = env_get("VORNAX_HOST_KEY");
    if (!v) return;
    s.has_script = true;
    s.script = v;
    std::fprintf(stderr, "[hostkey] VORNAX_HOST_KEY=%s -- scripted keys enter at key_live's own seam\n", v);
}

// Whether the script holds the key on the current frame; logs each change of a
// code below 256.
bool scripted_down(int vk) {
    KeyState& s = ks();
    read_script();
    if (!s.has_script) return false;
    bool down = host_script_covers(s.script.c_str(), static_cast<unsigned>(vk), s.frame);
    // The stored state serves only to log changes; the bounds check protects the 256-entry array.
    if (vk >= 0 && vk < 256 && s.scripted[vk] != down) {
        s.scripted[vk] = down;
        std::fprintf(stderr, "[hostkey] f%d vk %02x %s\n", s.frame, vk, down ? "down" : "up");
    }
    return down;
}

bool physically_held(int vk) {
    KeyState& s = ks();
    switch (vk) {
    case 0x01: return s.mouse[1];
    // Virtual-key codes number the right button 2 and the middle 4, while SDL numbers them 3 and
    // 2.
    case 0x02: return s.mouse[3];
    case 0x04: return s.mouse[2];
    default: return keycode_vk_held(vk, s.held, SDL_NUM_SCANCODES);
    }
}

}  // namespace

bool host_script_covers(const char* script, unsigned code, int frame) {
    bool covered = false;
    each_entry(script, [&](unsigned c, long first, long last) {
        if (c == code && frame >= first && frame <= last) covered = true;
    });
    return covered;
}

// With "1@10,2@12-20", frame 12 lies in both entries and gives 3, while frame 15 gives 2.
unsigned host_script_mask(const char* script, int frame) {
    unsigned mask = 0;
    each_entry(script, [&](unsigned c, long first, long last) {
        if (frame >= first && frame <= last) mask |= c;
    });
    return mask;
}

bool host_key_scripted(int vk) { return scripted_down(vk); }

bool host_key_down(int vk) {
    // Comes before the script, so typing or a capture silences scripted keys too.
    if (frontend_chat_typing() || frontend_binding_capture_waiting()) return false;
    if (scripted_down(vk)) return true;
    // Returning here leaves the latches as they are, so a key let go behind a gate stays latched
    // until a later read gets past it.
    if (selftest_drives_input() || key_capture_waiting() || rollback_is_replaying() || !input_window_has_focus())
        return false;
    bool held = physically_held(vk);
    // Codes outside 0..255 have no latch and must not index the array.
    if (vk >= 256 || vk < 0) return held;
    unsigned char* latch = host_key_latches();
    if (!held) {
        latch[vk] = 0;
        return false;
    }
    return latch[vk] == 0;
}

void host_key_set_frame(int frame) { ks().frame = frame; }
int host_key_frame() { return ks().frame; }

void host_key_event(int scancode, bool down) {
    // Scancode 0 is SDL's unknown key and is ignored, as is anything past the array.
    if (scancode > 0 && scancode < SDL_NUM_SCANCODES) ks().held[scancode] = down ? 1 : 0;
}

void host_mouse_button_event(int button, bool down) {
    if (button >= 1 && button <= 3) ks().mouse[button] = down;
}

void host_mouse_point_event(int x, int y) {
    ks().has_point = true;
    ks().point_x = x;
    ks().point_y = y;
}

bool host_mouse_left_down() { return ks().mouse[1]; }

bool host_mouse_point(int* x, int* y) {
    if (!ks().has_point) return false;
    *x = ks().point_x;
    *y = ks().point_y;
    return true;
}

// Without this, a key whose release event went elsewhere would stay held. Latches and pointer
// position are kept.
void host_keys_release_all() {
    std::memset(ks().held, 0, sizeof ks().held);
    for (bool& b : ks().mouse) b = false;
}

unsigned char* host_key_latches() {
    static unsigned char latches[256] = {};
    return latches;
}

// Clearing script_read makes the next query read the environment again; the latches and the
// captured key lie outside KeyState and need their own reset.
void host_key_reset_for_test() {
    ks() = KeyState{};
    std::memset(host_key_latches(), 0, 256);
    key_capture_take();
}

// Latching every key.
void host_keys_mark_held() { std::memset(host_key_latches(), 1, 256); }
