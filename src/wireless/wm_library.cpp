// The game's wireless library, compiled for the host: commands go to the second
// processor as tag-10 words naming a command buffer, replies come back as
// tag-10 words naming a reply record and are dispatched by API id.
#include "src/wireless/wm_library.h"

#include <cstdarg>
#include <cstring>
#include <initializer_list>

#include "hal/boot/crash.h"
#include "hal/cartridge/sys_lib.h"
#include "hal/ipc/boot2_ipc.h"
#include "hal/memory/console_words.h"
#include "hal/threads/boot2_thread.h"
#include "hosting/image_band.h"
#include "src/system/pxi.h"

// Turns library calls into command buffers for the second processor and hands the replies to the
// callbacks waiting for them. A command checks the state in the shared status record, registers
// its callback under its API id and is sent; wm_reply_callback later finds the callback by that
// id. Port data takes another route: received messages go to per-port callbacks, and a send
// carries its own callback in the message. WM_Init must succeed first, because the work area holds
// the status, the callback tables and the block that commands without arguments copy.
VX_IMAGE_BAND_OBJECT(WmLibraryData, vornax_band_wm_library, 128);

namespace {

WmLibraryData& g = vornax_band_wm_library;

u16 halfword(u32 address) { return *reinterpret_cast<volatile u16*>(static_cast<std::uintptr_t>(address)); }
void halfword_set(u32 address, u16 value) {
    *reinterpret_cast<volatile u16*>(static_cast<std::uintptr_t>(address)) = value;
}

// The index is not checked, so callers keep it below kWmCommandBuffers.
WmCommand* command_buffer(int index) {
    return static_cast<WmCommand*>(ipc_record_place(IpcRecord::WirelessCommands)) + index;
}

// The message queue of free command buffers.
void queue_init() {
    g.queue.slots = g.queue_slots;
    g.queue.capacity = kWmCommandBuffers;
    g.queue.first = 0;
    g.queue.used = 0;
    g.queue.waiting = 0;
    // Every buffer starts free, so used ends equal to the capacity.
    for (int i = 0; i < kWmCommandBuffers; ++i) {
        g.queue_slots[i] = p32_narrow(command_buffer(i));
        ++g.queue.used;
    }
}

// Sleeps until a buffer is free. The loop tests again after each wake, because another taker may
// have emptied the queue first.
WmCommand* queue_take() {
    for (;;) {
        const u32 saved = irq_flag_disable();
        if (g.queue.used > 0) {
            const u32 address = g.queue.slots.get()[g.queue.first];
            g.queue.first = (g.queue.first + 1) % g.queue.capacity;
            --g.queue.used;
            irq_flag_restore(saved);
            return p32_widen<WmCommand>(address);
        }
        irq_flag_restore(saved);
        OS_SleepThread(&g.queue.waiting);
    }
}

void queue_give(WmCommand* buffer) {
    const u32 saved = irq_flag_disable();
    // A full ring ignores the buffer, so no waiting entry is overwritten.
    if (g.queue.used < g.queue.capacity) {
        // The free slot lies used places after first, wrapped: in a ring of 4 with first 3 and
        // used 2, it is 5 % 4 = 1.
        g.queue.slots.get()[(g.queue.first + g.queue.used) % g.queue.capacity] = p32_narrow(buffer);
        ++g.queue.used;
    }
    irq_flag_restore(saved);
    if (g.queue.waiting) OS_WakeupThread(&g.queue.waiting);
}

// There is one slot per API id, so a second command of the same kind replaces the first one's
// callback. Callers register before sending, so that a quick reply finds it. Null is allowed, and
// the reply is then passed over.
void register_callback(u16 apiid, WmCallback* callback) {
    const u32 saved = irq_flag_disable();
    g.work->callbacks[apiid] = callback;
    irq_flag_restore(saved);
}

bool state_in(u16 state, int n, const u16* states) {
    for (int i = 0; i < n; ++i)
        if (states[i] == state) return true;
    return false;
}

// Callers test the result as a truth value and go on when it is zero, so kWmOk has to stay zero.
u16 check_states(std::initializer_list<u16> states) {
    if (!g.initialised || !g.work) return kWmIllegalState;
    return state_in(g.work->status->state, int(states.size()), states.begin()) ? kWmOk : kWmIllegalState;
}

// Every port layer learns of a connection or a loss.
void notify_ports(u16 state, u16 aid, const u8* mac) {
    WmWork* work = g.work;
    // One static record serves all ports. A port callback must copy what it wants to keep, since
    // the next port's number and argument overwrite it.
    WmPortRecord& notice = g.port_notice;
    std::memset(&notice, 0, sizeof notice);
    notice.apiid = kWmApiPortRecv;
    notice.error = kWmOk;
    notice.state = state;
    notice.aid = aid;
    std::memcpy(notice.mac, mac, sizeof notice.mac);
    notice.sequence = 0xFFFF;
    for (int port = 0; port < kWmPorts; ++port) {
        Fn32<WmPortCallback> callback = work->port_callbacks[port];
        if (!callback) continue;
        notice.port = static_cast<u16>(port);
        notice.argument = work->port_arguments[port];
        callback(&notice);
    }
}

// The count of 0 makes WM_SendCommand copy the fixed block, so behind the API id these commands
// carry whatever that block last held.
u16 send_plain(u16 apiid, WmCallback* callback, std::initializer_list<u16> states) {
    if (u16 result = check_states(states)) return result;
    register_callback(apiid, callback);
    return WM_SendCommand(apiid, 0);
}

}  // namespace

