// The game's data sharing (the MP unit): a ring of four data sets, each holding
// one record per aid of the sharing group, sent by the parent and received by
// the children on the unit's port.
#include <bit>
#include <cstring>

#include "hal/threads/boot2_thread.h"
#include "src/wireless/wl_session.h"

namespace {

u16 popcount16(u32 bits) { return static_cast<u16>(std::popcount(bits & 0xFFFFu)); }

// Answers 0 for a parent and also while there is no status block, so a caller that needs the
// library to be running must check that separately.
u16 own_aid() {
    const WmStatus* status = wm_status();
    return status ? status->aid : 0;
}
u16 connected_children() {
    const WmStatus* status = wm_status();
    return status ? status->children : 0;
}

void send_done(void* reply);

// Sends a set to the connected children of the group; 0 when it was sent or
// there was nobody to send to, 1 after a failure (the unit fails).
int send_set(WmMpUnit* unit, int index) {
    // Bit 0 of the group stands for the parent and connected_children() supplies the other bits,
    // so group members that are not connected are left out of the destination.
    const u16 destination = static_cast<u16>(connected_children() & unit->group);
    const u16 result = wm_set_mp_data(&send_done, unit->sets[index], unit->set_length, destination, unit->port, 1);
    // With nobody to send to, the ring moves on here instead of in send_done: the slot's sequence
    // becomes 0xFFFF and send_index steps to the next set.
    if (result == kWmNoChild) {
        unit->sequence[index] = 0xFFFF;
        unit->send_index = static_cast<u16>((unit->send_index + 1) % 4);
        return 0;
    }
    // kWmOperating is the usual answer to a command that was sent; send_index then waits for
    // send_done.
    if (result == kWmOk || result == kWmOperating) return 0;
    unit->state = kMpUnitFailed;
    return 1;
}

void send_done(void* reply) {
    WmMpUnit* unit = wl_session().mp_unit;
    if (!unit) return;
    const auto* r = static_cast<const WmPortSendReply*>(reply);
    if (r->error == kWmSendRefused) {
        if (own_aid() != 0) {
            // Adding 3 modulo 4 steps one set back, so index 0 becomes 3. A child takes a refused
            // send as a case for another try, while a parent fails the unit.
            unit->send_index = static_cast<u16>((unit->send_index + 3) % 4);
            unit->state = kMpUnitRetry;
        } else {
            unit->state = kMpUnitFailed;
        }
        return;
    }
    if (r->error) {
        unit->state = kMpUnitFailed;
        return;
    }
    if (own_aid() == 0) {
        // The reply names no set, so its sequence is stored under send_index; this relies on
        // replies arriving in the order of the sends.
        unit->sequence[unit->send_index] = static_cast<u16>(r->word >> 1);
        unit->send_index = static_cast<u16>((unit->send_index + 1) % 4);
    }
}

void parent_port(WmPortRecord* record) {
    WmMpUnit* unit = p32_widen<WmMpUnit>(record->argument);
    if (!unit) return;
    if (record->error) {
        unit->state = kMpUnitFailed;
        return;
    }
    if (record->state == kWmCodeConnected) {
        wm_share_step(unit, 0);
    } else if (record->state == kWmCodeDisconnected) {
        // Clearing a pending bit reads and rewrites a halfword that the other ring code also
        // changes, so interrupts stay off for it. For aid 2, keep is 0xFFFB.
        const u32 saved = irq_flag_disable();
        const u16 keep = static_cast<u16>(~(1u << (record->aid & 15)));
        set_pending(unit->sets[unit->current]) &= keep;
        if (unit->double_mode) set_pending(unit->sets[(unit->current + 1) % 4]) &= keep;
        irq_flag_restore(saved);
        wm_share_step(unit, 0);
        // In double mode the lost child may have been the last one awaited in both open sets, so a
        // second step can close the second of them.
        if (unit->double_mode) wm_share_step(unit, 0);
    } else if (record->state == kWmCodeReceived) {
        // The record is filed first, because it may be the last one the current set was waiting
        // for, and the step then closes and sends that set.
        func_02062990(unit, record->aid, record->data);
        wm_share_step(unit, 0);
    }
}

void child_port(WmPortRecord* record) {
    WmMpUnit* unit = p32_widen<WmMpUnit>(record->argument);
    if (!unit) return;
    if (record->error) {
        unit->state = kMpUnitFailed;
        return;
    }
    if (record->state != kWmCodeReceived) return;
    u32 length = record->length;
    // An unexpected length is cut to the 256 bytes of a set. The unit's own set_length needs no
    // cut, since set-up keeps it at 256 or less.
    if (length != unit->set_length && length > 256) {
        length = 256;
    } else if (length < 4) {
        return;
    }
    const u8* data = record->data;
    if (!data) return;
    u16 first;
    std::memcpy(&first, data, sizeof first);
    // A set that starts with a zero halfword is dropped without advancing current, so the next
    // arrival uses the same slot.
    if (first == 0) return;
    std::memcpy(unit->sets[unit->current], data, length);
    unit->sequence[unit->current] = static_cast<u16>(record->sequence >> 1);
    unit->current = static_cast<u16>((unit->current + 1) % 4);
}

}  // namespace

