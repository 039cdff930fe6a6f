// The touch controller behind tag 6. The game's own senders are only the sampling
// set-up and the auto-sampling start; a word this driver does not know is a hard
// fault, since swallowing it would hang the boot somewhere else.
#include "hal/ipc/tsc_arm7.h"

#include <cstdio>
#include <cstdlib>

#include "hal/ipc/boot2_ipc.h"
#include "hal/boot/boot_services.h"
#include "hal/memory/console_words.h"
#include "platform/env.h"
#include "src/system/touch_panel.h"

namespace {

// Drives a two-step exchange: tsc_on_word matches both words of a command against kCommands and
// queues that row's completion, and a later turn or tsc_wait pushes it to the ARM9. Samples leave
// through the same push, but the turns send one only when no completion is queued. The words in a
// row are written as they read once the six tag bits have been shifted off.
struct CommandRow {
    u32 first;
    u32 second;
    u32 completion;
    unsigned bit;
    const char* description;
};
// The bit column agrees with the second-lowest byte of the completion: 0x1000300 goes with bit 3
// and 0x1000100 with bit 1. It is used only in the log line, so matching and replying do not
// depend on it.
constexpr CommandRow kCommands[2] = {
    {0x2000303, 0x101001E, 0x1000300, 3, "src/func_0205edd8(3, 0x1e), the sampling setup"},
    {0x2000104, 0x1010000, 0x1000100, 1, "src/func_0205eeac(0, 4, &data_020a0df8, 9), auto-sampling start"},
};

constexpr unsigned kQueueWords = 8;
constexpr int kWaitTurns = 64;
// Already packed for the FIFO: 0x1001000 << 6 is 0x40040000, and the tag fills the low six bits.
// Completions are stored unpacked and get their tag in post_completion.
constexpr u32 kAutoSampleWord = 0x40040006;  // tag 6, data 0x1001000: a reply for command 16

// The queue is a ring of completions owed to the ARM9, oldest at queue_head. sample_pending is a
// single flag, so several frames without a post collapse into one indication. open_first has
// meaning only while command_open is true.
struct Controller {
    bool command_open;
    u32 open_first;
    u32 queue[kQueueWords];
    unsigned queue_head;
    unsigned queued;
    bool sample_pending;
    bool wait_gave_up;
    // turns counts completions posted, not samples, and waits counts calls of tsc_wait even when
    // nothing was pending.
    u64 words_in, commands, completions_out, auto_samples, turns, waits;
};
Controller g = {};

bool calibration_switch_off() {
    const char* v = env_get("VORNAX_TP_CALIB");
    return v && v[0] == '0';
}

// Never returns, which is why tsc_on_word can use its row pointer straight after the null check.
[[noreturn]] void hard_fault(const char* reason, u32 value) {
    std::fprintf(stderr,
                 "[tsc] HARD FAULT on PXI channel 6: %s (word 0x%08x, %lu word(s) seen, %lu command(s), %lu reply(ies)). The ROM's own senders are only src/func_0205edd8 and src/func_0205eeac; a word this driver does not know is a body it has never met, and swallowing it would hang the boot somewhere else.\n",
                 reason, value, static_cast<unsigned long>(g.words_in), static_cast<unsigned long>(g.commands),
                 static_cast<unsigned long>(g.completions_out));
    std::fflush(stderr);
    std::fflush(stdout);
    std::exit(24);
}

void post_completion() {
    ++g.completions_out;
    // The queue must not be empty here: queued is unsigned and would wrap below zero. All three
    // callers test it first.
    u32 completion = g.queue[g.queue_head];
    g.queue_head = (g.queue_head + 1) % kQueueWords;
    --g.queued;
    if (ipc_log_enabled()) std::fprintf(stderr, "[tsc] completion 0x%08x -> the ARM9\n", completion);
    // Packs the reply as data above a six-bit tag: 0x1000300 becomes 0x4000C000, and with the tag
    // 0x4000C006. The queue is already updated by now, so it is consistent while the push runs.
    arm7_push((completion << 6) | 6);
}

// The host's stylus as the sample words: (pen down << 24) | (y << 12) | x.
void write_sample_words() {
    const HostTouchState& touch = host_touch_state();
    // A pen down at (128,96) gives 0x01060080, stored as 0x0080 in the low half and 0x0106 in the
    // high half. The fields are not masked, so x must stay below 4096 or it would spill into y.
    const u32 sample = (u32(touch.down ? 1 : 0) << 24) | (u32(touch.y) << 12) | u32(touch.x);
    *reinterpret_cast<volatile u16*>(std::uintptr_t{kTouchSampleLow}) = static_cast<u16>(sample);
    *reinterpret_cast<volatile u16*>(std::uintptr_t{kTouchSampleHigh}) = static_cast<u16>(sample >> 16);
}

int post_sample() {
    const TpState& state = data_020a80cc();
    // With no ring set up yet the flag stays set, so the sample is posted by a later turn once the
    // ring has entries.
    if (!g.sample_pending || state.ring_entries == 0) return 0;
    g.sample_pending = false;
    ++g.auto_samples;
    // The indication is a constant without coordinates, so the sample words have to be in memory
    // before it is pushed. The touch state is read at this moment, so a delayed sample carries the
    // newest position.
    write_sample_words();
    arm7_push(kAutoSampleWord);
    return 1;
}

}  // namespace

