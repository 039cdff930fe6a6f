// The run-button capture: while the menus have it armed, the next key or pad
// button that does not belong to the window, the menus or another action
// becomes the run button, saved to the settings.
#include <cstdio>

#include "host/frame/input/host_input.h"
#include "host/settings/settings.h"
#include "render/input/binding_names.h"
#include "render/input/bindings.h"
#include "render/input/host_key.h"

namespace {

constexpr int kRunAction = 11;
constexpr int kRunPadAction = 3;
constexpr u32 kMenuPadButtons = 0x30AF;  // the d-pad, Back, the right stick's click, A, B

bool g_armed = false;
u32 g_previous_pad = 0xFFFFFFFFu;

void end_capture() {
    g_armed = false;
    g_previous_pad = 0xFFFFFFFFu;
    host_keys_mark_held();
}

bool key_refused(int vk) {
    if (vk == 0x0D || vk == 0x09 || (vk >= 0x70 && vk <= 0x7B) || (vk >= 0x25 && vk <= 0x28)) return true;
    for (int action = 0; action < kKeyActions; ++action)
        if (action != kRunAction && settings_key_binding(action) == vk) return true;
    return false;
}

bool pad_refused(u32 bit) {
    if (bit & kMenuPadButtons) return true;
    for (int action = 0; action < kPadActions; ++action)
        if (action != kRunPadAction && (static_cast<u32>(settings_pad_binding(action)) & bit)) return true;
    return false;
}

void toast_run(const char* name) {
    char text[64];
    std::snprintf(text, sizeof text, "run is now %s", name);
    status_toast_set(text);
}

}  // namespace

void run_capture_arm() {
    g_armed = true;
    g_previous_pad = 0xFFFFFFFFu;
}
bool run_capture_armed() { return g_armed; }

void run_capture_step(int key, bool pad_present, const PadState& pad) {
    if (!g_armed) return;
    u32 buttons = 0;
    if (pad_present) {
        buttons = pad.buttons;
        if (pad.left_trigger > 100) buttons |= kPadMaskLeftTrigger;
        if (pad.right_trigger > 100) buttons |= kPadMaskRightTrigger;
    }
    const u32 presses = buttons & ~g_previous_pad;
    g_previous_pad = buttons;

    if (key != 0) {
        if (key == 0x1B) {
            status_toast_set("rebind cancelled");
            end_capture();
            return;
        }
        if (key_refused(key)) {
            status_toast_set("that key belongs to the window, pick another");
            return;
        }
        settings_save_run_mode(settings_run_mode(), key, settings_run_button_pad());
        char name[32];
        toast_run(binding_key_name(key, name, sizeof name));
        end_capture();
        return;
    }
    if (presses == 0) return;
    const u32 bit = presses & (~presses + 1);
    if (pad_refused(bit)) {
        status_toast_set("that pad button drives the menu, pick another");
        return;
    }
    settings_save_run_mode(settings_run_mode(), settings_run_button_key(), static_cast<int>(bit));
    char name[32];
    toast_run(binding_pad_name(bit, name, sizeof name));
    end_capture();
}

// The status toast: a short text shown over the picture for 120 frames.
namespace {
char g_text[64];
int g_frames = 0;
}  // namespace

void status_toast_set(const char* text) {
    std::snprintf(g_text, sizeof g_text, "%s", text ? text : "");
    g_frames = kToastFrames;
}
const char* status_toast_text() { return g_text; }
int& status_toast_frames() { return g_frames; }
