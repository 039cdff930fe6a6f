/*
 * Runs a switch that a player presses by touching it or with a ground pound; it squashes down,
 * raises its event bit or shows its power star, and may later rise again. The touch callback sets
 * the pressed flag, and Behavior then advances the frame counter, ticks the current state,
 * rebuilds the matrices and drops the flag, so a touch counts for one tick. Each state entry
 * restarts the counter, which drives both the squash and the time limit. Kind 0 stays down, the
 * others rise when their time is up, and kind 1 also rises when released.
 */
#include "src/actors/common/exclamation_switch.h"

#include <span>

#include "hal/sdat/sound_game_services.h"
#include "hosting/models/model_entries.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/level_common_entries.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/spawn_helpers.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/files/shared_file.h"
#include "src/framework/brick_block.h"
#include "src/framework/process_create.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"

using SwitchStates = ExclamationSwitch_row::states;

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kPressedScale = 819;  // 0.2
constexpr fx32 kLift = 0x5000, kPressDepth = 60 * kOne, kTouchRange = 0x98000;
constexpr fx32 kMeshScale = 409;
// The star freeze (the actors' run-mask bit the power star owns): while it is
// set the switch's timers stand still.
constexpr u32 kTimedPause = 0x4000000;
constexpr u32 kStarShown = 0x100, kStarCollected = 5;
constexpr u16 kProfilePlayer = 191, kProfileSoundObject = 359;
constexpr u32 kPressSound = 62, kTickSound = 0x38, kLastTicksSound = 0x39;
constexpr s32 kLastTicks = 45;
constexpr u16 kPressFrames = 3, kStarTimer = 100;
constexpr s16 kLongest = 400;
constexpr fx32 kSoundObjectX = -320 * kOne;

Model* model_of(ExclamationSwitch* s) { return reinterpret_cast<Model*>(s->model); }
bool is_star(const ExclamationSwitch* s) { return s->profileId == kProfileStarSwitch; }
SharedFilePtr* star_switch_file() { return data_binding<SharedFilePtr>("exclamation_switch.star_file"); }
bool timers_paused() { return (actor_flag_mask() & kTimedPause) != 0; }

// The two switch sets' model and collision files with their attribute
// tables (the game data's under exclamation_switch.files: 0 the exclamation
// switch, 1 the star switch), and the star switch's own file.
const BgActorFiles* files_of(const ExclamationSwitch* s) {
    const BgActorFiles* rows = data_binding<const BgActorFiles>("exclamation_switch.files");
    return rows && s->set <= 1 ? rows + s->set : nullptr;
}

void unregister(ExclamationSwitch* s) {
    if (dBgW::IsRegistered(&s->mesh)) dBgW::Unregister(&s->mesh);
}

// The press animation: value = a + (b - a) x counter / n on the y scale; the
// model and the mesh are lowered by 60.0 - value x 60.0.
void animate(ExclamationSwitch* s, fx32 from, fx32 to, u16 frames) {
    // The clamp holds a later counter at the end value. Pressing goes from 4096 to 819 in 3
    // frames, so counters 1, 2 and 3 give 3004, 1912 and 819, the last lowering the switch by
    // about 48.0.
    const u16 n = s->counter < frames ? s->counter : frames;
    const fx32 value = from + (to - from) * n / frames;
    s->scale.y = value;
    s->pressOffset = kPressDepth - fx32((s64(value) * kPressDepth) >> 12);
}

void full_height(ExclamationSwitch* s) {
    s->scale.y = kOne;
    s->pressOffset = 0;
}

void update_matrices(ExclamationSwitch* s) {
    Matrix4x3& m = s->ModelMatrix();
    Mtx43::LoadRotationY(&m, s->rotation[1]);
    m.m[3][0] = s->position.x >> 3;
    m.m[3][1] = (s->position.y - s->pressOffset) >> 3;
    m.m[3][2] = s->position.z >> 3;
    // The copy brings over the rotation only in effect, as the translation is replaced below: the
    // model matrix holds the position divided by 8, the collision matrix the full position.
    s->clsnMatrix = m;
    s->clsnMatrix.m[3][0] = s->position.x;
    s->clsnMatrix.m[3][1] = s->position.y - s->pressOffset;
    s->clsnMatrix.m[3][2] = s->position.z;
}

// Finds the star afresh from its serial id, so callers get null once it is gone; an id of 0 means
// none has been matched.
dActor_c* live_star(ExclamationSwitch* s) {
    if (!s->starId) return nullptr;
    dActor_c* star = dActor_c::FindWithUniqueId(s->starId);
    return star && star->profileId == kProfilePowerStar ? star : nullptr;
}

