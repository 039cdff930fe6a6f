// The game's wireless session driver: every command is issued with its own
// completion, and each completion decides the next step from the target role.
#include "src/wireless/wl_session.h"

#include <cstring>

#include "hal/cartridge/sys_lib.h"
#include "hal/ipc/boot2_ipc.h"
#include "hal/memory/console_words.h"
#include "hosting/image_band.h"
#include "src/player/player_services.h"
#include "src/wireless/wireless_services.h"

// Takes the radio from off to a running parent or child and back as a chain of commands. One
// shared record holds the wanted target and the reached status: a request writes the target, and
// the completions read it to choose the next command. The way up is enable, power on, then parent
// parameters and start parent, or start connect, and last MP with data sharing. Once a role runs,
// a change goes through a reset, which first stops the file system. func_020408b0 places the
// records the commands use, so it comes before any request.
VX_IMAGE_BAND_OBJECT(WlSessionData, vornax_band_wl_session, 240);

namespace {

WlSessionData& s = vornax_band_wl_session;

// The parent's description a console started over the air finds in the
// shared block, and the sizes and flags it is joined with.
inline constexpr u32 kParentInfoBytes = 60;

void enable_done(void* reply);
void disable_done(void* reply);
void power_on_done(void* reply);
void set_param_done(void* reply);
void start_parent_done(void* reply);
void start_connect_done(void* reply);
void start_mp_done(void* reply);
void reset_done(void* reply);
void indication_ignored(void*) {}

const WmReply* as_reply(void* reply) { return static_cast<const WmReply*>(reply); }

// A refused enable, disable, power or reset command leaves the error status.
void issue(u16 result) {
    // An accepted command needs nothing here, since its own completion moves the driver on.
    if (result != kWmOperating) s.status = kWlError;
}

// 1 when the reset was issued, 0 (and the error status) when it was refused.
int issue_reset() {
    // The file system goes down before the reset is sent, and stays down even if the reset is then
    // refused.
    wl_drop_layers();
    if (func_02062200(&reset_done) != kWmOperating) {
        s.status = kWlError;
        return 0;
    }
    return 1;
}

void off_and_reset() {
    // Set before the reset because reset_done reads it: with the target off it powers down instead
    // of starting the role again.
    s.target = kWlTargetOff;
    issue_reset();
}

void refresh_parent_param() {
    WmParentParam* param = s.parent_param;
    *param = s.param_template;
    // The 16-bit counter goes from 65535 to 0. func_020408b0 does not clear it, so the stamps run
    // on across set-ups.
    param->stamp = ++s.param_counter;
}

void issue_set_param() {
    refresh_parent_param();
    if (func_020620b0(&set_param_done, s.parent_param) != kWmOperating) off_and_reset();
}

void issue_start_connect() {
    if (func_02061e38(&start_connect_done, s.connect_target, nullptr) != kWmOperating) off_and_reset();
}

// Completes both the enable and the power off. With the target off it goes on down to disable;
// with a role wanted it powers on, even if that role was asked for during a power off.
void enable_done(void* reply) {
    if (as_reply(reply)->error) {
        s.status = kWlError;
        return;
    }
    if (s.target == kWlTargetOff)
        issue(func_02062338(&disable_done));
    else if (s.target == kWlTargetParent || s.target == kWlTargetChild)
        issue(func_020622f0(&power_on_done));
}

void power_on_done(void* reply) {
    if (as_reply(reply)->error) {
        s.status = kWlError;
        return;
    }
    // The target went off during power-up, so the radio is powered off again and enable_done then
    // issues the disable.
    if (s.target == kWlTargetOff) {
        issue(func_020622a8(&enable_done));
    } else if (s.target == kWlTargetParent) {
        if (wm_set_ind_callback(&indication_ignored) != kWmOk) {
            s.status = kWlError;
            return;
        }
        issue_set_param();
    } else if (s.target == kWlTargetChild) {
        if (wm_set_ind_callback(&indication_ignored) != kWmOk) {
            s.status = kWlError;
            return;
        }
        issue_start_connect();
    }
}

void set_param_done(void* reply) {
    if (as_reply(reply)->error) {
        off_and_reset();
        return;
    }
    if (s.target == kWlTargetParent) {
        if (func_02061fdc(&start_parent_done) != kWmOperating) off_and_reset();
    } else {
        // The target changed while the parameters were being set; reset_done picks the path for
        // the new one.
        issue_reset();
    }
}

// Can run several times for one start: replies tell of the start itself and later of stations
// connecting.
void start_parent_done(void* reply) {
    const auto* r = static_cast<const WmStartParentReply*>(reply);
    if (r->error) {
        off_and_reset();
        return;
    }
    if (r->state == kWmCodeStarted) {
        s.aid = 0;
        if (s.target == kWlTargetParent) {
            if (wl_start_mp() != kWmOperating) off_and_reset();
        } else {
            issue_reset();
        }
    } else if (r->state == kWmCodeConnected) {
        // A station stays only if its six address bytes equal a lobby entry whose valid flag is
        // set. Without a match it is disconnected below.
        for (int i = 0; i < 3; ++i) {
            if (!s.lobby_valid[i] || std::memcmp(s.lobby_expected[i], r->mac, 6) != 0) continue;
            // The accepted table has 16 rows, so a larger aid is not stored.
            if (r->aid < 16) std::memcpy(s.lobby_accepted[r->aid], r->mac, 6);
            return;
        }
        func_02061d30(nullptr, r->aid);
    }
}

void start_connect_done(void* reply) {
    const auto* r = static_cast<const WmStartConnectReply*>(reply);
    if (r->error) {
        off_and_reset();
        return;
    }
    if (s.target == kWlTargetOff || s.target == kWlTargetParent) {
        issue_reset();
        return;
    }
    if (r->state == kWmCodeConnected) {
        s.aid = r->aid;
        // A connected reply must not start MP again once the child is running.
        if (s.status != kWlChildRunning && wl_start_mp() != kWmOperating) off_and_reset();
    } else if (r->state == kWmCodeDisconnected) {
        s.target = kWlTargetOff;
        if (s.status != kWlStarting) issue_reset();
    }
}

void start_mp_done(void* reply) {
    const auto* r = static_cast<const WmStartMpReply*>(reply);
    if (r->error) {
        // These three errors leave the session as it is; other errors take it down.
        if (r->error == 9 || r->error == 13 || r->error == 15) return;
        off_and_reset();
        return;
    }
    if (r->state != kWmCodeMpStarted) return;
    if (s.target == kWlTargetOff) {
        issue_reset();
        return;
    }
    // Sharing starts before the status says running, so whoever sees a running status finds it
    // already set up.
    if (wl_start_sharing() != kWmOk) {
        off_and_reset();
        return;
    }
    // Relies on targets and running statuses sharing numbers: parent is 3 in both, child is 4 in
    // both.
    s.status = s.target;
    wm_state_word() = 1;
    wfs_mp_started();
}

// Switching from parent to child goes from here straight to start connect, with no power cycle
// between.
void reset_done(void* reply) {
    if (as_reply(reply)->error) {
        s.status = kWlError;
        return;
    }
    s.aid = 0;
    if (s.target == kWlTargetOff)
        issue(func_020622a8(&enable_done));
    else if (s.target == kWlTargetParent)
        issue_set_param();
    else if (s.target == kWlTargetChild)
        issue_start_connect();
}

void disable_done(void* reply) {
    if (as_reply(reply)->error) {
        s.status = kWlError;
        return;
    }
    s.status = kWlIdle;
    // A role asked for while the radio was going down starts here from the enable, as the status
    // is now idle.
    if (s.target == kWlTargetParent)
        wl_go_parent();
    else if (s.target == kWlTargetChild)
        wl_go_child();
}

// While starting, only the target is swapped, for the pending completions to read. In the error
// status, or when the wanted role already runs, nothing happens.
void go(u32 target, u32 other_running) {
    if (s.status == kWlIdle) {
        s.status = kWlStarting;
        s.target = target;
        issue(func_02062380(&enable_done));
    } else if (s.status == kWlStarting) {
        s.target = target;
    } else if (s.status == other_running) {
        s.target = target;
        issue_reset();
    }
}

}  // namespace