WmLibraryData& wm_library_data() { return g; }
WmWork* wm_work() { return g.work; }
// Null until WM_Init succeeds, and again once an end command has completed.
WmStatus* wm_status() { return g.work ? g.work->status.get() : nullptr; }

// The system layer's view of the library: its state word and its work record.
u32& wm_state_word() { return g.state_word; }
u32* wm_work_record() { return reinterpret_cast<u32*>(g.work.get()); }

// The work area must be aligned to 32 bytes and dma at most 3. The checks come before the first
// write, so a refusal leaves both the area and the library as they were.
u16 WM_Init(void* work_area, u16 dma) {
    if (g.initialised) return kWmIllegalState;
    if (!work_area || (reinterpret_cast<std::uintptr_t>(work_area) & 31) || dma > 3) return kWmInvalidParam;
    if (!PXI_IsRemoteReady(kWmTag, 1)) return kWmNoArm7;
    WmWork* work = static_cast<WmWork*>(work_area);
    std::memset(work, 0, sizeof *work);
    // These pointers lead into the work area itself, so they are set after the clear, and the area
    // must stay in place while the library runs.
    work->arm7_scratch = work->scratch;
    work->status = &work->status_block;
    work->fixed_param = work->fixed;
    work->reply = &work->reply_buffer;
    halfword_set(kWmReplyPendingHalfword, halfword(kWmReplyPendingHalfword) & ~1u);
    work->dma = dma;
    for (int port = 0; port < kWmPorts; ++port) {
        work->port_callbacks[port] = nullptr;
        work->port_arguments[port] = 0;
    }
    work->cleared_13c = 0;
    g.work = work;
    queue_init();
    g.initialised = 1;
    // Set last, so that no reply is handled before the work record and the buffer queue exist.
    PXI::SetFifoCallback(kWmTag, &wm_reply_callback);
    return kWmOk;
}

u16 WM_SendCommand(u16 apiid, u16 count, ...) {
    WmCommand* buffer = queue_take();
    // Without arguments the command is a copy of the fixed block, which is how func_02061e38
    // passes its fields; the API id is written over the start afterwards.
    if (count == 0) std::memcpy(buffer, g.work->fixed_param.get(), sizeof *buffer);
    buffer->apiid = apiid;
    va_list args;
    va_start(args, count);
    // Arguments are read as 32-bit values, so callers narrow pointers first. Arguments beyond 63
    // are dropped.
    for (u16 i = 0; i < count && i < 63; ++i) buffer->arguments[i] = va_arg(args, u32);
    va_end(args);
    const s32 sent = PXI_SendFifoWord(kWmTag, p32_narrow(buffer), false);
    queue_give(buffer);
    // kWmOperating says only that the word went out; whether the command worked comes with the
    // reply.
    return sent < 0 ? kWmFifoError : kWmOperating;
}

