// The game's input words in a solo run: the host's keys, pad and stylus land
// in the per-slot receive records, the same words a session's multiplayer
// step fills, and the game's key read turns them into every player's touch
// and pad words. A scene frame writes its own receive record (the title and
// the file select read those records); the level loop's download-play step
// fills them from the key register and the touch samples.
#include <cstdint>

#include "hal/ipc/tsc_arm7.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hal/online/comms_conductor.h"
#include "hal/online/comms_seam.h"
#include "hal/online/fanout.h"
#include "hal/online/mp_frame_step.h"
#include "host/frame/frame_loop_services.h"
#include "qvo/io/io.h"
#include "render/input/input_services.h"
#include "src/player/player_services.h"
#include "src/system/touch_panel.h"

namespace {

constexpr u32 kRegKeyInput = 0x04000130;
constexpr u32 kExtraKeys = 0x027FFFA8;
constexpr u16 kKeyMask = 0x2FFF;
constexpr u16 kPenUpPoint = 255;

// The slot this console's own input goes to: the game's local player, slot 0
// when that index is not a slot.
int own_slot() {
    const int slot = GetLocalPlayerIndex();
    return slot >= 0 && slot < kMpSlots ? slot : 0;
}

// The newest sample of the ring the stylus feeds: the touch panel's, which
// the touch controller fills, or, with that ring off, the nine-slot buffer
// the stylus writes itself.
bool newest_sample(u16* x, u16* y) {
    if (tp_ring_enabled()) {
        const TpState& s = data_020a80cc();
        const TpSample* ring = s.ring.get();
        if (!ring || s.ring_entries == 0 || s.ring_entries > kTpRingEntries || s.cursor >= s.ring_entries) return false;
        const TpSample& e = ring[s.cursor];
        if (e.touch == 0 || e.validity != 0) return false;
        *x = e.x;
        *y = e.y;
        return true;
    }
    const MpGameData& d = mp_game_data();
    const u32 newest = (touch_ring_position() + kTouchRingEntries - 1) % kTouchRingEntries;
    const MpTouchSample& e = d.ring[newest];
    if (e.touch == 0 || e.invalid != 0) return false;
    *x = e.x;
    *y = e.y;
    return true;
}

}  // namespace

// The game's key read: every one of the cartridge's four slots takes its touch
// word and its key words (held, newly pressed, released, previous) from its
// receive record, as the fan-out does for a session.
void func_02023498() {
    comms_fanout_touch();
    comms_fanout_keys();
}

// The owner's input step: the slot this console owns (the local player's,
// which under owner sync need not be slot 0) reads its newly pressed keys in
// both of its pressed words.
void owner_input_step() {
    const int slot = own_slot();
    if (slot >= 4) return;
    game_keys_pressed_copy(slot) = game_keys_pressed(slot);
}

// A scene frame's input: the key word into the key registers (active low),
// as the level loop's conductor writes it.
void input_publish_frame() {
    const u16 keys = scene_key_word();
    io_write(kRegKeyInput, static_cast<u16>(~keys & kKeyMask), 2);
    *reinterpret_cast<volatile u16*>(std::uintptr_t{kExtraKeys}) = 0;
}

bool scene_touch_read(u16* x, u16* y) {
    u16 tx = kPenUpPoint, ty = kPenUpPoint;
    const bool pen = newest_sample(&tx, &ty);
    if (x) *x = pen ? tx : kPenUpPoint;
    if (y) *y = pen ? ty : kPenUpPoint;
    return pen;
}

// The online side's key word a scene adds to its own: the conductor's
// injected keys when a test injects them, else none.
u16 online_pad_word() { return comms_inject_keys(); }

// The scene's receive record for this console's slot: the touch point (255
// while the pen is up), the pen, a zero word, the fresh flag and the keys;
// every other slot reads the same record, as the multiplayer step's solo arm
// copies it. Then the game's key read. With a session installed the records
// and the input words are the session's step's and its fan-out's alone.
void scene_input_publish(u16 x, u16 y, bool pen, u16 keys) {
    if (comms_get_transport()) return;
    MpGameData& d = mp_game_data();
    const int slot = own_slot();
    MpReceiveRecord& r = d.receive[slot];
    r.stylus_x = pen ? x : kPenUpPoint;
    r.stylus_y = pen ? y : kPenUpPoint;
    r.touch = pen ? 1 : 0;
    r.unused_0a = 0;
    r.flags = static_cast<u16>(r.flags | kMpFresh);
    r.keys = static_cast<u16>(keys & kKeyMask);
    for (int other = 0; other < kMpSlots; ++other)
        if (other != slot) d.receive[other] = r;
    func_02023498();
}
