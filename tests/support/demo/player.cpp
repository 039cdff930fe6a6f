// The Player's tables as a Player standing in the demo's level reads them: the
// per-character factors, the jump, swimming, current, damage, attack, carry
// and squash tables, the voices, the character change, the entrances and
// events, the ending's path, the Player's own table (a blank one the seat
// routine fills), its state objects, the pose scripts and the level's tables
// the Player reads.
// Animation and voice numbers are made up within the ranges the readers take;
// the member-function tables name the Player's own sub-step routines.
#include "tests/support/demo_set.h"

#include <initializer_list>

#include "player_state_table.h"

namespace {

DemoBytes u8s(std::initializer_list<u32> values) {
    DemoBytes b;
    for (u32 v : values) b.u8v(v);
    return b;
}
DemoBytes u16s(std::initializer_list<u32> values) {
    DemoBytes b;
    for (u32 v : values) b.u16v(v);
    return b;
}
DemoBytes u32s(std::initializer_list<u32> values) {
    DemoBytes b;
    for (u32 v : values) b.u32v(v);
    return b;
}
// {function, adjustment 0} pairs of the Player's sub-step routines.
DemoBytes member_fns(std::initializer_list<u32> functions) {
    DemoBytes b;
    for (u32 f : functions) b.u32v(f).u32v(0);
    return b;
}

constexpr u32 fx(double units) { return u32(s32(units * 4096)); }

void character_tables(DemoSet& set) {
    // Fix12 factors by character (Pello, Garro, Brusk, Dinnet).
    set.table("player.char_factors", u16s({4096, 3890, 4096, 4300}));
    set.table("player.jump_factors", u16s({4096, 3690, 4096, 4500}));
    set.table("player.swim_factors", u16s({4096, 3480, 4096, 4710}));
    set.table("player.sink_rates", u32s({fx(2.0), fx(3.0), fx(2.0), fx(1.5)}));
    set.table("player.swim_turn_rates", u32s({0x400, 0x300, 0x400, 0x500}));
    // Standing and walking (looped), then the two readings.
    set.table("player.sign_anims", u32s({15, 14, 57, 58}));
}

void jump_tables(DemoSet& set) {
    set.table("player.jump_speeds", u32s({fx(42.0), fx(52.0), fx(64.0)}));
    set.table("player.jump_anims", u32s({60, 61, 62}));
    set.table("player.landing_anims", u32s({63, 64, 65}));
    set.table("player.jump_voices", u32s({0x40, 0x41, 0x42, 0x43, 0x44, 0x45}));
    set.table("player.dive_voices", u32s({0x46, 0x47}));
    set.table("player.dash_voices", u32s({0x48, 0x49, 0x4A, 0x4B}));
    // Pello and Brusk the plain airborne body, Garro's and Dinnet's their own.
    set.table("player.rising_bodies", member_fns({0x020e1c20, 0x020e1e70, 0x020e1c20, 0x020e200c}));
    set.table("player.launch_vert_speeds", u32s({fx(40.0), fx(60.0), fx(80.0)}));
    set.table("player.launch_horz_speeds", u32s({fx(10.0), fx(20.0), fx(30.0)}));
}

void ground_tables(DemoSet& set) {
    set.table("player.current_factors", u32s({1024, 2048, 3072, 4096}));
    set.table("player.current_speeds", u32s({0, 4, 8, 12, 16}));
    set.table("player.push_anims", u32s({70, 71, 72}));
    set.table("player.stuck_land_anims", u32s({73, 74, 75, 76}));
    set.table("player.stuck_struggle_anims", u32s({77, 78, 79}));
    set.table("player.stuck_pull_out_anims", u32s({80, 81, 82}));
    set.table("player.stuck_dust_frames", u8s({4, 6, 8}));
    // Thirteen height targets (Fix12 scales) by row and step, four speeds.
    DemoBytes targets;
    for (u32 t : {4096, 3072, 4608, 4096, 2560, 5120, 4096, 3584, 4096, 4096, 2048, 4096, 4096}) targets.u32v(t);
    set.table("player.squash_targets", targets);
    set.table("player.squash_speeds", u32s({256, 384, 512, 640}));
    set.table("player.colour_numbers", u8s({0, 1, 2, 3, 4, 5, 6, 7}));
    set.table("player.fanfare_offsets", u8s({0, 2, 4, 6}));
}

void damage_tables(DemoSet& set) {
    set.table("player.hurt_voices", u32s({0x50, 0x51}));
    set.table("player.knockback_percents", u16s({100, 80, 100, 120}));
    set.table("player.no_damage_word", u32s({0}));
    set.table("player.hurt_anims", u32s({90, 91, 92, 93, 94, 95, 96, 97}));
    set.table("player.hurt_freeze_frames", u8s({8, 8, 10, 10, 12, 12, 6, 6}));
    set.table("player.air_hurt_anims", u32s({98, 99}));
    set.table("player.air_hurt_frames", u8s({5, 5}));
    // Hit death, water hurt and the hit death's end, each by side.
    set.table("player.death_anims", u32s({100, 101, 102, 103, 104, 105}));
    set.table("player.death_frames", u8s({30, 30}));
    // The knock-back speed by actor parameter x 4 + character; entry 17 the
    // material form's.
    DemoBytes knock;
    for (u32 i = 0; i < 20; ++i) knock.u16v(16 + 4 * (i / 4) + (i % 4));
    set.table("player.knockback_speeds", knock);
}

void attack_tables(DemoSet& set) {
    set.table("player.punch_anims", u32s({110, 111, 112}));
    set.table("player.punch_windows", u16s({10, 10, 14}));
    set.table("player.punch_voices", u32s({0x58, 0x59, 0x5A}));
    set.table("player.attack_frames", u8s({2, 6, 2, 6, 3, 9, 2, 8}));
    set.table("player.slide_kick_voices", u32s({0x5B, 0x5C}));
    set.table("player.combo_anims", u32s({113, 114, 115, 116, 117, 118, 119, 120}));
    set.table("player.combo_start_frames", u8s({2, 2, 3, 3, 2, 2, 4, 4}));
    set.table("player.combo_end_frames", u8s({12, 12, 14, 14, 12, 12, 16, 16}));
    set.table("player.tongue_pull_frames", u8s({0, 0, 2, 1, 4, 2, 6, 3, 8, 4}));
}

void carry_swim_tables(DemoSet& set) {
    set.table("player.lift_anims", u32s({121, 122, 123, 124}));
    set.table("player.lift_pickup_frames", u32s({6, 10, 8, 14}));
    set.table("player.carry_walk_anims", u32s({125, 126}));
    // The desert course is the demo's one level whose spat actors lay the
    // second egg kind.
    set.table("player.egg_rule_levels", u8s({16}));
    set.table("player.carry_speeds",
              u32s({fx(16.0), fx(14.0), fx(16.0), fx(18.0), fx(10.0), fx(8.0), fx(10.0), fx(12.0)}));
    set.table("player.crate_vert_speeds", u32s({fx(30.0), fx(24.0), fx(16.0)}));
    set.table("player.crate_horz_speeds", u32s({fx(6.0), fx(4.0), fx(2.0)}));
    set.table("player.surface_jump_speeds", u32s({fx(1.25), fx(1.0), fx(1.25), fx(1.5)}));
    set.table("player.swim_push_distance", u32s({fx(8.0)}));
    set.table("player.ceiling_idle_anims", u32s({127, 128}));
    set.table("player.ceiling_move_anims", u32s({129, 130}));
}

void change_and_event_tables(DemoSet& set) {
    // Back to the own character, then to another: phases 1..5.
    set.table("player.change_timing", u8s({4, 6, 12, 6, 4, 4, 8, 12, 6, 8}));
    // A ramp of grey 15-bit colours.
    DemoBytes toon;
    for (u32 i = 0; i < 64; ++i) {
        const u32 c = i / 2;
        toon.u16v(c | c << 5 | c << 10);
    }
    set.table("player.toon_record", toon);
    // Eight entrance slots, each its own kind; an animation for each of the
    // sixteen kinds.
    set.table("player.entrance_kinds", u8s({0, 1, 2, 3, 4, 5, 6, 7}));
    DemoBytes anims, others;
    for (u32 k = 0; k < 16; ++k) {
        anims.u32v(131 + k);
        others.u32v(147 + k % 8);
    }
    set.table("player.entrance_anims", anims);
    set.table("player.entrance_anims_others", others);
    set.table("player.hint_messages", u16s({0x300, 0x301, 0x302, 0x303, 0x304, 0x305}));
    set.table("player.star_messages", u16s({0x310, 0x311, 0x312, 0x313, 0x314, 0x315, 0x316}));
    set.table("player.event_anims", u8s({155, 156, 157, 158, 159, 160}));
    set.table("player.cap_messages", u16s({0x320, 0x321, 0x322, 0x323}));
    set.table("player.cap_message_frames", u8s({20, 20, 24, 24}));
    set.table("player.cap_on_frames", u8s({30, 30, 34, 34}));
    set.table("player.cap_off_frames", u8s({10, 10, 12, 12}));
    set.table("player.entrance_steps", member_fns({0x020c6fe4, 0x020c70ac, 0x020c7194, 0x020c71e0, 0x020c72a4,
                                                   0x020c7350, 0x020c75f0}));
    // The special state's entry by event kind: the four pick-up kinds of a
    // caught star land first (their dance starts on the ground), the other
    // kinds take the entries in their code's order.
    set.table("player.special_entries",
              member_fns({0x020c9c00, 0x020c9c00, 0x020c9c00, 0x020c9c00, 0x020c990c, 0x020c9998, 0x020c9a04,
                          0x020c9ac0, 0x020c9b10, 0x020c9b5c, 0x020c9b7c, 0x020c9c00, 0x020c9c4c, 0x020c9cc0,
                          0x020c9d1c, 0x020c9d68, 0x020c9de4}));
    // The ending's flight: speed, x, y, z; a speed of 0 ends it.
    DemoBytes path;
    const s32 points[6][4] = {{8, 0, 200, 0},      {8, 400, 300, 200}, {8, 800, 500, 0},
                              {8, 400, 700, -200}, {8, 0, 900, 0},     {0, 0, 1000, 0}};
    for (const auto& point : points)
        for (s32 v : point) path.u16v(u32(v));
    set.table("player.ending_path", path);
}

void level_tables(DemoSet& set) {
    set.table("level.displacement_vector", u32s({fx(2.0), 0, 0}));
    // Two points: x, y, z in whole units, then a halfword of the area (low
    // nibble) and the yaw in sixteenths of a turn above it.
    set.table("level.teleport_points", u16s({100, 0, u32(-100) & 0xFFFF, 0x41, 0, 20, 300, 0x80}));
    set.table("level.top_height", u32s({fx(2000.0)}));
}

// The 78 state objects as the static initialiser leaves them, each its Init,
// Main and Cleanup {function, adjustment 0} cells naming the cartridge's state
// functions (the state hosting's check points each at its host wrapper), and
// the index table that numbers them.
void state_objects(DemoSet& set) {
    DemoBytes index;
    for (u32 i = 0; i < kPlayerStateObjects; ++i) {
        DemoBytes cells;
        for (u32 function : kPlayerStateRomCells[i]) cells.u32v(function).u32v(0);
        index.ptr(set.common(cells));
    }
    set.common_table("player.state_index", index);
}

}  // namespace

void demo_tables_player(DemoSet& set) {
    character_tables(set);
    jump_tables(set);
    ground_tables(set);
    damage_tables(set);
    attack_tables(set);
    carry_swim_tables(set);
    change_and_event_tables(set);
    level_tables(set);
    state_objects(set);
    // The Player's table: 31 blank slots the seat routine writes.
    set.table("seats.player", DemoBytes().zeros(124));
    // Pose scripts 0-3 (0 plays none): each its {animation, flags} pairs, a
    // row of the common module its word points at, and their count.
    DemoBytes scripts = DemoBytes().u32v(0).u32v(0);
    for (u32 script = 1; script < 4; ++script)
        scripts.ptr(set.common(u32s({131 + script, 0, 134 + script, 1}))).u32v(2);
    set.common_table("player.pose_scripts", scripts);
}
