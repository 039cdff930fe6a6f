// Card reads: the game's card-read driver, which reads cartridge pages through
// the console's card registers, and the host's model of the card behind those
// registers, which answers the data-read command B7h from the virtual cartridge.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/init/init_services.h"
#include "hosting/types.h"
#include "qvo/backup/backup_services.h"
#include "qvo/backup/card_state.h"

inline constexpr u32 CARD_SPI_CONTROL = 0x040001A0;
inline constexpr u32 CARD_ROMCTRL = 0x040001A4;
inline constexpr u32 CARD_COMMAND = 0x040001A8;
inline constexpr u32 CARD_DATA = 0x04100010;
inline constexpr u32 CARD_EXMEMCNT = 0x04000204;
inline constexpr u32 CARD_IE = 0x04000210;
inline constexpr u32 CARD_IF = 0x04000214;

inline constexpr u32 ROMCTRL_START = 0x80000000;
inline constexpr u32 ROMCTRL_READY = 0x00800000;

// The ROM-read context.
using CardPageReader = void();
struct CardRomPage {
    u32 romctrl;       // ROMCTRL value a read starts with
    u32 cached_page;   // cartridge offset of the cached page (all bits: none)
    Fn32<CardPageReader> reader;
    alignas(4) u8 cache[512];
};

// The host's model of the card.
struct CardModel {
    bool active;
    u8 command[8];
    u32 word_count;
    u32 next_word;
    alignas(4) u8 block[16 * 1024];
    u64 blocks, words, full_blocks, cut_short, stray_data_reads, busy_spins, arm7_slot_starts,
        if19_raised, if19_ie_enabled, other_commands, odd_width_reads, data_port_writes;
};

// The command record the game's card driver state (card_state(), declared with the
// backup transfers) shares with the save chip model.
extern CardCommandRecord card_command_buffer;
extern CardRomPage card_rom_page;
extern CardModel card_model;
// The game's card-removed word and removal callback.
extern u32 card_removed;
extern Fn32<void()> card_removed_callback;

// Game side.
// The driver state from its constant template: the command record, lock owner
// -3, DMA channel -1, worker priority setting 4, everything else 0.
void card_state_template_apply();
void card_rom_init();
bool card_read_rom(u32 dma_channel, u32 offset, void* destination, u32 length, CardCallback* callback,
                   void* argument, bool asynchronous);
void card_read_rom_cpu(CardState* state);
bool card_read_from_cache();
void card_page_reader();
void card_write_command(u32 first, u32 second);
void card_read_finish();
int card_trace_level();

// Host side: the register hooks and the model.
bool card_romctrl_read_hook(u32 address, unsigned size, u64* value);
void card_romctrl_write_hook(u32 address, u64 value, unsigned size);
bool card_data_read_hook(u32 address, unsigned size, u64* value);
void card_data_write_hook(u32 address, u64 value, unsigned size);
void card_command_start(u32 romctrl);
bool card_data_port_read(unsigned width, u64* value);
void card_data_port_write();
void card_block_end();
void card_summary();

// 64-bit FNV-1a.
u64 fnv1a64(const void* data, std::size_t size);

// Resets the driver and the model (tests only).
void card_reset_for_tests();
