// The system layer's and the framework's tables: the particle engine's words,
// the faders' colours, and the image's class tables (image seats), which the
// fillers seat over whatever the cartridge left in them (zero here). The
// shared archive slots' names and the stage wipes' mesh files are left out:
// the made-up cartridge holds none of the archives or files they would name.
#include "tests/support/demo_set.h"

namespace {

std::vector<u8> zero_words(int words) { return DemoBytes().zeros(4 * static_cast<std::size_t>(words)); }

void particle_words(DemoSet& set) {
    set.table("particle.random_seed", DemoBytes().u32v(0x2F6B1D05));
    set.table("particle.compression_tag", DemoBytes().u8v('L').u8v('Z').u8v('7').u8v('7'));
    set.table("particle.reference_axis", DemoBytes().u32v(0).u32v(4096).u32v(0));
    // The particle archive image of the main program's data (data_02075f14):
    // an unpacked archive of no effects and no textures, so that a level's
    // manager loads it and spawns nothing.
    set.patch("arm9", 0x75F14, DemoBytes().zeros(8).u16v(0).u16v(0).zeros(20));
}

void fader_words(DemoSet& set) {
    set.table("fader.backdrop_colour", DemoBytes().u16v(0x0000));
    // Circle opening and closing, star opening and closing (15-bit colours).
    set.table("fader.wipe_colours", DemoBytes().u16v(0x0000).u16v(0x0000).u16v(0x7FFF).u16v(0x7FFF));
}

void image_seats(DemoSet& set) {
    struct Seat {
        const char* key;
        int words;
    };
    const Seat main_program[] = {
        {"seats.default_actor", 31},
        {"seats.dbgactor_base", 32},
        {"seats.model.model_base", 14},
        {"seats.model.animation", 14},
        {"seats.model.model_anim2", 14},
        {"seats.model.blend_model_anim", 14},
        {"seats.model.material_changer", 14},
        {"seats.model.texture_sequence", 14},
        {"seats.model.texture_transformer", 14},
        {"seats.collision_mesh", 13},
        {"seats.moving_mesh", 13},
        {"seats.shape.dbgch", 2},
        {"seats.shape.dbgch_actr", 2},
        {"seats.shape.dbgch_gnd", 2},
        {"seats.shape.dbgch_lin", 2},
        {"seats.shape.dbgch_sphcrr", 2},
        {"seats.shape.dbgpi", 2},
        {"seats.shape.dm3dgsph", 2},
        {"seats.expanding_heap", 16},
        {"seats.fbase", 18},
        {"seats.dbase", 18},
        {"seats.hit_cylinder.ac", 4},
        {"seats.hit_cylinder.ac_pos", 4},
        {"seats.hit_cylinder.pos", 4},
    };
    for (const Seat& s : main_program) set.table(s.key, zero_words(s.words));
    // The overlay-2 tables, rows of the common module.
    set.bind("seats.dcapenemy", set.common("_ZTV11dCapEnemy_c", zero_words(31)));
    set.bind("seats.pushblock", set.common("_ZTV16daObjPushblock_c", zero_words(32)));
    // The tables the game's data names itself.
    set.main_at(0x0208F3A4, zero_words(50));  // seats.particle_callbacks
    set.common("_ZTV5Model", zero_words(14));
    set.common("_ZTV9ModelAnim", zero_words(14));
}

}  // namespace

void demo_tables_system(DemoSet& set) {
    particle_words(set);
    fader_words(set);
    image_seats(set);
}
