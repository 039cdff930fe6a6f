// The Player's tables and file records as a test's cartridge holds them, in
// the shapes of their keys (hosting/romdata/data_keys.tsv), bound so that the
// Player's code reads them as it reads the game's. Each bind() binds every
// table of its group; the rows are the test's to fill before or after.
//
//   TestCharacterTables tables{};
//   TestGameData data;
//   tables.bind(data);
#pragma once

#include <vector>

#include "hal/cartridge/load_file.h"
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

// The Player's file records as a test's cartridge holds them: every group
// LoadResources takes, bound under its key. construct() names `model_id` in
// every model record and `anim_id` in every animation and texture-sequence
// record.
struct TestPlayerFiles {
    SharedFilePtr sharedAnims[7];
    SharedFilePtr capModels[3];
    SharedFilePtr textureLists[26];
    SharedFilePtr adventureAnim;
    SharedFilePtr adventureModels[2];
    SharedFilePtr adventureAnim2;
    SharedFilePtr adventureTextureLists[44];
    SharedFilePtr bodyModels[4];
    SharedFilePtr headModels[4];
    SharedFilePtr dinnetHeadAnim;
    SharedFilePtr extraModels[4];
    SharedFilePtr sleepModel;
    SharedFilePtr extraBody;
    SharedFilePtr altBody;
    SharedFilePtr altBodyAnim;
    SharedFilePtr wingModel;
    SharedFilePtr wingAnim;
    SharedFilePtr garroSeqs[2];

    void construct(u16 model_id, u16 anim_id) {
        auto make = [](SharedFilePtr& r, u16 id) { SharedFilePtr::Construct(&r, id); };
        for (auto& r : sharedAnims) make(r, anim_id);
        for (auto& r : capModels) make(r, model_id);
        for (auto& r : textureLists) make(r, model_id);
        make(adventureAnim, anim_id);
        for (auto& r : adventureModels) make(r, model_id);
        make(adventureAnim2, anim_id);
        for (auto& r : adventureTextureLists) make(r, model_id);
        for (auto& r : bodyModels) make(r, model_id);
        for (auto& r : headModels) make(r, model_id);
        make(dinnetHeadAnim, anim_id);
        for (auto& r : extraModels) make(r, model_id);
        make(sleepModel, model_id);
        make(extraBody, model_id);
        make(altBody, model_id);
        make(altBodyAnim, anim_id);
        make(wingModel, model_id);
        make(wingAnim, anim_id);
        for (auto& r : garroSeqs) make(r, anim_id);
    }
    void bind(TestGameData& data) {
        data.bind("player.shared_anim_files", sharedAnims)
            .bind("player.cap_model_files", capModels)
            .bind("player.texture_files", textureLists)
            .bind("player.adventure_anim_file", &adventureAnim, sizeof adventureAnim)
            .bind("player.adventure_model_files", adventureModels)
            .bind("player.adventure_anim_file_2", &adventureAnim2, sizeof adventureAnim2)
            .bind("player.adventure_texture_files", adventureTextureLists)
            .bind("player.body_model_files", bodyModels)
            .bind("player.head_model_files", headModels)
            .bind("player.dinnet_head_anim_file", &dinnetHeadAnim, sizeof dinnetHeadAnim)
            .bind("player.second_part_files", extraModels)
            .bind("player.sleep_model_file", &sleepModel, sizeof sleepModel)
            .bind("player.extra_body_file", &extraBody, sizeof extraBody)
            .bind("player.alt_body_file", &altBody, sizeof altBody)
            .bind("player.alt_body_anim_file", &altBodyAnim, sizeof altBodyAnim)
            .bind("player.wing_model_file", &wingModel, sizeof wingModel)
            .bind("player.wing_anim_file", &wingAnim, sizeof wingAnim)
            .bind("player.garro_texseq_files", garroSeqs);
    }
    // Every record, in the order of the groups.
    std::vector<SharedFilePtr*> records() {
        std::vector<SharedFilePtr*> out;
        auto add = [&](SharedFilePtr* first, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) out.push_back(first + i);
        };
        add(sharedAnims, 7);
        add(capModels, 3);
        add(textureLists, 26);
        add(&adventureAnim, 1);
        add(adventureModels, 2);
        add(&adventureAnim2, 1);
        add(adventureTextureLists, 44);
        add(bodyModels, 4);
        add(headModels, 4);
        add(&dinnetHeadAnim, 1);
        add(extraModels, 4);
        for (SharedFilePtr* r : {&sleepModel, &extraBody, &altBody, &altBodyAnim, &wingModel, &wingAnim}) add(r, 1);
        add(garroSeqs, 2);
        return out;
    }
};

// The launch's vertical and horizontal speeds by kind, and the air combo's
// animations with their start and end frames by step.
struct TestMoveTables {
    s32 launchVert[3];
    s32 launchHorz[3];
    s32 comboAnims[8];
    u8 comboStarts[8];
    u8 comboEnds[8];

    void bind(TestGameData& data) {
        data.bind("player.launch_vert_speeds", launchVert)
            .bind("player.launch_horz_speeds", launchHorz)
            .bind("player.combo_anims", comboAnims)
            .bind("player.combo_start_frames", comboStarts)
            .bind("player.combo_end_frames", comboEnds);
    }
};
