/*
 * Compares texts, calls functions through an object's slot table, looks up words in the game's
 * data with a fallback for an index out of range, and advances screen motion, a player's step and
 * a model's polygon mode. The routines stand largely apart: the two slot calls share one lookup,
 * and the motion step builds on the rounded fixed-point product. The motion records and the latch
 * byte carry state from one call to the next.
 */
#include "src/framework/small_game_routines.h"

#include <cstdint>
#include <cstring>

#include "hal/boot/small_game_routines_services.h"
#include "hosting/image_band.h"
#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "src/framework/fx_math.h"
#include "src/game_services.h"
#include "src/twod/twod_game_services.h"
#include "src/models/model.h"

namespace {
struct VcallLatch {
    u8 latch;
};
}  // namespace

// The game's latch byte of vcall_slot5_latch, in the console image.
VX_IMAGE_BAND_OBJECT(VcallLatch, vx_vcall_latch, 16);

u8& game_vcall_latch_byte() { return vx_vcall_latch.latch; }

namespace {

// A word of the text at an aligned address. The compare reads whole aligned
// words, which may run past the text's terminator inside the same word.
__attribute__((no_sanitize("address"))) u32 aligned_word(const u8* p) {
    u32 w;
    std::memcpy(&w, p, 4);
    return w;
}

// The seat word of an object's slot.
u32 seat_slot(void* receiver, int slot) {
    // The object's first word is the 32-bit address of its slot table, so it is widened to a host
    // pointer before the indexing.
    u32 seat = *static_cast<const u32*>(receiver);
    return p32_widen<const u32>(seat)[slot];
}

// Adding 2048, half of 4096, rounds to the nearest step: a raw product of 2048 gives 1, 2047 gives
// 0. The product needs 64 bits before the shift.
s32 fx_mul_round(s32 a, s32 b) { return s32((s64(a) * s64(b) + 2048) >> 12); }

// The address of a default record of the game's data (0 without one).
u32 record_address(const u32* record) { return record ? p32_narrow(record) : 0; }

}  // namespace

__attribute__((no_sanitize("address"))) int string_compare(const char* a, const char* b) {
    const u8* pa = reinterpret_cast<const u8*>(a);
    const u8* pb = reinterpret_cast<const u8*>(b);
    if (*pa != *pb) return int(*pa) - int(*pb);
    // Whole words can be read only if both pointers reach a four-byte boundary together; otherwise
    // the byte loop below does all the work.
    if ((reinterpret_cast<std::uintptr_t>(pa) & 3) == (reinterpret_cast<std::uintptr_t>(pb) & 3)) {
        while (reinterpret_cast<std::uintptr_t>(pa) & 3) {
            if (*pa != *pb) return int(*pa) - int(*pb);
            if (*pa == 0) return 0;
            ++pa;
            ++pb;
        }
        for (;;) {
            u32 wa = aligned_word(pa);
            // Stops at a word holding a zero byte, and also at bytes of 0x81 and above; the byte
            // loop then finishes from here. Testing one text is enough, since a terminator only in
            // the other makes the words differ.
            if ((wa - 0x01010101u) & 0x80808080u) break;
            u32 wb = aligned_word(pb);
            // The highest differing byte, the later character, decides the sign: at aligned
            // addresses "xabz" against "xbaz" gives 1. Only zero or non-zero is a dependable
            // answer.
            if (wa != wb) return wa > wb ? 1 : -1;
            pa += 4;
            pb += 4;
        }
    }
    for (;; ++pa, ++pb) {
        if (*pa != *pb) return int(*pa) - int(*pb);
        if (*pa == 0) return 0;
    }
}

u32 text_length(const char* text) { return u32(std::strlen(text)); }

void vcall_slot6(void* receiver) {
    using Slot = void(void*);
    reinterpret_cast<Slot*>(std::uintptr_t(seat_slot(receiver, 6)))(receiver);
}

u8 vcall_slot5_latch(void* receiver) {
    using Slot = u8(void*);
    u8 answer = reinterpret_cast<Slot*>(std::uintptr_t(seat_slot(receiver, 5)))(receiver);
    if (answer) return answer;
    if (game_vcall_latch_byte() == 0) game_vcall_latch_byte() = 1;
    return 0;
}

bool CheckCharAndModeBytes() { return game_current_character_byte() != 3 && GetGameMode() != 1; }

u32 table392_lookup(u32 index) {
    const DataTable<const u32> table = data_table<const u32>("routines.index_table");
    if (index < 392 && index < table.count) return table[index];
    return record_address(data_binding<const u32>("routines.index_default"));
}