bool tp_ring_enabled() {
    static const bool on = [] {
        const char* v = env_get("VORNAX_TP_RING");
        return !(v && v[0] == '0');
    }();
    return on;
}

void tsc_on_word(u32 word) {
    ++g.words_in;
    // Drops the tag so the rest can be compared with the table. The fault messages still get the
    // whole word.
    const u32 d = word >> 6;
    if (!g.command_open) {
        const CommandRow* row = nullptr;
        for (const CommandRow& r : kCommands)
            if (r.first == d) row = &r;
        if (!row) hard_fault("this is not the first word of either command the ROM sends", word);
        // From here the next word is judged as a second word, even if it would be a valid first
        // one.
        g.command_open = true;
        g.open_first = d;
        if (ipc_log_enabled())
            std::fprintf(stderr, "[tsc] command word 1 of 2: 0x%08x (%s)\n", d, row->description);
        return;
    }
    // Both halves must come from the same row: 0x2000303 followed by 0x1010000 is a hard fault,
    // although each word occurs in the table.
    const CommandRow* row = nullptr;
    for (const CommandRow& r : kCommands)
        if (r.first == g.open_first && r.second == d) row = &r;
    if (!row) hard_fault("this is not the second word of the command that opened", word);
    ++g.commands;
    g.command_open = false;
    // Has to come before the store: with eight entries queued the computed slot is the head
    // itself, and the oldest completion would be overwritten.
    if (g.queued == kQueueWords) hard_fault("the completion queue is full", word);
    // The free slot lies just past the newest entry, wrapping round: head 6 with 3 queued gives 9
    // % 8, slot 1.
    g.queue[(g.queue_head + g.queued) % kQueueWords] = row->completion;
    ++g.queued;
    if (ipc_log_enabled())
        std::fprintf(stderr,
                     "[tsc] command 0x%08x + 0x%08x -- %s. Completion 0x%08x (bit %u) QUEUED; it is posted from a turn, never from here.\n",
                     row->first, d, row->description, row->completion, row->bit);
}

int tsc_turn_with_sample() {
    if (!tp_ring_enabled()) return 0;
    // Marked before the queue is looked at, so when this turn goes to a completion the frame's
    // sample is kept for a later one.
    g.sample_pending = true;
    if (g.queued) {
        ++g.turns;
        post_completion();
        return 1;
    }
    return post_sample();
}

int tsc_turn() {
    if (g.queued) {
        ++g.turns;
        post_completion();
        return 1;
    }
    // Tested only after the queue, so commands are still answered when the ring switch is off.
    if (!tp_ring_enabled()) return 0;
    return post_sample();
}

void tsc_wait(u16 mask) {
    ++g.waits;
    // Nothing here clears the pending bits, so the loop reads them again after each post. The
    // queue holds eight at most, so the limit of 64 matters only if posting brings in new
    // commands.
    for (int i = 0; i < kWaitTurns && (data_020a80cc().pending & mask); ++i) {
        if (!g.queued) break;
        ++g.turns;
        post_completion();
    }
    const TpState& state = data_020a80cc();
    if (!(state.pending & mask)) return;
    g.wait_gave_up = true;
    std::fprintf(stderr,
                 "[tsc] BOUNDED WAIT GAVE UP: src/func_0205ea10's spin on +0x36 bit mask 0x%x is still set after %lu turn(s) and the completion queue is empty. +0x34 reads 0x%04x, +0x36 reads 0x%04x. The ARM7 was asked for something this driver does not answer; the boot continues rather than hanging, and this line is the measurement.\n",
                 unsigned(mask), static_cast<unsigned long>(kWaitTurns), unsigned(state.errors),
                 unsigned(state.pending));
}

