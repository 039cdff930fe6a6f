// The nine state records of the cap in the world: what each does when it is
// entered and on every frame.
#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/states/actor_state_ex.h"
#include "src/actors/common/pello_cap.h"
#include "src/actors/enemy/cap_enemy.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr u32 kCapAttackBit = 0x8000;
constexpr u16 kOneUpLogo = 331;

bool versus() { return game_level_words().versus_mode == 1; }

using Cap = daObjPelloCap_c;

bool below_kill_height(const Cap* c) { return c->position.y < level_kill_height(); }

// Out of the world: its character's presence bit is set, then it goes.
void fall_out(Cap* c) {
    Player_SetPresenceBit();
    c->MarkForDestruction();
}

// The kind's animation file i, or null.
void* animation(const Cap* c, u32 i) {
    const DataTable<SharedFilePtr> t = cap_animation_files(c->kind);
    // An animation that was not loaded counts as missing, so start_animation then does nothing,
    // and with no other animation set animation_done reports an end at once instead of holding the
    // cap.
    if (i >= t.count || !(c->animsHeld & (1u << i))) return nullptr;
    return t[i].data.get();
}

void start_animation(Cap* c, u32 i, u32 mode) {
    if (void* file = animation(c, i)) c->model.ModelAnim::SetAnim(file, mode, kOne, 0);
}

// An animation has ended, or there is none to wait for.
bool animation_done(const Cap* c) { return !c->model.bca || c->model.anim.IsAtEnd(); }

void spawn_cap(Cap* c, u32 param, const Vec3* at) {
    Actor::Spawn(kCapProfile, param, at, c->rotation, c->area, 0xFFFF);
}

// ---- Records ----

void tick_wait_pickup(Cap* c) {
    if (!c->riding) c->TryPickup();
}

void tick_drop(Cap* c) {
    c->Move(nullptr);
    dBgCh_Actr::Check(&c->checker);
    if (c->checker.IsOnGround()) {
        c->horzSpeed = 0;
        c->TryPickup();
    }
    if (below_kill_height(c)) fall_out(c);
}

void tick_vanish(Cap* c) {
    if (c->timer) --c->timer;
    if (below_kill_height(c)) {
        fall_out(c);
        return;
    }
    // The contact read here is from the previous frame's motion. At timer 0 the cap still stays
    // while kActorBeyondFar is set.
    if (c->checker.IsOnGround() || (c->timer == 0 && !(c->actorFlags & kActorBeyondFar))) c->MarkForDestruction();
}

void enter_lying(Cap* c) {
    u16 t = 0;
    switch (c->kind) {
        case 5: case 7: case 9: t = versus() ? 210 : 120; break;
        case 18: t = 300; break;
        case 11: t = 180; break;
        default: break;
    }
    // Kinds without a time get 0 for both values: BlinkSkips then returns false, and the timer can
    // never be the 1 that removes the cap.
    c->timer = c->lifetime = t;
    c->cylinder.mask |= kCapAttackBit;
}

// The slide down the floor: its type's speed along the slope, capped at 15.0,
// the yaw after the motion, the fall after the slope, and the cap tilted
// toward the floor's angles.
void slide(Cap* c) {
    const Vec3 n = c->checker.sphere.floor.normal;
    const fx32 push = Cap::SlideSpeed(c->checker.sphere.floor.clps.GetField12());
    const u16 yaw = c->motionAngle[1];
    // Splits the current speed into x and z, then adds the push along the horizontal part of the
    // floor normal; adding 0x800 rounds each product. With floor type 3 (8.0) and n.x = 0.5 the x
    // part gains 4.0, while a flat floor adds nothing.
    s64 vx = (s64(sin_of(yaw)) * c->horzSpeed + 0x800) >> 12;
    s64 vz = (s64(cos_of(yaw)) * c->horzSpeed + 0x800) >> 12;
    vx += (s64(n.x) * push + 0x800) >> 12;
    vz += (s64(n.z) * push + 0x800) >> 12;
    // The squares need 64 bits, and the root brings the sum back to fx32 scale: parts of 6.0 and
    // 8.0 give 10.0.
    const fx32 speed = fx32(Sqrt64(u64(vx * vx + vz * vz)));
    c->horzSpeed = speed > 15 * kOne ? 15 * kOne : speed;
    if (vx || vz) c->motionAngle[1] = u16(cstd::atan2(fx32(vx), fx32(vz)));
    // Solves the floor plane for the vertical speed and takes off another 8.0, which presses the
    // cap to the slope. With velocity.x = 4.0, velocity.z = 0, n.x = 0.6 and n.y = 0.8 the dot is
    // 2.4 and the result -11.0. A zero n.y would divide by zero, hence the test.
    if (n.y != 0) {
        const fx32 dot = fx32((s64(c->velocity.x) * n.x + s64(c->velocity.z) * n.z + 0x800) >> 12);
        c->velocity.y = -8 * kOne - FxDiv(dot, n.y);
    }
    const u16 pitch = u16(cstd::atan2(n.z, n.y));
    const u16 roll = u16(-cstd::atan2(n.x, n.y));
    ApproachAngle(&c->rotation[0], pitch, 4, 4096, 1);
    ApproachAngle(&c->rotation[2], roll, 4, 4096, 1);
}

