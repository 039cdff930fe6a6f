// The fatal halt's frame hook: the window's events and the keys, once per
// emulated frame while the game sits in the halt.
#include "host/frame/halt_service.h"

#include <cstdio>
#include <cstdlib>

#include "hal/boot/boot_os.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/quit_message.h"
#include "qvo/io/io.h"

namespace {
FramePass* g_pass = nullptr;
}  // namespace

void halt_service_install() { fatal_halt_set_frame_hook(&halt_frame_turn); }

void halt_service_attach(FramePass* pass) { g_pass = pass; }

void halt_frame_turn() {
    if (message_pump()) {
        std::fprintf(stderr, "[halt] the window was closed while the game sat in its fatal halt; quitting\n");
        std::fflush(stderr);
        std::exit(0);
    }
    u16 keys = 0;
    if (g_pass) {
        host_input_step(*g_pass);
        key_words_build(*g_pass);
        keys = g_pass->key_word;
    }
    // The console key word keeps the register's order in its low ten bits.
    io_write(kRegKeyInput, ~u32{keys} & 0x3FF, 2);
}
