// The system layer's and the framework's tables: the particle engine's words
// and the faders' colours. The shared archive slots' names and the stage
// wipes' mesh files are left out: the made-up cartridge holds none of the
// archives or files they would name.
#include "tests/support/demo_set.h"

namespace {

void particle_words(DemoSet& set) {
    set.table("particle.random_seed", DemoBytes().u32v(0x2F6B1D05));
    set.table("particle.compression_tag", DemoBytes().u8v('L').u8v('Z').u8v('7').u8v('7'));
    set.table("particle.reference_axis", DemoBytes().u32v(0).u32v(4096).u32v(0));
}

void fader_words(DemoSet& set) {
    set.table("fader.backdrop_colour", DemoBytes().u16v(0x0000));
    // Circle opening and closing, star opening and closing (15-bit colours).
    set.table("fader.wipe_colours", DemoBytes().u16v(0x0000).u16v(0x0000).u16v(0x7FFF).u16v(0x7FFF));
}

}  // namespace

void demo_tables_system(DemoSet& set) {
    particle_words(set);
    fader_words(set);
}