// The variadic twin of check_states. The states arrive promoted to int, hence the cast back to 16
// bits before comparing.
u16 wm_check_state(int n, ...) {
    if (!g.initialised || !g.work) return kWmIllegalState;
    const u16 state = g.work->status->state;
    va_list args;
    va_start(args, n);
    bool found = false;
    for (int i = 0; i < n; ++i)
        if (static_cast<u16>(va_arg(args, int)) == state) found = true;
    va_end(args);
    return found ? kWmOk : kWmIllegalState;
}

void wm_reply_callback(u32, u32 data, bool error) {
    // A word flagged as an error is not taken as an address, and the reply-pending bit stays as it
    // was.
    if (error) return;
    WmReply* reply = p32_widen<WmReply>(data);
    WmWork* work = g.work;
    const u16 apiid = reply->apiid;
    if (work && apiid < kWmApiCount) {
        // The command's own callback runs before the ports are told, so the session driver has
        // already asked to disconnect an unexpected station when the port layers hear of it.
        if (Fn32<WmCallback> callback = work->callbacks[apiid]) callback(reply);
        if (apiid == kWmApiStartParent || apiid == kWmApiStartConnect) {
            const auto* parent = reinterpret_cast<const WmStartParentReply*>(reply);
            // Both replies are read in the start-parent layout: the aid at +16,
            // the station address at +10.
            if (parent->state == kWmCodeConnected || parent->state == kWmCodeDisconnected)
                notify_ports(parent->state, parent->aid, parent->mac);
        }
        // Only an end without error that leaves the state at ready releases the work area; WM_Init
        // may then run again.
        if (apiid == kWmApiEnd && reply->error == kWmOk && work->status->state == kWmStateReady) {
            PXI::SetFifoCallback(kWmTag, nullptr);
            g.work = nullptr;
            g.initialised = 0;
        }
    } else if (work && apiid == kWmApiIndication) {
        // Tested before the callback, so the program stops even when no indication callback is
        // set.
        if (reply->error == 19) Crash();
        if (Fn32<WmCallback> callback = work->indication) callback(reply);
    } else if (work && apiid == kWmApiPortRecv) {
        auto* record = reinterpret_cast<WmPortRecord*>(reply);
        // The port number comes from the message and indexes both tables, so one out of range is
        // dropped.
        if (record->port < kWmPorts) {
            if (Fn32<WmPortCallback> callback = work->port_callbacks[record->port]) {
                record->argument = work->port_arguments[record->port];
                callback(record);
            }
        }
    } else if (work && apiid == kWmApiPortSend) {
        auto* send = reinterpret_cast<WmPortSendReply*>(reply);
        // Relabelled so that the callback sees the API id of the send it belongs to. That callback
        // comes from the record instead of the table, so sends in flight together can each have
        // their own.
        send->apiid = kWmApiSetMpData;
        if (Fn32<WmCallback> callback = Fn32<WmCallback>::from_raw(send->callback)) callback(reply);
    }
    // Cleared after the callbacks, so the bit stays set while the record is still being read.
    // Replies that match no branch come here too.
    halfword_set(kWmReplyPendingHalfword, halfword(kWmReplyPendingHalfword) & ~1u);
}

// ---- API calls ----

u16 func_02062380(WmCallback* callback) {
    if (u16 result = check_states({kWmStateReady})) return result;
    register_callback(kWmApiEnable, callback);
    WmWork* work = g.work;
    return WM_SendCommand(kWmApiEnable, 3, work->arm7_scratch.raw, work->status.raw, work->reply.raw);
}
// The required states fix the order down: a reset brings the radio to idle, power off works from
// idle, and disable works from stop.
u16 func_02062338(WmCallback* callback) { return send_plain(kWmApiDisable, callback, {kWmStateStop}); }
u16 func_020622f0(WmCallback* callback) { return send_plain(kWmApiPowerOn, callback, {kWmStateStop}); }
u16 func_020622a8(WmCallback* callback) { return send_plain(kWmApiPowerOff, callback, {kWmStateIdle}); }