void tsc_publish_calibration() {
    if (calibration_switch_off()) {
        std::fprintf(stderr,
                     "[tsc] VORNAX_TP_CALIB=0: the firmware touch calibration is NOT published, so src/func_0205f1e4 will decline on the zeroed raw words and src/func_0205ea28 will run on a zero scale. Measurement mode.\n");
        return;
    }
    // The three words pack both reference points: 0x00200020 holds raw (32,32), 0x00E02020 holds
    // dot (32,32) and raw 224, and 0xB0E000B0 holds raw 176 and dot (224,176). They must be
    // changed together, because raw equal to dot is what makes the transform an identity.
    console_word_set(kFirmwareTouchRawX1, 0x00200020);
    console_word_set(kFirmwareTouchDot1, 0x00E02020);
    console_word_set(kFirmwareTouchRawY2, 0xB0E000B0);
    std::fprintf(stderr,
                 "[tsc] firmware touch calibration published at 0x027ffc80+0x58: raw (%u,%u)/(%u,%u) dot (%u,%u)/(%u,%u). raw == dot, so the transform src/func_0205eb58 computes is the identity on this port's QV-pixel samples.\n",
                 32u, 32u, 224u, 176u, 32u, 32u, 224u, 176u);
}

void tsc_census() {
    const TpState& s = data_020a80cc();
    std::fprintf(stderr,
                 "[tsc:census] channel 6: %lu word(s) in, %lu command(s), %lu completion(s) out, %lu auto-sample indication(s), %lu turn(s), %lu wait(s)%s\n",
                 static_cast<unsigned long>(g.words_in), static_cast<unsigned long>(g.commands),
                 static_cast<unsigned long>(g.completions_out), static_cast<unsigned long>(g.auto_samples),
                 static_cast<unsigned long>(g.turns), static_cast<unsigned long>(g.waits),
                 g.wait_gave_up ? ", A WAIT GAVE UP" : "");
    std::fprintf(stderr, "[tsc:census] ring %s; +0x30 %u, +0x32 %u, +0x34 %u, +0x36 %u, cursor %u of %u\n",
                 tp_ring_enabled() ? "ARMED (VORNAX_TP_RING default-on): this ARM7 is the ring's writer, once per frame off hal/sub_screen's poll_touch"
                                   : "not armed (VORNAX_TP_RING=0): hal/sub_screen's poll_touch writes the ring directly, as it did before this rung",
                 unsigned(s.calibration_live), unsigned(s.pen), unsigned(s.errors), unsigned(s.pending),
                 unsigned(s.cursor), unsigned(s.ring_entries));
}

void tp_boot_report() {
    const TpState& s = data_020a80cc();
    const TpCalibration& c = s.calibration;
    std::fprintf(stderr,
                 "  [rom-a054] R2d func_0203bbc0: the ROM's own touch-panel bring-up ran. channel 6 answered %lu command(s) with %lu completion(s) in %lu turn(s); +0x34 (errors) 0x%04x, +0x36 (pending) 0x%04x, +0x30 (calibration live) %u, +0x32 (pen) %u; ring at +0x10 with %u entries, cursor %u\n",
                 static_cast<unsigned long>(g.commands), static_cast<unsigned long>(g.completions_out),
                 static_cast<unsigned long>(g.turns), unsigned(s.errors), unsigned(s.pending),
                 unsigned(s.calibration_live), unsigned(s.pen), unsigned(s.ring_entries), unsigned(s.cursor));
    // The inverse is 0x10000000 divided by the dot size, so 0x100000 corresponds to a dot size of
    // 256. Both offsets must also be zero.
    const bool identity = c.x0 == 0 && c.y0 == 0 && c.x_dot_inverse == 0x100000 && c.y_dot_inverse == 0x100000;
    std::fprintf(stderr,
                 "  [rom-a054] R2d calibration: %s. src/func_0205f0e0 wrote data_020a80e4 = { x0 %d, xDotSize %d, 0x10000000/xDotSize %d, y0 %d, yDotSize %d, 0x10000000/yDotSize %d }, so the transform src/func_0205ea28 runs is %s.\n",
                 calibration_switch_off() ? "NOT published (VORNAX_TP_CALIB=0)"
                                          : "published by the ARM7 and computed from the firmware words by src/func_0205eb58",
                 c.x0, c.x_dot_size, c.x_dot_inverse, c.y0, c.y_dot_size, c.y_dot_inverse,
                 identity ? "the IDENTITY -- a QV-pixel sample crosses it unchanged"
                          : "NOT the identity: every tap is scaled by it");
    if (g.wait_gave_up) std::fprintf(stderr, "  [rom-a054] R2d NOTE: a bounded wait gave up; see the [tsc] line above it.\n");
    std::fflush(stderr);
}

u64 tsc_auto_sample_count() { return g.auto_samples; }

TscCounters tsc_counters() {
    // Filled by position, so the order must follow the fields of TscCounters.
    return TscCounters{g.words_in, g.commands, g.completions_out, g.auto_samples, g.turns, g.waits, g.wait_gave_up,
                       g.queued};
}

// Clears the queue, an open command and the counters, but not the ring switch, which
// tp_ring_enabled keeps from its first call.
void tsc_reset_for_tests() { g = Controller{}; }
