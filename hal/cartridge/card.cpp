/*
 * Reads cartridge data through the console's card registers and also plays the card that answers
 * on them. card_read_rom stores a request in the one shared CardState, and card_read_rom_cpu
 * serves it from the one-page cache and then through the installed page reader, before
 * card_read_finish frees the card and calls back. The reader's register accesses reach hooks that
 * lead to card_command_start and card_data_port_read, which load a block from virtual_rom_read and
 * hand it out a word at a time. The hooks and card_rom_init must be in place before the first
 * read.
 */
#include "hal/cartridge/card.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/cartridge/cart_services.h"
#include "hal/memory/console_words.h"
#include "hal/threads/irq.h"
#include "hal/cartridge/orvelfs.h"
#include "hal/cartridge/sys_lib.h"
#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"

// The card driver's command record and page cache, and the game's
// card-removed word and callback: the world's, so they live in the image.
VX_IMAGE_BAND_VARIABLE(card_command_buffer, 64);
VX_IMAGE_BAND_VARIABLE(card_rom_page, 528);
VX_IMAGE_BAND_VARIABLE(card_removed, 16);
VX_IMAGE_BAND_VARIABLE(card_removed_callback, 16);
CardModel card_model;

namespace {

// The driver state, in the image too, set from the game's constant template
// before main.
VX_IMAGE_BAND_OBJECT(CardState, vx_card_state, 768);
VX_IMAGE_BAND_START(card_words_start) {
    // Cached pages have their low nine bits clear, so 0xFFFFFFFF matches none of them and marks
    // the cache as empty.
    card_rom_page = {0, 0xFFFFFFFF, nullptr, {}};
    card_state_template_apply();
}

bool g_rom_init_done = false;
bool g_other_command_reported = false;

volatile u32& reg32(u32 address) { return *console_word_ptr(address); }
volatile u16& reg16(u32 address) {
    return *reinterpret_cast<volatile u16*>(static_cast<std::uintptr_t>(address));
}

void card_removed_handler() {
    // The flag goes up before the callback, which can therefore already see it.
    card_removed = 1;
    if (card_removed_callback) card_removed_callback();
}

// The card code's static initialiser: the two register hooks. In the program
// the host's ordered static initialisers (hosting/init) have registered them
// already; this keeps every other program that links the card code the same.
const bool g_hooks_registered = card_hooks_register();

}  // namespace

CardState* card_state() { return &vx_card_state; }

void card_state_template_apply() {
    CardState state{};
    // card_read_finish stores its result through this pointer without a null test, so the state
    // must carry it before any read.
    state.command = &card_command_buffer;
    state.lock_owner = kCardLockFree;
    state.dma_channel = -1;
    state.worker_priority = 4;
    vx_card_state = state;
}