u16 func_02062200(WmCallback* callback) {
    if (!g.initialised || !g.work) return kWmIllegalState;
    // This relies on the numeric order of the states: idle and everything above it may be reset.
    if (g.work->status->state < kWmStateIdle) return kWmIllegalState;
    register_callback(kWmApiReset, callback);
    return WM_SendCommand(kWmApiReset, 0);
}

u16 func_020620b0(WmCallback* callback, WmParentParam* param) {
    if (u16 result = check_states({kWmStateIdle})) return result;
    if (!param) return kWmInvalidParam;
    if (param->user_length != 0 && !param->user_data) return kWmInvalidParam;
    // With sizes_given set, the extra bytes count towards the 512 limit, so a parent send may be
    // at most 470 and a child send at most 506.
    const u32 parent_extra = param->sizes_given ? 42 : 0;
    const u32 child_extra = param->sizes_given ? 6 : 0;
    if (u32{param->parent_send} + parent_extra > 512 || u32{param->child_send} + child_extra > 512)
        return kWmInvalidParam;
    register_callback(kWmApiSetParentParam, callback);
    return WM_SendCommand(kWmApiSetParentParam, 1, p32_narrow(param));
}

u16 func_02061fdc(WmCallback* callback) { return send_plain(kWmApiStartParent, callback, {kWmStateIdle}); }

u16 func_02061e38(WmCallback* callback, const void* target, const u8* ssid) {
    if (u16 result = check_states({kWmStateIdle})) return result;
    if (!target) return kWmInvalidParam;
    register_callback(kWmApiStartConnect, callback);
    u8* fixed = g.work->fixed_param;
    // The clear removes the previous connect's fields and leaves the 24 ssid bytes zero when none
    // is given. The id goes at 0, the target's address at 4 and the ssid at 8.
    std::memset(fixed, 0, 256);
    const u32 apiid = kWmApiStartConnect;
    const u32 address = p32_narrow(target);
    std::memcpy(fixed, &apiid, 4);
    std::memcpy(fixed + 4, &address, 4);
    if (ssid) std::memcpy(fixed + 8, ssid, 24);
    return WM_SendCommand(kWmApiStartConnect, 0);
}

u16 func_02061d30(WmCallback* callback, u16 aid) {
    if (u16 result = check_states({kWmStateParent, kWmStateMpParent, kWmStateChild, kWmStateMpChild, kWmStateDcf}))
        return result;
    const WmStatus* status = g.work->status;
    const bool parent = status->state == kWmStateParent || status->state == kWmStateMpParent;
    // A parent names a child by aid 1 to 15 whose mp_ready bit is set; in the other states only
    // aid 0 is accepted.
    if (parent) {
        if (aid < 1 || aid > 15) return kWmInvalidParam;
        if (!(status->mp_ready & (1u << aid))) return kWmNoChild;
    } else if (aid != 0) {
        return kWmInvalidParam;
    }
    register_callback(kWmApiDisconnect, callback);
    // The aid travels as a bit: 3 becomes 8, and a child's 0 becomes 1.
    return WM_SendCommand(kWmApiDisconnect, 1, u32{1} << aid);
}

u16 func_020625fc(WmCallback* callback, void* recv, u16 recv_size, void* send, u16 send_size, const u32 timing[6]) {
    if (u16 result = check_states({kWmStateParent, kWmStateChild})) return result;
    // Tested ahead of the sizes, because the size queries answer 0 while MP is active and would
    // then set no minimum.
    if (g.work->status->mp_active == 1) return kWmIllegalState;
    if (recv_size < wm_mp_recv_size() || (recv_size & 63) || send_size < wm_mp_send_size() || (send_size & 31))
        return kWmInvalidParam;
    register_callback(kWmApiStartMp, callback);
    // The receive size goes out halved, the send size whole: the session's 1152 and 544 become 576
    // and 544.
    return WM_SendCommand(kWmApiStartMp, 10, p32_narrow(recv), u32{recv_size} / 2, p32_narrow(send), u32{send_size},
                          timing[0], timing[1], timing[2], timing[3], timing[4], timing[5]);
}