void show_star(ExclamationSwitch* s) {
    PowerStarRecord r{};
    if (dActor_c* star = live_star(s); star && power_star_record(star, &r)) *r.flags = u16(*r.flags | kStarShown);
}

void hide_star(ExclamationSwitch* s) {
    PowerStarRecord r{};
    dActor_c* star = live_star(s);
    if (!star || !power_star_record(star, &r)) return;
    *r.flags = u16(*r.flags & ~kStarShown);
    // A freeze that is already on is left as it is; otherwise hiding the star starts one and sets
    // the star's timer to 100.
    if (timers_paused()) return;
    actor_flag_mask() |= kTimedPause;
    star->actorFlags |= kTimedPause;
    *r.timer = kStarTimer;
}

bool star_collected(ExclamationSwitch* s) {
    PowerStarRecord r{};
    dActor_c* star = live_star(s);
    return star && power_star_record(star, &r) && *r.state == kStarCollected;
}

// Whether another switch of either id is out of its up state.
bool another_switch_down(const ExclamationSwitch* s) {
    for (u16 id : {kProfileExclamationSwitch, kProfileStarSwitch})
        for (dActor_c* a = dActor_c::FindWithActorId(id, nullptr); a; a = dActor_c::FindWithActorId(id, a))
            if (a != s && static_cast<ExclamationSwitch*>(a)->stateIndex != kSwitchUp) return true;
    return false;
}

// A single tick without touch reloads settleTimer, so only an unbroken run of kSwitchSettleFrames
// touched ticks starts the press.
void tick_up(ExclamationSwitch* s) {
    if (!s->pressed) {
        s->settleTimer = kSwitchSettleFrames;
        return;
    }
    if (s->settleTimer) --s->settleTimer;
    if (!s->settleTimer) SwitchStates::ChangeState(s, kSwitchPressing);
}

void tick_pressing(ExclamationSwitch* s) {
    animate(s, kOne, kPressedScale, kPressFrames);
    if (s->counter < kPressFrames) return;
    Sound::PlayBank3(kPressSound, &s->cameraPosition.x);
    if (is_star(s)) {
        show_star(s);
        // Stays -1 until the switch rises; ownArea keeps the real value, which is why Behavior
        // tests ownArea instead of area.
        s->area = -1;
    } else {
        SetEventBit(s->eventBit);
        // The exact x picks out a switch by its placement, so moving that switch in the level
        // would lose its sound object.
        if (game_current_level() == 13 && s->position.x == kSoundObjectX)
            Actor::Spawn(kProfileSoundObject, 0, &s->position, s->rotation, s->area, 0xFFFF);
    }
    SwitchStates::ChangeState(s, kSwitchDown);
}

void tick_down(ExclamationSwitch* s) {
    if (s->kind == 0) return;
    if (s->kind == 1 && !s->pressed) {
        SwitchStates::ChangeState(s, kSwitchRising);
        return;
    }
    if (!timers_paused()) {
        // With a duration of 150 the first sound runs up to counter 104, the drop comes at 105
        // with 45 left, and the last-ticks sound follows from 106. The limit test is strict, so
        // time runs out at counter 151.
        const s32 left = s->duration - s32(s->counter);
        if (left == kLastTicks) switch_tick_sound_drop(s);
        else switch_tick_sound(s, left > kLastTicks ? kTickSound : kLastTicksSound);
    }
    if (s32(s->counter) > s->duration || star_collected(s)) SwitchStates::ChangeState(s, kSwitchTimedOut);
}

void tick_rising(ExclamationSwitch* s) {
    animate(s, kPressedScale, kOne, kPressFrames);
    if (s->counter < kPressFrames) return;
    Sound::PlayBank3(kPressSound, &s->cameraPosition.x);
    if (is_star(s)) {
        if (!star_collected(s)) hide_star(s);
        s->area = s->ownArea;
    } else {
        ClearEventBit(s->eventBit);
    }
    SwitchStates::ChangeState(s, kSwitchUp);
}

// Here the event bit goes off before the rise, while a kind 1 switch that was released keeps it on
// until the rise is finished.
void tick_timed_out(ExclamationSwitch* s) {
    if (!is_star(s)) ClearEventBit(s->eventBit);
    SwitchStates::ChangeState(s, kSwitchRising);
}