void tick_lying(Cap* c) {
    if (c->kind == 4 || c->kind == 6 || c->kind == 8 || c->kind == 16 || c->kind == 17) {
        c->TryPickup();
        return;
    }
    // The countdown stops at 1 and removal happens on the next tick, or later while either bit of
    // 0x60000 is set. Kind 11 starts at 180, reaches 1 after 179 ticks and goes on the 180th.
    if (c->timer == 1 && !(c->actorFlags & 0x60000)) {
        c->MarkForDestruction();
        return;
    }
    if (c->timer > 1) --c->timer;
    if (!c->checker.IsOnGround()) return;  // in the air the last speed is kept
    c->TryPickup();
    // TryPickup may have removed the cap or moved it to the put-on record; blinking or sliding it
    // after that would disturb the new state.
    if (c->shouldBeKilled || c->record != kCapLying) return;
    c->blink = Cap::BlinkSkips(c->timer, c->lifetime) ? 1 : 0;
    if (c->kind == 18) {
        c->horzSpeed = 0;
        return;
    }
    slide(c);
}

void enter_put_on(Cap* c) {
    c->actorFlags &= ~0x40000u;
    c->cylinder.mask &= ~kCapAttackBit;
    c->velocity = {0, 0, 0};
    c->horzSpeed = 0;
    c->gravity = 0;
    // While riding is set, UpdateMatrices draws with that object's matrix and ignores the position
    // copied from the player.
    c->riding = nullptr;
    Player* p = c->player;
    if (!versus() && p && p->mCharacter == 3 && s32(p->param & 7) == c->character) {
        Sound::PlayBank3(110, &c->cameraPosition.x);
        AddLives(1);
        Vec3 above = c->position;
        above.y += 100 * kOne;
        Actor::Spawn(kOneUpLogo, 8, &above, c->rotation, c->area, 0xFFFF);
    }
    c->classVector = {kOne, kOne, kOne};
    // Upper limit of the put-on: the steps of its tick can wait on the player, and at 0 the cap
    // goes whatever step it is in.
    c->timer = 150;
}

void tick_put_on(Cap* c) {
    Player* p = c->player;
    if (!c->timer || !p) {
        c->MarkForDestruction();
        return;
    }
    --c->timer;
    c->position = p->position;
    for (int i = 0; i < 3; ++i) c->rotation[i] = c->motionAngle[i] = p->rotation[i];
    switch (c->collectedStep) {
        case 1:
            if (!p->StartPickupState(15, -1, false)) return;
            p->BeginCharacterChange(u8(c->character), 0);
            Player_ClearPresenceBits();
            start_animation(c, 1, kAnimHold);
            c->collectedStep = 2;
            return;
        case 2:
            if (animation_done(c)) c->MarkForDestruction();
            return;
        default:
            if (!c->model.bca) {
                // The cap is in hand once the pick-up pose of kind 8 plays.
                if (!p->IsSpecialStateKind(8)) return;
                start_animation(c, 0, kAnimHold);
                // Returning gives a new animation its frames before the end test; if none could be
                // started, control falls through and the put-on ends now.
                if (c->model.bca) return;
            }
            if (!animation_done(c)) return;
            // A kind-4 cap leaves a new one where it was created, so it can be taken again.
            if (c->kind == 4) spawn_cap(c, c->param, &c->savedPosition);
            c->MarkForDestruction();
            return;
    }
}

void tick_waiting(Cap* c) {
    // Without the character bit a kind-0 cap replaces itself once it is on the ground: param |
    // 0x12 makes 0x200 into 0x212, kind 18 of character 2. The timer of 3 blocks a second spawn
    // and removes this cap three ticks later. With the bit set it is an ordinary cap to pick up.
    if (!SaveData::IsCharacterBitSet()) {
        if (c->riding) return;
        if (c->timer == 0 && c->checker.IsOnGround()) {
            spawn_cap(c, c->param | 0x12, &c->position);
            c->timer = 3;
            return;
        }
        if (c->timer == 1) {
            c->MarkForDestruction();
            return;
        }
        if (c->timer) --c->timer;
        return;
    }
    dActor_c::SetClipRanges(c, 0, 50 * kOne, 50 * kOne, 50 * kOne);
    c->TryPickup();
    if (!c->shouldBeKilled && below_kill_height(c)) fall_out(c);
}

