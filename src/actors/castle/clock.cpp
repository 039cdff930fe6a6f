// The clock's hands and pendulum.
#include "src/actors/castle/clock.h"

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/files/static_file_refs.h"
#include "src/game_services.h"
#include "src/save/save_data.h"

// The module's file references: its two-entry table by hand (the long hand
// 1457, the short hand 1458) and the pendulum's 1459, built on first use;
// words of the image.
VX_IMAGE_BAND_OBJECT(StaticFileRefs<3>, vx_clock_files, 64);

namespace {

constexpr s16 kSwingStart = 0x100, kSwingAccel = 8, kTickSpeed = 0x10;
constexpr u32 kTickSound = 22;

u8 g_course_entry_mode;

bool change_pending() { return game_level_words().pending_level > 0; }

SharedFilePtr* files() { return vx_clock_files.get({1457, 1458, 1459}); }
SharedFilePtr* hand_file(u8 hand) { return hand == kLongHand || hand == kShortHand ? &files()[hand] : nullptr; }
SharedFilePtr* pendulum_file() { return &files()[2]; }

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
    if (a < 0x2000 || a >= 0xE000) return 3;
    if (a < 0x6000) return 0;
    if (a < 0xA000) return 2;
    return 1;
}

s32 daObjClock_c::InitResources(daObjClock_c* c) {
    c->hand = c->profileId == kProfileClockLong ? kLongHand : kShortHand;
    if (!take_model(&c->model, hand_file(c->hand), &c->fileHeld)) return 0;
    place(c, &c->model);
    return 1;
}

s32 daObjClock_c::CleanupResources(daObjClock_c* c) {
    if (c->fileHeld && hand_file(c->hand)) SharedFilePtr::Release(hand_file(c->hand));
    c->fileHeld = 0;
    return 1;
}

s32 daObjClock_c::Behavior(daObjClock_c* c) {
    if (!change_pending()) {
        // The module's turn rates by hand (none: the hands stand).
        const DataTable<const s16> rates = data_table<const s16>("castle.clock.turn_rates");
        if (c->hand < rates.count) c->rotation[2] = u16(c->rotation[2] + rates.rows[c->hand]);
    } else if (c->hand == kLongHand && IsAreaShowing(c->area)) {
        g_course_entry_mode = clock_mode_of(c->rotation[2]);
    }
    place(c, &c->model);
    return 1;
}

s32 daObjClock_c::Render(daObjClock_c* c) {
    if (c->fileHeld) Model::Render(&c->model, nullptr);
    return 1;
}

s32 daObjClockHuriko_c::InitResources(daObjClockHuriko_c* c) {
    if (!take_model(&c->model, pendulum_file(), &c->fileHeld)) return 0;
    place(c, &c->model);
    c->swingSpeed = kSwingStart;
    return 1;
}

s32 daObjClockHuriko_c::CleanupResources(daObjClockHuriko_c* c) {
    if (c->fileHeld && pendulum_file()) SharedFilePtr::Release(pendulum_file());
    c->fileHeld = 0;
    return 1;
}

s32 daObjClockHuriko_c::Behavior(daObjClockHuriko_c* c) {
    if (!change_pending()) {
        c->swingSpeed = s16(s16(c->rotation[2]) <= 0 ? c->swingSpeed + kSwingAccel : c->swingSpeed - kSwingAccel);
        c->rotation[2] = u16(c->rotation[2] + c->swingSpeed);
        if (c->swingSpeed == kTickSpeed || c->swingSpeed == -kTickSpeed) Sound::PlayBank3(kTickSound, &c->position.x);
    }
    place(c, &c->model);
    return 1;
}

s32 daObjClockHuriko_c::Render(daObjClockHuriko_c* c) {
    if (c->fileHeld) Model::Render(&c->model, nullptr);
    return 1;
}