// The five rows, enter then tick, as the module's static initialiser copies
// them (or host rows of the same shape in a build whose tables give none).
template <s32 N> s32 enter_row(void* self) {
    static_cast<ExclamationSwitch*>(self)->EnterRow(N);
    return 1;
}
template <void (*Tick)(ExclamationSwitch*)> s32 tick_row(void* self) {
    Tick(static_cast<ExclamationSwitch*>(self));
    return 1;
}
StateEntry* const kEntries[2 * kSwitchStates] = {
    &enter_row<kSwitchUp>,       &tick_row<&tick_up>,      &enter_row<kSwitchPressing>, &tick_row<&tick_pressing>,
    &enter_row<kSwitchDown>,     &tick_row<&tick_down>,    &enter_row<kSwitchRising>,   &tick_row<&tick_rising>,
    &enter_row<kSwitchTimedOut>, &tick_row<&tick_timed_out>,
};

// Takes back the star's shown flag, its own freeze bit, its motion vector and its slot entry; the
// global run mask is not changed here.
void reset_star(ExclamationSwitch* s) {
    PowerStarRecord r{};
    dActor_c* star = live_star(s);
    if (!star || !power_star_record(star, &r)) return;
    *r.flags = u16(*r.flags & ~kStarShown);
    star->actorFlags &= ~kTimedPause;
    star->classVector = {0, 0, 0};
    SlotTable12::Release(r.slotEntry);
}

}  // namespace

// Bytes 0 and 0xFF both give 400 frames, and the rest count in tens: 15 gives 150, and the
// largest, 254, gives 2540, which fits an s16.
s16 ExclamationSwitch::DurationOf(u8 byte) { return byte == 0 || byte == 0xFF ? kLongest : s16(byte * 10); }

void exclamation_switch_state_seat(StateTable<ActorState>& table) {
    state_seat_image_or_host<"exclamation_switch.states", "exclamation_switch.state_words">(
        {"FATAL: ExclamationSwitch state record %d: the sinit left %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"},
        table, kEntries);
}

void ExclamationSwitch::EnterRow(s32 state) {
    counter = 0;
    settleTimer = kSwitchSettleFrames;
    if (state == kSwitchUp) {
        musicFlag = 0;
        // While another switch is still down the target stays as it was, so the first of two
        // switches to rise does not bring the music back to 127 early.
        if (!another_switch_down(this)) musicTarget = 127;
    } else if (state == kSwitchDown) {
        musicFlag = 0;
        musicTarget = 64;
    }
}

void ExclamationSwitch::OnTouch(dBgW*, dActor_c* owner, dActor_c* toucher) {
    if (!owner || !toucher || toucher->profileId != kProfilePlayer) return;
    if (Vec3::Dist(&toucher->position, &owner->position) >= kTouchRange) return;
    const auto* p = static_cast<const Player*>(toucher);
    if (p->mInWater && !p->mGiantForm && !p->mSunk) return;
    static_cast<ExclamationSwitch*>(static_cast<dBgActor_c*>(owner))->pressed = 1;
}

s32 ExclamationSwitch::InitResources() {
    SwitchStates::run();
    scale = {kOne, kOne, kOne};
    if (is_star(this)) {
        set = 1;
        actorFlags |= kTimedPause;
        kind = 2;
        const u8 star = u8(param);
        starNumber = star == 0xFF ? 0 : star;
        // In filesHeld, bits 0-1 belong to the switch's own model and collision files, bits 2-3 to
        // the two shared block models and bit 4 to the star switch's file. A bit set here follows
        // a successful load, and CleanupResources releases by these bits.
        for (int i = 0; i < 2; ++i)
            if (SharedFilePtr::Load(shared_block_model_handle(i))) filesHeld |= u8(4 << i);
        if (SharedFilePtr* f = star_switch_file())
            if (SharedFilePtr::Load(f)) filesHeld |= 16;
    } else {
        set = 0;
        kind = s32(param & 3);
        eventBit = u8((param >> 3) & 0xF);
        ClearEventBit(eventBit);
    }
    const BgActorFiles* f = files_of(this);
    if (!f) return 0;
    if (void* data = model_loadfile(f->model.get())) {
        model_setfile(model_of(this), data, 1, -1);
        filesHeld |= 1;
    }
    update_matrices(this);
    u8 held = filesHeld & 3;
    const bool meshed = dBgActor_c_TakeMesh(this, f, kMeshScale, &held);
    filesHeld = u8((filesHeld & ~3u) | held);
    if (!meshed) return 0;
    mesh.SetTouchCallback(&OnTouch);
    duration = DurationOf(u8(param >> 8));
    // The 5.0 lift comes after the matrices were built, so they take it in only when the first
    // Behavior rebuilds them.
    position.y += kLift;
    ownArea = area;
    SwitchStates::ChangeState(this, kSwitchUp);
    // Must follow ChangeState, since entering the up state sets this to 0; with 1, a switch not
    // yet pressed asks for no music fade.
    musicFlag = 1;
    return 1;
}