u16 func_02062428(WmCallback* callback, const void* data, u16 length, u16 destination, u16 port, u16 priority,
                  u32 argument) {
    if (u16 result = check_states({kWmStateMpParent, kWmStateMpChild})) return result;
    if (!data) return kWmInvalidParam;
    const WmStatus* status = g.work->status;
    const bool parent = status->state == kWmStateMpParent;
    if (parent && status->mp_ready == 0) return kWmNoChild;
    // The parent needs 4 bytes beside the data and a child 2: with a send size of 512 they may
    // send 508 and 510.
    if (length == 0 || u32{length} + (parent ? 4 : 2) > status->mp_send_size) return kWmInvalidParam;
    // The callback and its argument travel in the message, so nothing is registered under the API
    // id.
    return WM_SendCommand(kWmApiSetMpData, 7, p32_narrow(data), u32{length}, u32{destination}, u32{port},
                          u32{priority}, p32_narrow(reinterpret_cast<const void*>(callback)), argument);
}

u16 wm_set_mp_data(WmCallback* callback, const void* data, u16 length, u16 destination, u16 port, u16 priority) {
    return func_02062428(callback, data, length, destination, port, priority, 0);
}

// ---- Queries ----

u16 wm_mp_send_size() {
    if (check_states({kWmStateParent, kWmStateChild})) return 0;
    const WmStatus* status = g.work->status;
    if (status->mp_active) return 0;
    // Rounds up to a multiple of 32: 100 gives 128. The zeros above mean a wrong state or MP
    // already active.
    return static_cast<u16>((status->mp_send_size + 31) & ~31);
}

u16 wm_mp_recv_size() {
    if (check_states({kWmStateParent, kWmStateChild})) return 0;
    const WmStatus* status = g.work->status;
    if (status->mp_active) return 0;
    const u32 peer = status->mp_peer_send_size;
    // The sum is rounded down to a multiple of 64: a peer size of 512 gives 1186, then 1152, the
    // session's receive size.
    if (status->state == kWmStateChild) return static_cast<u16>((2 * peer + 162) & ~63u);
    // The parent needs room for each child: three children with a peer size of 32 give 3 x 88 + 82
    // = 346, then 320.
    return static_cast<u16>((status->max_children * (2 * peer + 24) + 82) & ~63u);
}

u16 wm_read_status(WmStatus* out) {
    if (!out) return kWmInvalidParam;
    if (!g.initialised || !g.work) return kWmIllegalState;
    std::memcpy(out, g.work->status.get(), sizeof *out);
    return kWmOk;
}

u16 wm_set_ind_callback(WmCallback* callback) {
    if (!g.initialised || !g.work) return kWmIllegalState;
    const u32 saved = irq_flag_disable();
    g.work->indication = callback;
    irq_flag_restore(saved);
    return kWmOk;
}

u16 wm_set_port_callback(u16 port, WmPortCallback* callback, void* argument) {
    if (!g.initialised || !g.work) return kWmIllegalState;
    if (port >= kWmPorts) return kWmInvalidParam;
    // Callback and argument change together with interrupts disabled, so the reply handler cannot
    // pair a new callback with an old argument. A null callback closes the port to messages and
    // notices.
    const u32 saved = irq_flag_disable();
    g.work->port_callbacks[port] = callback;
    g.work->port_arguments[port] = p32_narrow(argument);
    irq_flag_restore(saved);
    return kWmOk;
}

// Clears the band only. The FIFO callback stays registered, and with no work record it just clears
// the reply-pending bit.
void wm_library_reset_for_tests() { g = WmLibraryData{}; }
