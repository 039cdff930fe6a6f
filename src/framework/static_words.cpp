// The cartridge's static initialisers of the game's small static globals
// (static_words.h). Each registered global's destructor gives nothing back.
#include "src/framework/static_words.h"

#include <cstring>

#include "hosting/image_band.h"
#include "hosting/init/init_services.h"
#include "hosting/p32.h"

namespace {

VX_IMAGE_BAND_OBJECT(StaticWords, vx_static_words, 256);

void nothing_to_destroy(void*) {}

void enter(void* object, GlobalDestructorNode* exit) { RegisterGlobalDestructor(object, &nothing_to_destroy, exit); }

// Clears two words and enters each on the chain.
void clear_and_enter(u32 (&words)[2], GlobalDestructorNode (&exits)[2]) {
    for (int i = 0; i < 2; ++i) {
        words[i] = 0;
        enter(&words[i], &exits[i]);
    }
}

}  // namespace

StaticWords& static_words() { return vx_static_words; }

void __sinit_02074dc4() {
    StaticWords& w = vx_static_words;
    w.flag_02074dc4 = 1;
    enter(&w.flag_02074dc4, &w.exit_02074dc4);
    std::memset(w.object_02074dc4, 0, sizeof w.object_02074dc4);
}

void __sinit_02074e44() {
    StaticWords& w = vx_static_words;
    w.flag_02074e44 = 1;
    enter(&w.flag_02074e44, &w.exit_02074e44);
}

// Counted by the constructor walk; its body writes nothing this build keeps.
void __sinit_02074f80() {}

void __sinit_02074fb8() {
    StaticWords& w = vx_static_words;
    w.table_02074fb8 = p32_narrow(w.rows_02074fb8);
    w.cleared_02074fb8 = 0;
}

void __sinit_02074fe4() {
    StaticWords& w = vx_static_words;
    std::memset(w.object_02074fe4, 0, sizeof w.object_02074fe4);
    enter(w.object_02074fe4, &w.exit_02074fe4);
}

void __sinit_02075054() {
    StaticWords& w = vx_static_words;
    w.pair_02075054[0] = 0;
    w.pair_02075054[1] = 0x00010001;
    enter(&w.pair_02075054[0], &w.exits_02075054[0]);
    enter(&w.pair_02075054[1], &w.exits_02075054[1]);
}

void __sinit_020750b8() { clear_and_enter(vx_static_words.cleared_020750b8, vx_static_words.exits_020750b8); }
void __sinit_020750ec() { clear_and_enter(vx_static_words.cleared_020750ec, vx_static_words.exits_020750ec); }
void __sinit_0207511c() { clear_and_enter(vx_static_words.cleared_0207511c, vx_static_words.exits_0207511c); }