u32 level_record() {
    const s8 level = game_level_words().current_level;
    const DataTable<const u32> table = data_table<const u32>("routines.level_records");
    if (level >= 0 && level <= 51 && static_cast<u32>(level) < table.count) return table[static_cast<u32>(level)];
    return record_address(data_binding<const u32>("routines.level_default"));
}

// An index past the game's table reads nothing: 0.
u32 table_word_at(u32 index) {
    const DataTable<const u32> table = data_table<const u32>("routines.word_table");
    return index < table.count ? table[index] : 0;
}

void motion_set_home_then_orbit(ScreenMotionRecord* set, int index) {
    ScreenMotionRecord& r = set[index];
    // A delay of 10 holds the record still for ten calls; the eleventh moves it.
    if (r.delay) {
        --r.delay;
        return;
    }
    if (r.phase == 0) {
        r.x += fx_mul_round(cos_of(r.angle), r.speed);
        r.y += fx_mul_round(sin_of(r.angle), r.speed);
        // Slows the approach until the speed is below 0x2000, so it never falls under 7904 here
        // and the record keeps moving.
        if (r.speed >= 0x2000) r.speed -= 288;
        s32 dx = (r.target_x - r.x) >> 12;
        s32 dy = (r.target_y - r.y) >> 12;
        if (dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2) {
            r.turned = 0;
            r.phase = 1;
            // Three quarters of a turn, so the orbit starts straight above the centre.
            r.angle = 0xC000;
            return;
        }
        u16 wanted = u16(cstd::atan2(dy, dx));
        if (wanted > r.angle) {
            u16 next = u16(r.angle + 256);
            // Turns by at most 256 and stops on the wanted heading: from 0x4000 towards 0x4080 the
            // step would reach 0x4100, so 0x4080 is taken.
            r.angle = next >= wanted ? wanted : next;
        } else if (wanted < r.angle) {
            u16 next = u16(r.angle - 256);
            r.angle = next <= wanted ? wanted : next;
        }
        return;
    }
    r.x = 0x80000 + fx_mul_round(cos_of(r.angle), r.radius);
    r.y = 0x60000 + fx_mul_round(sin_of(r.angle), r.radius);
    r.angle = u16(r.angle + r.angular_speed);
    r.turned += r.angular_speed;
    // Only the step of the last counted record restarts the set, index 2 for a count of 3, and
    // record 0's turn decides. At 512 a call a full turn takes 128 calls.
    if (index == unlock_bits_count() - 1 && set[0].turned >= 0x10000) {
        const u16* restart = data_binding<const u16>("routines.restart_angles");
        for (int k = 0; k < 4; ++k) {
            ScreenMotionRecord& m = set[k];
            if (!m.active) continue;
            m.state = 1;
            // Position, speed and target are kept, so the record homes again from where its orbit
            // ended.
            m.phase = 0;
            m.frame_counter = 0;
            m.radius = 0x38000;
            m.angle = restart ? restart[k] : 0;
            m.turned = 0;
            m.angular_speed = 512;
        }
    }
}

s32 player_step_state_main(void* player) {
    PlayerStepBytes bytes = player_step_bytes(player);
    switch (bytes.mode) {
    case 8: case 9: case 11: case 12: case 16: case 18:
        if (void* camera = current_camera()) camera_player_request_set(camera, player);
        break;
    default:
        break;
    }
    // The table has seven entries; a step byte past them runs nothing.
    const u32* table = player_step_table();
    if (table && bytes.step < 7) {
        // Entries are two words long and the first is the function: step 3 reads word 6.
        u32 function = table[bytes.step * 2];
        if (function != 0) player_action_dispatch(player, function);
    }
    if (!bytes.flag) player_advance_anim(player);
    return 1;
}

void model_entry_mode_step(MaterialRecord* entry, u32 mode) {
    // Clears bits 4-5 before setting them: 0x3F with mode 1 becomes 0x1F. A mode above 3 would
    // spill into the bits above.
    entry->polygon_attr = (mode << 4) | (entry->polygon_attr & ~0x30u);
}

void model_entry_mode_set(Model* model, u32 mode) {
    const auto* header = reinterpret_cast<const u32*>(model->data.file.get());
    MaterialRecord* entries = model->data.materials.get();
    if (!header || !entries) return;
    for (u32 i = 0; i < header[9]; ++i) model_entry_mode_step(entries + i, mode);
}
