// Services of other parts of the host that the cartridge file system and the
// card driver call, gathered in one place: console threads and the
// interrupt-disable flag, the game heap, the game's Crash, the asset-root stop,
// the card lock ids and worker, and (declared here until their owners land) the
// inter-processor FIFO and the scene overlay unload's idle answer. The stand-in
// of the last is in seams/overlays.cpp.
#pragma once

#include <cstdarg>

#include "hal/boot/boot_services.h"
#include "hal/threads/boot2_thread.h"
#include "hal/boot/crash.h"
#include "hal/memory/game_heap.h"
#include "hal/threads/os_thread.h"
#include "hosting/p32.h"
#include "hosting/romdata/romdata.h"
#include "hosting/types.h"
#include "qvo/backup/card_backup.h"
#include "qvo/backup/card_state.h"

// The game's default heap (null before it exists).
namespace Memory {
void* default_heap();
}

// The inter-processor FIFO.
using PxiFifoCallback = void(u32 tag, u32 data, bool no_handler);
namespace PXI {
void SetFifoCallback(u32 tag, PxiFifoCallback* callback);
}
s32 PXI_SendFifoWord(u32 tag, u32 data, bool flag);

// The game's formatted debug print (its library formatter is not carried).
void rom_debug_vprint(const char* format, va_list args);

// The idle answer of the scene-overlay unload.
s32 UnloadOverlay(void* record);
