// The clock's hands and pendulum.
#include "src/actors/castle/clock.h"

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/game_services.h"
#include "src/save/save_data.h"

namespace {

// Turns the clock's hands, swings its pendulum and turns the long hand's angle into the course
// entry mode. Each Behavior changes its roll only while no level change is pending, then rebuilds
// the model matrix that Render draws with. The mode is kept in one shared byte, written by the
// long hand during a pending change.
constexpr s16 kSwingStart = 0x100, kSwingAccel = 8, kTickSpeed = 0x10;
constexpr u32 kTickSound = 22;

u8 g_course_entry_mode;

bool change_pending() { return game_level_words().pending_level > 0; }

using Files = ModuleDataUnit<Ov013Files>;
SharedFilePtr* hand_file(u8 hand) { return hand == kLongHand || hand == kShortHand ? Files::use(hand) : nullptr; }
SharedFilePtr* pendulum_file() { return Files::use(2); }

// held is raised before DoSetFile can fail, so a loaded file is still given back by
// CleanupResources.
bool take_model(Model* m, SharedFilePtr* f, u8* held) {
    void* data = f ? SharedFilePtr::LoadBMD(f) : nullptr;
    if (!data) return false;
    *held = 1;
    return m->Model::DoSetFile(data, 1, -1) != 0;
}

void place(dActor_c* a, Model* m) {
    Mtx43::LoadTranslation(&m->transform, a->position.x >> 3, a->position.y >> 3, a->position.z >> 3);
    Mtx43::RotateZYX(&m->transform, a->rotation[0], a->rotation[1], a->rotation[2]);
}

}  // namespace

u8& clock_course_entry_mode() { return g_course_entry_mode; }

u8 clock_mode_of(u16 roll) {
    const u16 a = u16(-roll);
    // The window for 3 straddles zero, hence the two-sided test. Roll 0xC000 negates to 0x4000 and
    // gives 0; roll 0x4000 negates to 0xC000 and gives 1.
    if (a < 0x2000 || a >= 0xE000) return 3;
    if (a < 0x6000) return 0;
    if (a < 0xA000) return 2;
    return 1;
}

s32 daObjClock_c::InitResources() {
    hand = profileId == kProfileClockLong ? kLongHand : kShortHand;
    if (!take_model(&model, hand_file(hand), &fileHeld)) return 0;
    place(this, &model);
    return 1;
}

s32 daObjClock_c::CleanupResources() {
    if (fileHeld && hand_file(hand)) SharedFilePtr::Release(hand_file(hand));
    fileHeld = 0;
    return 1;
}

s32 daObjClock_c::Behavior() {
    if (!change_pending()) {
        // The module's turn rates by hand (none: the hands stand).
        const DataTable<const s16> rates = data_table<const s16>("castle.clock.turn_rates");
        // A hand without a rate in the table stands still.
        if (hand < rates.count) rotation[2] = u16(rotation[2] + rates.rows[hand]);
    } else if (hand == kLongHand && IsAreaShowing(area)) {
        g_course_entry_mode = clock_mode_of(rotation[2]);
    }
    place(this, &model);
    return 1;
}

s32 daObjClock_c::Render() {
    if (fileHeld) Model::Render(&model, nullptr);
    return 1;
}

s32 daObjClockHuriko_c::InitResources() {
    if (!take_model(&model, pendulum_file(), &fileHeld)) return 0;
    place(this, &model);
    swingSpeed = kSwingStart;
    return 1;
}

s32 daObjClockHuriko_c::CleanupResources() {
    if (fileHeld && pendulum_file()) SharedFilePtr::Release(pendulum_file());
    fileHeld = 0;
    return 1;
}

s32 daObjClockHuriko_c::Behavior() {
    if (!change_pending()) {
        // The speed is always pulled toward roll 0. From rest position it goes 264, 256, 248 and
        // so on, turning back after it passes 0.
        swingSpeed = s16(s16(rotation[2]) <= 0 ? swingSpeed + kSwingAccel : swingSpeed - kSwingAccel);
        rotation[2] = u16(rotation[2] + swingSpeed);
        // The speed moves in steps of 8 from 0x100, so it hits 16 and -16 exactly; a step that
        // skipped them would silence the tick.
        if (swingSpeed == kTickSpeed || swingSpeed == -kTickSpeed) Sound::PlayBank3(kTickSound, &position.x);
    }
    place(this, &model);
    return 1;
}

s32 daObjClockHuriko_c::Render() {
    if (fileHeld) Model::Render(&model, nullptr);
    return 1;
}