WlSessionData& wl_session() { return s; }
u32 wl_session_status() { return s.status; }
u32 wl_session_target() { return s.target; }
u16& wl_aid_global() { return s.aid; }
u32 wl_mode_word() { return s.mode; }

// The words the rest of the host knows by their console names.
u32 wireless_mode_word() { return s.mode; }
u8& session_role_byte() { return s.role; }
// The game's multiplayer session record is present while the role byte seats
// a parent or a child.
bool game_session_record_present() { return s.role == 1 || s.role == 2; }

u16 func_020408b0(u32 mode) {
    s.mode = mode;
    s.aid = 0;
    s.status = kWlIdle;
    // The records' addresses travel in tag-10 words, so they come from the FIFO
    // record area rather than from the game's heap (which lies above the 26 bits
    // a word carries).
    void* work = ipc_record_place(IpcRecord::WirelessWork);
    s.parent_param = static_cast<WmParentParam*>(ipc_record_place(IpcRecord::WirelessParentParam));
    s.scratch = static_cast<u8*>(ipc_record_place(IpcRecord::WirelessScratch));
    s.connect_target = static_cast<u8*>(ipc_record_place(IpcRecord::WirelessConnectTarget));
    s.mp_unit = static_cast<WmMpUnit*>(ipc_record_place(IpcRecord::WirelessMpUnit));
    s.receive = static_cast<u8*>(ipc_record_place(IpcRecord::WirelessReceive));
    s.mp_send = static_cast<u8*>(ipc_record_place(IpcRecord::WirelessMpSend));
    s.mp_receive = static_cast<u8*>(ipc_record_place(IpcRecord::WirelessMpReceive));
    // The template every refresh copies: up to three children, 512 bytes a
    // parent send and 32 a child send.
    WmParentParam& template_param = s.param_template;
    template_param = WmParentParam{};
    template_param.max_children = 3;
    template_param.parent_send = 0x200;
    template_param.child_send = 0x20;
    const u16 boot_type = *reinterpret_cast<volatile u16*>(std::uintptr_t{kBootTypeHalfword});
    if (boot_type == 2) {
        u8* target = s.connect_target;
        // Clearing first leaves zeros after the 66 bytes written here: 60 of description, two
        // sizes at 60 and the flags at 64.
        std::memset(target, 0, kWlConnectTargetBytes);
        std::memcpy(target, reinterpret_cast<const void*>(std::uintptr_t{kBootParentInfo}), kParentInfoBytes);
        const u16 sizes[2] = {512, 32};
        const u16 flags = 9;
        std::memcpy(target + kParentInfoBytes, sizes, sizeof sizes);
        std::memcpy(target + kParentInfoBytes + 4, &flags, sizeof flags);
    }
    return WM_Init(work, 1);
}