s32 ExclamationSwitch::CleanupResources() {
    unregister(this);
    u8 held = filesHeld & 3;
    dBgActor_c_ReleaseFiles(files_of(this), &held);
    for (int i = 0; i < 2; ++i)
        if (filesHeld & (4 << i)) SharedFilePtr::Release(shared_block_model_handle(i));
    if (filesHeld & 16)
        if (SharedFilePtr* f = star_switch_file()) SharedFilePtr::Release(f);
    filesHeld = 0;
    return 1;
}

s32 ExclamationSwitch::Behavior() {
    // While its own area is not showing, the switch is put back to the up state on each tick and
    // its star is reset. The event bit keeps its value.
    if (!IsAreaShowing(ownArea)) {
        area = ownArea;
        full_height(this);
        SwitchStates::ChangeState(this, kSwitchUp);
        counter = 1;
        reset_star(this);
    }
    if (is_star(this)) {
        if (!starId) {
            for (dActor_c* a = dActor_c::FindWithActorId(kProfilePowerStar, nullptr); a;
                 a = dActor_c::FindWithActorId(kProfilePowerStar, a)) {
                PowerStarRecord r{};
                if (power_star_record(a, &r) && *r.starNumber == starNumber) {
                    starId = a->serialId;
                    break;
                }
            }
        } else if (!live_star(this)) {
            starId = 0;
            area = ownArea;
        }
        star = live_star(this);
        // Without a matching star the switch is inert: it stands at full height, its state is not
        // ticked and touches are dropped. The search runs again on the next tick.
        if (!starId) {
            full_height(this);
            update_matrices(this);
            dBgActor_c::UpdateClsnByRangeIfShown(this, 0, 0);
            pressed = 0;
            return 1;
        }
    }
    // The freeze stops what waits on counter, namely the squash, the rise and the time limit. The
    // settle countdown does not use it and goes on.
    if (!timers_paused()) ++counter;
    SwitchStates::TickState(this);
    update_matrices(this);
    if (dBgActor_c::UpdateClsnByRangeIfShown(this, 0, 0) && dBgW::IsRegistered(&mesh))
        dBgW_KcMbg::SetTransform(&mesh, &clsnMatrix, s16(rotation[1]));
    // musicFlag marks the request as done; a fade call that returns 0 leaves it clear, so the
    // request is repeated on the next tick. The return to 127 also waits for the freeze to end.
    if (kind == 2 && !musicFlag) {
        if (musicTarget == 64) musicFlag = u8(Sound::SetMusicFadeTarget(64, 51609) != 0);
        else if (musicTarget == 127 && !timers_paused())
            musicFlag = u8(Sound::SetMusicFadeTarget(127, 25804) != 0);
    }
    pressed = 0;
    return 1;
}

s32 ExclamationSwitch::Render() {
    if (filesHeld & 1) Model::Render(model_of(this), &scale.x);
    return 1;
}

// Skips the settle countdown that a plain touch has to sit out, and does nothing unless the switch
// is up.
s32 ExclamationSwitch::OnGroundPounded(Player*) {
    if (stateIndex == kSwitchUp) SwitchStates::ChangeState(this, kSwitchPressing);
    return 0;
}

Model* model_member(ExclamationSwitch* self) { return model_of(self); }

// What the switch-activated bricks read of a switch: its event bit (an
// exclamation switch's; -1 for a star switch) and its two timers.
int exclamation_switch_number(const dActor_c* a) {
    const auto* s = static_cast<const ExclamationSwitch*>(static_cast<const dBgActor_c*>(a));
    return s->profileId == kProfileExclamationSwitch ? int(s->eventBit) : -1;
}
// The second value restarts with each state, so the difference of the two is the time left only
// while the switch is down.
void exclamation_switch_timers(const dActor_c* a, s32* first, s32* second) {
    const auto* s = static_cast<const ExclamationSwitch*>(static_cast<const dBgActor_c*>(a));
    *first = s->duration;
    *second = s->counter;
}