void enter_follow(Cap* c) { start_animation(c, 0, kAnimHold); }

void tick_follow(Cap* c) {
    if (c->kind == 10 || c->kind == 15) {
        if (Player* p = c->ClosestPlayer()) {
            c->position = p->position;
            for (int i = 0; i < 3; ++i) c->rotation[i] = c->motionAngle[i] = p->rotation[i];
        }
    }
    // At the end kinds 10, 15 and 22 go, kind 20 plays its second animation once, guarded by
    // kCapSecondAnim, and kind 21 stays.
    if (!animation_done(c)) return;
    if (c->kind == 10 || c->kind == 15 || c->kind == 22) {
        c->MarkForDestruction();
    } else if (c->kind == 20 && !(c->capFlags & kCapSecondAnim)) {
        c->capFlags |= kCapSecondAnim;
        start_animation(c, 1, 0);
    }
}

// ---- The nine records and their start-up check ----

void enter_drop(Cap* c) { c->gravity = 0; }
void enter_vanish(Cap* c) { c->timer = 200; }
void enter_still(Cap* c) { c->blink = 0; }
void nothing(Cap*) {}

// Wraps a typed routine in the void-pointer signature of the state table, with 1 as the fixed
// result.
template <void (*F)(Cap*)> s32 step(void* self) {
    F(static_cast<Cap*>(self));
    return 1;
}

// Each record's enter and tick, in the records' order.
StateEntry* const kCapRoutines[2 * kCapRecords] = {
    step<&nothing>,       step<&tick_wait_pickup>,  // 0
    step<&enter_drop>,    step<&tick_drop>,         // 1
    step<&enter_vanish>,  step<&tick_vanish>,       // 2
    step<&enter_lying>,   step<&tick_lying>,        // 3
    step<&enter_still>,   step<&nothing>,           // 4
    step<&enter_put_on>,  step<&tick_put_on>,       // 5
    step<&nothing>,       step<&tick_waiting>,      // 6
    step<&enter_follow>,  step<&tick_follow>,       // 7
    step<&enter_vanish>,  step<&tick_vanish>,       // 8
};

using CapStates = daObjPelloCap_c_row::states;

// The host's own records, when the build gives no image records to prove.
ActorState g_host_records[kCapRecords];

u32 word_of(StateEntry* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

// The table, bound to the host's own records when no seat has run yet.
void bound() {
    if (!CapStates::table.rows) cap_state_seat(nullptr, nullptr);
}

}  // namespace

void cap_state_seat(ActorState* image, const u32* rom_words) {
    if (image && rom_words) {
        state_table_bind(CapStates::table, image);
        StateSeatAddressRecord cells[2 * kCapRecords];
        // Even cells are enter steps and odd ones ticks: i = 5 is record 2's main, matching
        // tick_vanish at index 5. kCapRoutines and the words have to share this order.
        for (u32 i = 0; i < 2 * kCapRecords; ++i) {
            ActorState& r = image[i / 2];
            cells[i] = {i % 2 ? &r.main : &r.init, rom_words[i], kCapRoutines[i]};
        }
        state_seat_addressed({"FATAL: Cap state pair %d: the sinit left %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}, cells);
        return;
    }
    for (u32 r = 0; r < kCapRecords; ++r) {
        g_host_records[r].init = {word_of(kCapRoutines[2 * r]), 0};
        g_host_records[r].main = {word_of(kCapRoutines[2 * r + 1]), 0};
    }
    state_table_bind(CapStates::table, g_host_records);
}

void cap_state_check() {
    const DataTable<ActorState> image = data_table<ActorState>("cap.states");
    const DataTable<const u32> rom = data_table<const u32>("cap.state_words");
    // Needs both tables at full length, nine records and 18 words; otherwise the host's records
    // are used.
    if (image.count >= kCapRecords && rom.count >= 2 * kCapRecords) cap_state_seat(image.rows, rom.rows);
    else cap_state_seat(nullptr, nullptr);
}

void daObjPelloCap_c::Enter(u8 r) {
    bound();
    CapStates::ChangeState(this, r);
}

void daObjPelloCap_c::Tick() {
    bound();
    CapStates::TickState(this);
}