void wl_go_parent() { go(kWlTargetParent, kWlChildRunning); }
void wl_go_child() { go(kWlTargetChild, kWlParentRunning); }

int wl_go_off() {
    // No command is needed, because a completion is still due and will read the target.
    if (s.status == kWlStarting) {
        s.target = kWlTargetOff;
        return 0;
    }
    if (s.status == kWlParentRunning || s.status == kWlChildRunning) {
        s.target = kWlTargetOff;
        return issue_reset();
    }
    return 0;
}

void wl_drop_layers() { wfs_stop(); }

u16 wl_start_mp() {
    const WmParentParam* param = s.parent_param;
    // The first word is 1 when the parameters exist and no_key_sharing is zero.
    const u32 timing[6] = {param && param->no_key_sharing == 0 ? 1u : 0u, 0, 0, 0, 0, 1};
    return func_020625fc(&start_mp_done, s.mp_receive, static_cast<u16>(kWlMpReceiveBytes), s.mp_send,
                         static_cast<u16>(kWlMpSendBytes), timing);
}

// Bitmap 0x000F covers aids 0 to 3, the parent and the template's three children. Modes 0 and 1
// select double mode.
u16 wl_start_sharing() { return func_020631dc(s.mp_unit, kWlSharePort, kWlShareBitmap, kWlShareStride, s.mode < 2); }

void wl_session_reset_for_tests() { s = WlSessionData{}; }
