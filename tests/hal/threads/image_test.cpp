// The system layer's words travel with the console memory image: a savestate
// copies the image (.qvstate and the register block), the words change, the
// copy is put back, and every word reads as it did when the copy was taken.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hal/boot/boot_os.h"
#include "hal/threads/boot2_thread.h"
#include "hal/threads/irq.h"
#include "hal/threads/os_thread.h"
#include "hal/threads/timer0.h"
#include "hosting/types.h"
#include "qvo/io/io.h"
#include "src/system/pxi.h"
#include "src/system/touch_panel.h"
#include "tests/support/thread_child.h"

// The bounds of the image in memory. ImageCopy takes and rewrites the whole range between them, so
// a word survives put_back() if it lies in this range or in the register block, or if the timer's
// own restore brings it back.
extern "C" u8 vornax_qvstate_begin[];
extern "C" u8 vornax_qvstate_end[];

namespace {

// What a savestate takes of the console: the .qvstate image and the registers.
struct ImageCopy {
    std::vector<u8> image;
    std::vector<u8> registers;
    void take() {
        // The save comes first: it writes timer 0's live state into its record, and the bytes
        // copied next have to hold that fresh record.
        timer0_state_save();
        image.assign(vornax_qvstate_begin, vornax_qvstate_end);
        // The registers are read at their fixed address, so the block has to be in place; the test
        // asks child_registers_ready() before it gets here.
        const u8* block = reinterpret_cast<const u8*>(std::uintptr_t{0x04000000});
        registers.assign(block, block + 0x2000);
    }
    void put_back() const {
        // Both areas go back with the sizes they were taken with, so take() has to run first; an
        // empty copy would write nothing.
        std::memcpy(vornax_qvstate_begin, image.data(), image.size());
        std::memcpy(reinterpret_cast<void*>(std::uintptr_t{0x04000000}), registers.data(), registers.size());
        // Last, because it works from the record that the first memcpy has just put back, and sets
        // the timer registers over the copied ones.
        timer0_state_restore();
    }
};

// The bodies stay empty because only the addresses matter: read_words() compares entries with
// handler_a, callback_a and g_alarm_a and keeps each answer as 0 or 1.
void handler_a() {}
void handler_b() {}
void callback_a(void*) {}

OsAlarm g_alarm_a, g_alarm_b;

struct Words {
    u32 pending, blocked, current_id, vblank_queue, sleep_queue, frame_wait, divider;
    u32 irq_entry_is_a, callback_row_is_a, callback_argument, check_word;
    u32 irq_flag, processor_mode, in_interrupt, halts, owed;
    u32 timer_count, timer_reload_seen;
    u64 tick_overflows;
    u32 alarm_head_is_a, status_word, vblank_count, halt_key_state;
    u32 ch12_flag, touch_pen, touch_cursor;
};

Words read_words() {
    Words w{};
    const OSThreadInfo& m = data_020a6134();
    w.pending = m.pending;
    w.blocked = m.blocked;
    // A null current thread reads as 99, so it is not dereferenced and cannot be mistaken for
    // thread id 0.
    w.current_id = m.current ? m.current->id : 99;
    w.vblank_queue = data_0209d4fc();
    w.sleep_queue = data_0209d500();
    w.frame_wait = data_0209d4f0();
    w.divider = game_frame_divider();
    w.irq_entry_is_a = irq_table()[5].get() == &handler_a;
    w.callback_row_is_a = data_020a60f4()[1].function.get() == &callback_a;
    w.callback_argument = data_020a60f4()[1].argument;
    w.check_word = irq_check_word();
    w.irq_flag = irq_flag_query();
    w.processor_mode = ARMProcessorMode();
    w.in_interrupt = irq_in_interrupt_count();
    w.halts = halt_counter();
    w.owed = owed_vblank_counter();
    w.timer_count = static_cast<u32>(io_read(kRegTm0CntL, 2));
    w.timer_reload_seen = timer0_record().reload;
    w.tick_overflows = tick_state().overflows;
    w.alarm_head_is_a = alarm_list().head.get() == &g_alarm_a;
    w.status_word = game_status_word();
    w.vblank_count = data_0209d514();
    w.halt_key_state = halt_state().key_state;
    w.ch12_flag = pxi_ch12_flag();
    w.touch_pen = data_020a80cc().pen;
    w.touch_cursor = data_020a80cc().cursor;
    return w;
}

// Sets every word to one of two sets of values.
void write_words(bool first) {
    const u32 k = first ? 1 : 2;
    // One halt that ends nothing: the frame-wait flag down, no sleeper on the
    // vertical-blank queue and a budget above the count.
    game_frame_divider() = k + 1;
    // With the divider at k + 1 the budget is 2 in the first set and 3 in the second, while the
    // halt count goes to 1 and then to 2. If either halt ended a wait, the count would start over
    // and the two sets could read the same.
    data_0209d4f0() = 0;
    data_0209d4fc() = 0;
    idle_halt_step();
    OSThreadInfo& m = data_020a6134();
    m.pending = static_cast<u16>(k);
    m.blocked = static_cast<u16>(k + 4);
    // Needs entries 0 and 1 of the table filled, hence the thread_boot() call before the first
    // set. read_words() follows this pointer to get the id.
    m.current = m.table[first ? 0 : 1];
    data_0209d4fc() = static_cast<u16>(0x10 * k);
    data_0209d500() = static_cast<u16>(0x100 * k);
    data_0209d4f0() = static_cast<u8>(k);
    game_frame_divider() = k + 1;
    irq_table()[5] = first ? &handler_a : &handler_b;
    data_020a60f4()[1].function = first ? &callback_a : nullptr;
    data_020a60f4()[1].argument = 0x1000 * k;
    irq_check_word() = 0xF0 * k;
    if (first) irq_flag_disable();
    else irq_flag_enable();
    if (first) {
        irq_mode_enter();
        irq_in_interrupt_raise();
    } else {
        // Takes back the mode and the count that the first set raised, so write_words(true) has to
        // run before write_words(false).
        irq_mode_leave();
        irq_in_interrupt_lower();
    }
    // Timer 0: started with a reload, then advanced a frame.
    io_write(kRegTm0CntH, 0, 2);
    // The first set leaves the counter at 0xF001. The second starts at 0xF002 with a period of
    // 0xFFE; 560,190 ticks leave 3,406 after 136 wraps, so it reads 0xFD50. Control 0x80 has no
    // interrupt enable, so these overflows call no handler.
    io_write(kRegTm0CntL, 0xF000 + k, 2);
    io_write(kRegTm0CntH, 0x80, 2);
    if (!first) timer0_advance(1);
    tick_state().overflows = 1000 * k;
    alarm_list().head = first ? &g_alarm_a : &g_alarm_b;
    game_status_word() = 0x2000 * k;
    data_0209d514() = 7 * k;
    halt_state().key_state = k + 2;
    pxi_ch12_flag() = k;
    data_020a80cc().pen = static_cast<u16>(k);
    data_020a80cc().cursor = static_cast<u16>(3 * k);
}

struct ImageRecord {
    bool registers;
    Words taken, changed, restored;
};

// The words are read before the copy is taken, and again after the second set and after the copy
// is back. The parent process compares the three readings.
TEST(ConsoleImage, ASavestateCarriesEverySystemWord) {
    ImageRecord r{};
    ChildRun run = run_in_child({}, r, [](ImageRecord& out) {
        out.registers = child_registers_ready();
        if (!out.registers) return;
        thread_boot();
        write_words(true);
        out.taken = read_words();
        ImageCopy copy;
        copy.take();
        write_words(false);
        out.changed = read_words();
        copy.put_back();
        out.restored = read_words();
    });
    ASSERT_TRUE(r.registers) << "the register layer does not keep register values\n" << run.err;
    const Words& a = r.taken;
    const Words& b = r.changed;
    const Words& c = r.restored;
// The first check guards the second: a word that reads the same in both sets would pass the
// comparison with the restored reading even if nothing had been carried.
#define VX_WORD(field)                                                    \
    do {                                                                  \
        EXPECT_NE(a.field, b.field) << #field " did not change";          \
        EXPECT_EQ(c.field, a.field) << #field " was not carried";         \
    } while (0)
    VX_WORD(pending);
    VX_WORD(blocked);
    VX_WORD(current_id);
    VX_WORD(vblank_queue);
    VX_WORD(sleep_queue);
    VX_WORD(frame_wait);
    VX_WORD(divider);
    VX_WORD(irq_entry_is_a);
    VX_WORD(callback_row_is_a);
    VX_WORD(callback_argument);
    VX_WORD(check_word);
    VX_WORD(irq_flag);
    VX_WORD(processor_mode);
    VX_WORD(in_interrupt);
    VX_WORD(halts);
    VX_WORD(timer_count);
    VX_WORD(tick_overflows);
    VX_WORD(alarm_head_is_a);
    VX_WORD(status_word);
    VX_WORD(vblank_count);
    VX_WORD(halt_key_state);
    VX_WORD(ch12_flag);
    VX_WORD(touch_pen);
    VX_WORD(touch_cursor);
#undef VX_WORD
    // The timer's latched reload comes back with the record.
    EXPECT_EQ(c.timer_reload_seen, a.timer_reload_seen);
}

}  // namespace
