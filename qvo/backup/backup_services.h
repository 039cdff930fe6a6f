// Services of other parts of the host and the game that the card lock, the
// backup transfers and the save blocks call: console threads and the
// interrupt-disable flag, the game's mode byte and its save block. Their owners' headers take the place of these
// declarations as they land; the stand-ins are in seams/process_framework.cpp
// (the mode byte) and seams/save_block.cpp (the save block).
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "qvo/backup/card_state.h"

// The game's card driver state (one record of the game's data; hal/cartridge).
CardState* card_state();

// The emulated interrupt-disable flag (0 or 0x80).
u32 irq_flag_disable();
u32 irq_flag_restore(u32 value);

// Console threads: sleep on and wake a queue, wake one thread, reschedule.
void OS_SleepThread(OsThreadQueue* queue);
void OS_WakeupThread(OsThreadQueue* queue);
void OS_WakeupThreadDirect(OsThreadRecord* thread);
int func_02057f54();
// The thread manager: its current thread (+0x08) and the head of the
// priority-ordered thread list (+0x0C) are what the card code uses.
struct OSThreadInfo;
OSThreadInfo& data_020a6134();

// The game-mode byte: in mode 2 the save blocks are never touched.
u8 GetGameMode();

// The game's save block (console 0x0209CAA0, 0x32C bytes): the current save
// file's 68-byte record, the 740-byte shared record at +0x44 and the current
// save file number at +0x328.
u32* data_0209caa0();
// Where the hosted save block keeps the fields the game's code reaches by their
// own cartridge symbols: the current file's words at +0x14 and +0x32, the shared
// record at +0x44 and its word at +0x54. The start-up rung measures them
// against the block before it lets the game clear it.
u8* data_0209cab4();
u8* data_0209cad2();
u8* data_0209cae4();
u8* data_0209caf4();
