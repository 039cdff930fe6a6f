// The DMA helpers: copies and fills on a channel, waited for or finished by the
// channel's end interrupt.
#include "hosting/p32.h"
#include "qvo/io/io.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"

namespace {

// A channel's three registers take 12 bytes and the control word is the last of them: channel 3
// gives 0x040000DC.
u32 control_address(u32 channel) { return 0x040000B8 + 12 * channel; }
u32 fill_address(u32 channel) { return 0x040000E0 + 4 * channel; }
u32 address_of(const void* p) { return p32_narrow(p); }

// Spins until the hardware clears the control word's enable bit (bit 31) at the end of the
// transfer.
void wait(u32 channel) {
    while (static_cast<u32>(io_read(control_address(channel), 4)) & 0x80000000u) {
    }
}

}  // namespace

namespace Dma {

// Waits before the request so as not to disturb a transfer still running on the channel, and after
// it so that the data has arrived on return. The count is in words: 0x100 bytes become 0x40.
void Copy32(u32 channel, const void* src, void* dst, u32 bytes) {
    if (bytes == 0) return;
    wait(channel);
    DmaRequest(channel, address_of(src), address_of(dst), (bytes >> 2) | 0x84000000u);
    wait(channel);
}

void Copy16(u32 channel, const void* src, void* dst, u32 bytes) {
    if (bytes == 0) return;
    wait(channel);
    DmaRequest(channel, address_of(src), address_of(dst), (bytes >> 1) | 0x80000000u);
    wait(channel);
}

void Fill32(u32 channel, void* dst, u32 value, u32 bytes) {
    if (bytes == 0) return;
    wait(channel);
    // The value must stay in the channel's fill word while the transfer runs, so it is written
    // only after the wait. The 0x85 control keeps the source address fixed on that word.
    io_write(fill_address(channel), value, 4);
    DmaRequest(channel, fill_address(channel), address_of(dst), (bytes >> 2) | 0x85000000u);
    wait(channel);
}

u32 Copy32Async(u32 channel, const void* src, void* dst, u32 bytes, Callback* callback, void* user) {
    // With nothing to copy no interrupt would come, so the callback runs at once and its result is
    // returned.
    if (bytes == 0) return callback ? callback(user) : 0;
    wait(channel);
    u32 control = (bytes >> 2) | 0x84000000u;
    if (callback) {
        // The handler is registered before the request, since the end interrupt (bit 30) may
        // follow immediately.
        dma_end_handler_set(channel, callback, user);
        control |= 0x40000000u;
    }
    DmaRequest(channel, address_of(src), address_of(dst), control);
    return 0;
}

u32 Fill32Async(u32 channel, void* dst, u32 value, u32 bytes, Callback* callback, void* user) {
    if (bytes == 0) return callback ? callback(user) : 0;
    wait(channel);
    io_write(fill_address(channel), value, 4);
    u32 control = (bytes >> 2) | 0x85000000u;
    if (callback) {
        dma_end_handler_set(channel, callback, user);
        control |= 0x40000000u;
    }
    DmaRequest(channel, fill_address(channel), address_of(dst), control);
    return 0;
}

}  // namespace Dma
