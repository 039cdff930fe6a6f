// The Player's tables as a test's cartridge holds them, in the shapes of their
// keys (hosting/romdata/data_keys.tsv), bound so that the Player's code reads
// them as it reads the game's. Each bind() binds every table of its group; the
// rows are the test's to fill before or after.
//
//   TestCharacterTables tables{};
//   TestGameData data;
//   tables.bind(data);
#pragma once

#include "hosting/types.h"
#include "tests/support/game_data_fixture.h"

// The per-character columns (by character): the character factor (Fix12),
// the sign posts' animations, the jump and swim factors (Fix12), the sink
// rates and the swimming turn rates.
struct TestCharacterTables {
    u16 charFactor[4];
    s32 signAnims[4];
    u16 jumpFactor[4];
    u16 swimFactor[4];
    s32 sinkRates[4];
    s32 swimTurnRates[4];

    void bind(TestGameData& data) {
        data.bind("player.char_factors", charFactor)
            .bind("player.sign_anims", signAnims)
            .bind("player.jump_factors", jumpFactor)
            .bind("player.swim_factors", swimFactor)
            .bind("player.sink_rates", sinkRates)
            .bind("player.swim_turn_rates", swimTurnRates);
    }
};

// The floor currents' factors by class 0..3 and the path currents' speeds by
// class + 1.
struct TestCurrentTables {
    s32 factor[4];
    s32 speed[5];

    void bind(TestGameData& data) {
        data.bind("player.current_factors", factor).bind("player.current_speeds", speed);
    }
};

// The jump's vertical speeds, animations and landing animations by stage.
struct TestJumpTables {
    s32 speed[3];
    s32 anim[3];
    s32 landing[3];

    void bind(TestGameData& data) {
        data.bind("player.jump_speeds", speed).bind("player.jump_anims", anim).bind("player.landing_anims", landing);
    }
};

// The hurt voices (light, heavy), the knock-back share in percent by
// character and the no-damage word.
struct TestDamageTables {
    u32 hurtVoices[2];
    u16 knockPercent[4];
    u32 noDamage;

    void bind(TestGameData& data) {
        data.bind("player.hurt_voices", hurtVoices)
            .bind("player.knockback_percents", knockPercent)
            .bind("player.no_damage_word", &noDamage, sizeof noDamage);
    }
};

// The hurt animations by hurt kind and their freeze frames, the airborne hurt
// animations with the frames they start after, the death animations (three
// pairs by side) and the death frames.
struct TestHurtAnimTables {
    s32 hurt[8];
    u8 freeze[8];
    s32 airHurt[2];
    u8 airHurtFrom[2];
    s32 death[6];
    u8 deathFrame[2];

    void bind(TestGameData& data) {
        data.bind("player.hurt_anims", hurt)
            .bind("player.hurt_freeze_frames", freeze)
            .bind("player.air_hurt_anims", airHurt)
            .bind("player.air_hurt_frames", airHurtFrom)
            .bind("player.death_anims", death)
            .bind("player.death_frames", deathFrame);
    }
};

// The lift animations (light, heavy by step) and their pick-up frames, the
// carrying walk cycles, the carry speeds and the crate bounce's speeds.
struct TestCarryTables {
    s32 liftAnims[2][2];
    s32 liftPickupFrames[2][2];
    s32 carryWalkAnims[2];
    s32 carrySpeeds[8];
    s32 crateVertical[3];
    s32 crateHorizontal[3];

    void bind(TestGameData& data) {
        data.bind("player.lift_anims", liftAnims)
            .bind("player.lift_pickup_frames", liftPickupFrames)
            .bind("player.carry_walk_anims", carryWalkAnims)
            .bind("player.carry_speeds", carrySpeeds)
            .bind("player.crate_vert_speeds", crateVertical)
            .bind("player.crate_horz_speeds", crateHorizontal);
    }
};
