// The versus star's grow-and-shrink rule (kind 6 in its idle row) and the
// star band's start-up check.

#include <cstdio>

#include "hosting/message/message_services.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/shared_routines.h"
#include "src/framework/fx_math.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/versus/versus_services.h"

namespace {

constexpr fx32 kOne = 0x1000;
constexpr u16 kGrowLimitFull = 20, kGrowLimitKept = 5;
constexpr fx32 kGrowStepFull = 0x100, kGrowStepKept = 0x200, kShrinkStep = 0x100;
constexpr u16 kShrinkHoldFrames = 16, kStayAfterGrown = 61;
constexpr u16 kCameraTurn = 100;
constexpr u32 kShrinkSound = 66, kGrownSound = 65;
constexpr int kFullVsStars = 5;

void freeze_once(PowerStar* s) {
    if (!PowerStar::Frozen()) s->SetFreeze();
}

// All three axes are stepped before the results are joined; a direct && would stop at the first
// unfinished axis and distort the star.
bool scale_to(PowerStar* s, fx32 target, fx32 step) {
    const bool x = ApproachLinear(&s->classVector.x, target, step) != 0;
    const bool y = ApproachLinear(&s->classVector.y, target, step) != 0;
    const bool z = ApproachLinear(&s->classVector.z, target, step) != 0;
    return x && y && z;
}

void shrink(PowerStar* s) {
    s->SetCylinderOn(false);
    // The star stays at its size until the timer has run out: after full growth without a marker
    // that is 61 frames, with one none.
    if (s->scaleTimer != 0) {
        --s->scaleTimer;
        return;
    }
    if (s->classVector.x == 0) return;
    if (s->delayCounter == 0) Sound::PlayBank2(kShrinkSound);
    // The first 16 frames use a step of 0, so the star holds its size after the sound. Steps of
    // 0x100 then take it from 1.0 to 0 in 16 more frames.
    const fx32 step = s->delayCounter < kShrinkHoldFrames ? 0 : kShrinkStep;
    if (s->delayCounter < kShrinkHoldFrames) ++s->delayCounter;
    // The scale is also tested directly, so a step of 0 cannot end the shrink early.
    if (scale_to(s, 0, step) && s->classVector.x == 0) {
        s->starFlags &= u16(~kStarGrown);
        SlotTable12::Release(&s->trackSlot);
    }
    if (!PowerStar::Frozen()) {
        s->SetFreeze();
        s->cameraStep = kCameraTurn;
    }
}

void grown(PowerStar* s) {
    SlotTable12::TakeForStar(s);
    s->SetCylinderOn(true);
}

}  // namespace

// Picks growth or shrinking afresh each frame. With five stars and no marker, scaleTimer counts to
// 20, where the camera turns, then 10 more, and only then does the scale rise by 0x100 a frame; a
// kept star uses 5, 10 and 0x200.
void PowerStar::StepVersusStar() {
    const bool from_marker = (starFlags & kStarFromMarker) != 0;
    u16 limit = 0;
    fx32 step = 0;
    if (!from_marker && NumVsStarsObtained() == kFullVsStars) {
        limit = kGrowLimitFull;
        step = kGrowStepFull;
    } else if (from_marker && (starFlags & kStarVsKept)) {
        limit = kGrowLimitKept;
        step = kGrowStepKept;
    } else {
        shrink(this);
        CheckTouched();
        return;
    }
    if (classVector.x == kOne) {
        scaleTimer = u16(limit + 11);
        starFlags |= kStarGrown;
        grown(this);
    } else {
        freeze_once(this);
    }
    if (scaleTimer < limit) {
        if (++scaleTimer == limit && cameraStep == kStarCameraIdle) cameraStep = kCameraTurn;
    } else if (classVector.x == kOne) {
        scaleTimer = from_marker ? 0 : kStayAfterGrown;
    } else if (scaleTimer < limit + 10) {
        ++scaleTimer;
    } else if (scale_to(this, kOne, step)) {
        grown(this);
    }
    // Fires when the wait ends, just before the first growth step. The flag keeps the sound from
    // repeating until shrink clears it.
    if (scaleTimer >= limit + 10 && !(starFlags & kStarGrown)) {
        starFlags |= kStarGrown;
        Sound::PlayBank2(kGrownSound);
    }
    // Re-arms the sound and the 16-frame hold for the next shrink.
    delayCounter = 0;
    CheckTouched();
}

// Compares the two addresses, not the counts stored there: the players' bytes must lie next to
// each other for the count to be read correctly.
int check_vs_star_band_at(const void* player0, const void* player1) {
    const long distance = static_cast<const u8*>(player1) - static_cast<const u8*>(player0);
    if (distance == 1) return 1;
    std::printf("  [vs] STAR BAND NOT CONTIGUOUS: f311 at f310+%ld (want 1) -- NumVsStarsObtained reads bytes no writer touches for players 1..3\n",
                distance);
    return 0;
}

int check_vs_star_band() {
    const u8* band = game_vs_star_counts();
    if (!band) return 0;
    return check_vs_star_band_at(band, band + 1);
}