// The FNV-1a hash in 64 bits, which combines each byte before multiplying. Empty input returns the
// starting constant.
u64 fnv1a64(const void* data, std::size_t size) {
    const u8* p = static_cast<const u8*>(data);
    u64 hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

int card_trace_level() {
    // The switches are read once, at the first call, and the trace switch wins when both are on.
    static const int level = switch_nonzero_on("VORNAX_CARD_TRACE")   ? 2
                             : switch_nonzero_on("VORNAX_CARD_STATS") ? 1
                                                                      : 0;
    return level;
}

// ---------------------------------------------------------------- game side

void card_rom_init() {
    // A repeat would wipe the source, length and callback of a transfer under way.
    if (g_rom_init_done) return;
    g_rom_init_done = true;
    vx_card_state.source = 0;
    vx_card_state.destination = 0;
    vx_card_state.length = 0;
    vx_card_state.callback = nullptr;
    vx_card_state.callback_argument = nullptr;
    vx_card_state.dma_channel = -1;
    card_task_init();
    card_rom_page.reader = card_page_reader;
    // Table entry 20 serves interrupt bit 20, which is enabled last, once the handler is there to
    // take it.
    irq_table()[20] = card_removed_handler;
    io_write(CARD_IE, io_read(CARD_IE, 4) | (1u << 20), 4);
}

bool card_read_rom(u32 dma_channel, u32 offset, void* destination, u32 length, CardCallback* callback,
                   void* argument, bool asynchronous) {
    // Testing and setting the busy flag with interrupts off keeps two threads from both claiming
    // the card. The test is a loop because another thread may have claimed it before a woken one
    // runs.
    u32 irq = irq_flag_disable();
    while (vx_card_state.flags & kCardBusy) OS_SleepThread(&vx_card_state.busy_queue);
    vx_card_state.flags |= kCardBusy;
    irq_flag_restore(irq);

    vx_card_state.source = offset;
    vx_card_state.destination = p32_narrow(destination);
    vx_card_state.length = length;
    vx_card_state.callback = callback;
    vx_card_state.callback_argument = argument;
    vx_card_state.dma_channel = s32(dma_channel);
    // The channel is unsigned, so -1 arrives as 0xFFFFFFFF and touches no DMA register. Channel 1
    // would clear the enable bit at 0x040000BA + 12 = 0x040000C6.
    if (dma_channel <= 3) {
        u32 control = 0x040000BA + dma_channel * 12;
        io_write(control, io_read(control, 2) & ~u64(0x8000), 2);
    }
    // The mask clears bits 25 and 26 and the constant sets bit 24, making the size code 1, which
    // card_command_start turns into 256 << 1 = 512 bytes, one cache page.
    card_rom_page.romctrl = (console_word(0x027FFE60) & 0xF9FFFFFF) | 0xA1000000;
    // Only the CPU form is built: the file system never passes a DMA channel.
    if (asynchronous) {
        // The read may still be running after the return, so the destination must stay valid until
        // the callback.
        card_worker_start(card_read_rom_cpu);
        return true;
    }
    vx_card_state.running_thread = data_020a6134().current;
    card_read_rom_cpu(&vx_card_state);
    return true;
}

void card_read_rom_cpu(CardState*) {
    // The reader runs only for bytes the cache could not supply; a zero length goes straight to
    // card_read_finish.
    if (card_read_from_cache()) card_rom_page.reader();
    card_read_finish();
}

// Copies what the cached page holds of the request, advances the request past it and tells whether
// bytes remain. With page 0x8000 cached, a read of 0x200 bytes at 0x8134 takes 0xCC from the cache
// and leaves 0x134 to read at 0x8200.
bool card_read_from_cache() {
    u32 source = vx_card_state.source;
    if ((source & ~0x1FFu) == card_rom_page.cached_page) {
        u32 n = 512 - (source & 0x1FF);
        if (n > vx_card_state.length) n = vx_card_state.length;
        std::memcpy(p32_widen<u8>(vx_card_state.destination), card_rom_page.cache + (source & 0x1FF), n);
        vx_card_state.source += n;
        vx_card_state.destination += n;
        vx_card_state.length -= n;
    }
    return vx_card_state.length != 0;
}

void card_write_command(u32 first, u32 second) {
    // The command bytes must not change while an earlier block is still in progress.
    while (io_read(CARD_ROMCTRL, 4) & ROMCTRL_START) {
    }
    // This high byte includes the 0x4000 bit that card_block_end tests before raising the
    // end-of-block interrupt.
    io_write(CARD_SPI_CONTROL + 1, 0xC0, 1);
    // The most significant byte goes to the lowest address, the order in which card_command_start
    // reads the command.
    for (int i = 0; i < 4; ++i) io_write(CARD_COMMAND + i, (first >> (24 - 8 * i)) & 0xFF, 1);
    for (int i = 0; i < 4; ++i) io_write(CARD_COMMAND + 4 + i, (second >> (24 - 8 * i)) & 0xFF, 1);
}

void card_page_reader() {
    for (;;) {
        u32 page = vx_card_state.source & ~0x1FFu;
        // Whole pages go straight to a word-aligned destination. A partial or misaligned piece is
        // loaded into the cache, and card_read_from_cache then copies the wanted bytes.
        bool direct = (vx_card_state.source & 0x1FF) == 0 && (vx_card_state.destination & 3) == 0 &&
                      vx_card_state.length >= 512;
        u8* out = direct ? p32_widen<u8>(vx_card_state.destination) : card_rom_page.cache;
        if (!direct) card_rom_page.cached_page = page;
        // The page address follows the B7 byte: page 0x00012400 gives first word 0xB7000124, and
        // the low eight address bits, zero for a page, fall in the zero second word.
        card_write_command(0xB7000000 | page >> 8, 0);
        io_write(CARD_ROMCTRL, card_rom_page.romctrl, 4);
        u32 stored = 0;
        for (;;) {
            u32 control = u32(io_read(CARD_ROMCTRL, 4));
            if (control & ROMCTRL_READY) {
                u32 word = u32(io_read(CARD_DATA, 4));
                // Words past 128 are still taken from the port but dropped, so the 512-byte target
                // is not overrun.
                if (stored < 128) std::memcpy(out + 4 * stored++, &word, 4);
            }
            if (!(control & ROMCTRL_START)) break;
        }
        if (direct) {
            vx_card_state.source += 512;
            vx_card_state.destination += 512;
            vx_card_state.length -= 512;
            if (vx_card_state.length == 0) return;
        } else if (!card_read_from_cache()) {
            return;
        }
    }
}

void card_read_finish() {
    vx_card_state.command->result = 0;
    // Taken before the busy flag drops, because a waiting thread may then store its own request in
    // the same fields.
    CardCallback* callback = vx_card_state.callback.get();
    void* argument = vx_card_state.callback_argument.get();
    u32 irq = irq_flag_disable();
    vx_card_state.flags &= ~(kCardBusy | kCardOnWorker);
    OS_WakeupThread(&vx_card_state.busy_queue);
    if (vx_card_state.flags & kCardWakeWorker) {
        OS_WakeupThreadDirect(card_worker_thread(&vx_card_state));
    }
    irq_flag_restore(irq);
    // Runs with the card free and the interrupt state restored, so the callback can itself start a
    // read.
    if (callback) callback(argument);
}

// ---------------------------------------------------------------- host model

bool card_romctrl_read_hook(u32, unsigned, u64*) {
    u32 control = reg32(CARD_ROMCTRL);
    if ((control & ROMCTRL_START) && !(control & ROMCTRL_READY)) ++card_model.busy_spins;
    return false;
}

void card_romctrl_write_hook(u32 address, u64, unsigned size) {
    // A write ending below CARD_COMMAND starts nothing, so storing only the lower part of the
    // control word does not launch a command.
    if (address + size < CARD_COMMAND) return;
    u32 control = reg32(CARD_ROMCTRL);
    if (control & ROMCTRL_START) card_command_start(control);
}

bool card_data_read_hook(u32, unsigned size, u64* value) { return card_data_port_read(size, value); }

void card_data_write_hook(u32, u64, unsigned) { card_data_port_write(); }

void card_command_start(u32 romctrl) {
    CardModel& m = card_model;
    // A command that arrives before the last block was fully read replaces it, and the count
    // records that.
    if (m.active) ++m.cut_short;
    for (int i = 0; i < 8; ++i) m.command[i] = *reinterpret_cast<volatile u8*>(std::uintptr_t(CARD_COMMAND) + i);
    if (reg16(CARD_EXMEMCNT) & 0x800) ++m.arm7_slot_starts;
    u32 code = (romctrl >> 24) & 7;
    // Code 0 carries no data, code 7 one word, and the others 256 << code, up to 16384 bytes for
    // code 6, which m.block has to hold.
    u32 n = code == 0 ? 0 : code == 7 ? 4 : 256u << code;
    if (m.command[0] == 0xB7) {
        u32 address = (u32(m.command[1]) << 24) | (u32(m.command[2]) << 16) | (u32(m.command[3]) << 8) |
                      m.command[4];
        // Addresses below 0x8000 are answered from the 512 bytes at 0x8000: 0x1234 becomes 0x8034.
        if (address < 0x8000) address = 0x8000 + (address & 0x1FF);
        for (u32 done = 0; done < n;) {
            u32 at = address + done;
            // Splits the read at 4096-byte boundaries: 512 bytes from 0x8F00 become two pieces of
            // 256.
            u32 piece = 4096 - (at & 0xFFF);
            if (piece > n - done) piece = n - done;
            virtual_rom_read(at, piece, m.block + done);
            done += piece;
        }
    } else {
        ++m.other_commands;
        std::memset(m.block, 0xFF, n);
        if (!g_other_command_reported) {
            g_other_command_reported = true;
            std::fprintf(stderr,
                         "[card] command %02x%02x%02x%02x%02x%02x%02x%02x is not B7h; answered with 0xFF (this game sends B7h only)\n",
                         m.command[0], m.command[1], m.command[2], m.command[3], m.command[4], m.command[5],
                         m.command[6], m.command[7]);
        }
    }
    ++m.blocks;
    m.word_count = n / 4;
    m.next_word = 0;
    m.active = m.word_count > 0;
    if (card_trace_level() == 2 && m.command[0] == 0xB7) {
        u32 address = (u32(m.command[1]) << 24) | (u32(m.command[2]) << 16) | (u32(m.command[3]) << 8) |
                      m.command[4];
        std::fprintf(stderr, "[card] B7 %08x +%x fnv %016llx\n", address, n,
                     static_cast<unsigned long long>(fnv1a64(m.block, n)));
    }
    // A block without data ends at once, or the start bit would stay set and card_write_command
    // would wait for it without end.
    if (m.active) {
        reg32(CARD_ROMCTRL) = reg32(CARD_ROMCTRL) | ROMCTRL_START | ROMCTRL_READY;
    } else {
        card_block_end();
    }
}

bool card_data_port_read(unsigned width, u64* value) {
    CardModel& m = card_model;
    if (width != 4) ++m.odd_width_reads;
    // With no block loaded the port answers all ones and leaves the word position alone.
    if (!m.active) {
        ++m.stray_data_reads;
        *value = 0xFFFFFFFF;
        return true;
    }
    u32 word;
    std::memcpy(&word, m.block + 4 * m.next_word, 4);
    ++m.next_word;
    ++m.words;
    *value = word;
    // Ending the block with its last word clears both control bits, which is what lets
    // card_page_reader leave its loop.
    if (m.next_word >= m.word_count) card_block_end();
    return true;
}

void card_data_port_write() { ++card_model.data_port_writes; }

void card_block_end() {
    CardModel& m = card_model;
    // Counts blocks from which exactly 128 words were taken; card_summary compares this with the
    // total to report uniform block sizes.
    if (m.next_word == 128) ++m.full_blocks;
    m.active = false;
    reg32(CARD_ROMCTRL) = reg32(CARD_ROMCTRL) & ~(ROMCTRL_START | ROMCTRL_READY);
    // The request bit is raised whether or not the interrupt is enabled; the enabled cases are
    // counted apart.
    if (reg16(CARD_SPI_CONTROL) & 0x4000) {
        reg32(CARD_IF) = reg32(CARD_IF) | (1u << 19);
        ++m.if19_raised;
        if (reg32(CARD_IE) & (1u << 19)) ++m.if19_ie_enabled;
    }
}

void card_summary() {
    const CardModel& m = card_model;
    std::fprintf(stderr,
                 "[card] summary: blocks=%llu words=%llu words_per_block=%s cut_short=%llu stray_data_reads=%llu busy_spins=%llu arm7_slot_starts=%llu if19_raised=%llu if19_ie_enabled=%llu other_commands=%llu odd_width_reads=%llu data_port_writes=%llu\n",
                 (unsigned long long)m.blocks, (unsigned long long)m.words,
                 m.full_blocks == m.blocks ? "128 (every block)" : "MIXED", (unsigned long long)m.cut_short,
                 (unsigned long long)m.stray_data_reads, (unsigned long long)m.busy_spins,
                 (unsigned long long)m.arm7_slot_starts, (unsigned long long)m.if19_raised,
                 (unsigned long long)m.if19_ie_enabled, (unsigned long long)m.other_commands,
                 (unsigned long long)m.odd_width_reads, (unsigned long long)m.data_port_writes);
    std::fflush(stderr);
}

bool card_hooks_register() {
    // A local static, so that a call made during static initialisation does not depend on the
    // order of this unit's other objects.
    static bool registered = false;
    if (registered) return true;
    registered = true;
    bool ok = io_hook_register(CARD_ROMCTRL, CARD_ROMCTRL + 4, card_romctrl_read_hook, card_romctrl_write_hook);
    // The call stands before && so that the data hook is registered even when the control hook
    // failed.
    ok = io_hook_register(CARD_DATA, CARD_DATA + 4, card_data_read_hook, card_data_write_hook) && ok;
    if (card_trace_level() > 0) std::atexit(card_summary);
    return ok;
}

void card_reset_for_tests() {
    std::memset(&card_model, 0, sizeof card_model);
    // A reset card has no transfer under way: a block an earlier reader left
    // unfinished no longer keeps the control word busy for the next command.
    if (console_range_held(CARD_ROMCTRL, 4))
        reg32(CARD_ROMCTRL) = reg32(CARD_ROMCTRL) & ~(ROMCTRL_START | ROMCTRL_READY);
    // Forgets the cached page, so the next test cannot be served bytes from an earlier one.
    card_rom_page.cached_page = 0xFFFFFFFF;
    // Restored here because card_rom_init installs the reader only on its first run.
    card_rom_page.reader = card_page_reader;
    vx_card_state.flags = 0;
    vx_card_state.length = 0;
    g_other_command_reported = false;
    (void)g_hooks_registered;
}