// Starts sharing on a port. MP must already be running as parent or child, and the arguments are
// checked before the unit is wiped. A parent sends its first set or sets here; a child just
// registers its port callback.
u16 func_020631dc(WmMpUnit* unit, u16 port, u16 bitmap, u16 stride, bool double_mode) {
    const WmStatus* status = wm_status();
    if (!status || (status->state != kWmStateMpParent && status->state != kWmStateMpChild) || status->mp_active != 1)
        return kWmIllegalState;
    if (!unit || port >= kWmPorts || bitmap == 0) return kWmInvalidParam;
    std::memset(unit, 0, sizeof *unit);
    unit->port = port;
    unit->stride = stride;
    unit->double_mode = double_mode ? 1 : 0;
    const u16 aid = status->aid;
    unit->group = static_cast<u16>(bitmap | (1u << (aid & 15)));
    unit->aids = popcount16(unit->group);
    const u32 length = u32{stride} * unit->aids;
    // Records may take 252 bytes, which with the 4-byte header fills a 256-byte set: 7 aids of 36
    // bytes fit, 4 aids of 64 do not. The zeroed group makes func_02062990 ignore a refused unit.
    if (length >= 253) {
        unit->group = 0;
        return kWmInvalidParam;
    }
    unit->set_length = static_cast<u16>(length + 4);
    unit->state = kMpUnitRunning;
    if (aid != 0) {
        unit->send_index = 3;
        wm_set_port_callback(port, &child_port, unit);
        return kWmOk;
    }
    // Members that are not connected yet are not awaited, or a set could never close. Bit 0 keeps
    // the parent's own record among those awaited.
    const u16 pending = static_cast<u16>(unit->group & (status->children | 1u));
    for (auto& set : unit->sets) set_pending(set) = pending;
    wm_set_port_callback(port, &parent_port, unit);
    // Double mode starts with two sets sent, leaving current at 2 instead of 1.
    const int sends = unit->double_mode ? 2 : 1;
    for (int i = 0; i < sends; ++i) {
        unit->current = static_cast<u16>((unit->current + 1) % 4);
        if (send_set(unit, i)) return kWmFailed;
    }
    return kWmOk;
}

// Closes the parent's current set once no record is awaited, opens the next and sends the closed
// one. Does nothing on a child or while a pending bit remains, so it may be called after every
// event.
void wm_share_step(WmMpUnit* unit, u16 flag) {
    if (!unit || own_aid() != 0) return;
    const u32 saved = irq_flag_disable();
    const u16 current = unit->current;
    u8* finished = unit->sets[current];
    if (set_pending(finished) != 0) {
        irq_flag_restore(saved);
        return;
    }
    // Clears the set just beyond those about to collect. With current at 1 in double mode, sets 2
    // and 3 collect next and set 0 is wiped; in single mode set 2 collects and set 3 is wiped.
    u8* cleared = unit->sets[(current + (unit->double_mode ? 3 : 2)) % 4];
    std::memset(cleared, 0, 256);
    set_pending(cleared) = static_cast<u16>((connected_children() | 1u) & unit->group);
    unit->current = static_cast<u16>((current + 1) % 4);
    // The pending word, now 0, is reused to carry a group bitmap, from which func_02062778 works
    // out where a record lies.
    set_pending(finished) = flag == 1 ? static_cast<u16>(unit->group & ~1u) : unit->group;
    irq_flag_restore(saved);
    // The saved index is needed here, since unit->current already names the next set.
    send_set(unit, current);
}

// Files one aid's record in the current set, or in the following one in double mode if the current
// set already has it. A further record is dropped. A null block files zeros and still counts as
// delivered.
void func_02062990(WmMpUnit* unit, u16 aid, const u8* block) {
    if (!unit || aid > 15 || !(unit->group & (1u << aid))) return;
    u8* set = unit->sets[unit->current];
    if (!(set_pending(set) & (1u << aid))) {
        if (!unit->double_mode) return;
        set = unit->sets[(unit->current + 1) % 4];
        if (!(set_pending(set) & (1u << aid))) return;
    }
    // The place comes from the whole group and not from the pending bits, which shrink as records
    // arrive and would shift the later ones.
    u8* place = func_02062734(set, unit->group, unit->stride, aid);
    const u32 saved = irq_flag_disable();
    if (block)
        std::memcpy(place, block, unit->stride);
    else
        std::memset(place, 0, unit->stride);
    set_pending(set) &= static_cast<u16>(~(1u << aid));
    set_done(set) |= static_cast<u16>(1u << aid);
    irq_flag_restore(saved);
}

// Gives a pointer into the set itself, or null when the aid's done bit is clear.
u8* func_02062778(WmMpUnit* unit, u8* set, u16 aid) {
    if (!unit || !set || aid > 15) return nullptr;
    if (!(set_done(set) & (1u << aid))) return nullptr;
    return func_02062734(set, set_pending(set), unit->stride, aid);
}

// Records lie packed in aid order behind the 4-byte header. With bitmap 0x000D, stride 8 and aid
// 3, two lower bits are set, so the record starts at byte 4 + 16 = 20.
u8* func_02062734(u8* set, u16 bitmap, u16 stride, u16 aid) {
    return set + 4 + u32{stride} * popcount16(bitmap & ((1u << (aid & 15)) - 1u));
}
