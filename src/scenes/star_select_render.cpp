// The star select's frame on screen: the lower screen's counters (lives,
// total of stars, the course's coin record and number), the course's stars
// as turning models on the upper screen, the slots' frames and numbers, the
// pointer, the face and character icons with their choice animations, and
// the bouncing arrow.
#include "src/camera/camera.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_list.h"
#include "src/g3d/g3.h"
#include "src/game_services.h"
#include "src/pause/pause_services.h"
#include "src/save/save_data.h"
#include "src/scenes/scenes_services.h"
#include "src/scenes/star_select.h"
#include "src/twod/twod_game.h"

namespace {

// Draws one frame of the star select from the scene's state and the tables of starsel_scene_data.
// Render draws the counters for each course, but stops there for courses past kSecretCourse; the
// others go on to the course number, the 3D stars, the slots and the icons. The counters share the
// scene's `digits` array, so each number has to be split and drawn before the next is split. The
// animation state advances inside Render, one step per drawn frame, just before the face and icons
// that use it.
constexpr s32 kLowerScreen = 1;
constexpr s32 kOne = 4096;
constexpr int kSecretCourse = 14;
constexpr u8 kBlank = 0xFF;
constexpr int kDigitStep = 9;

struct Counters {
    s32 faceX, faceY, crossX, crossY, livesX, livesY, starsX, starsY, starsIconY;
};
constexpr Counters kMainCounters{16, 180, 32, 180, 40, 172, 244, 172, 180};
constexpr Counters kOtherCounters{80, 168, 96, 168, 104, 160, 184, 160, 168};

StarSelData scene_data() {
    StarSelData d{};
    if (!starsel_scene_data(&d)) d = {};
    return d;
}

// Null definitions are skipped here, so callers may pass table entries that were not found. Scales
// are in units of 4096, which is 1.0.
void sprite(const void* def, s32 x, s32 y, s32 scale_x = kOne, s32 scale_y = kOne, u16 angle = 0) {
    if (def) OAM::DrawSprite(kLowerScreen, def, x, y, -1, -1, scale_x, scale_y, angle, 0);
}

// The range test also turns away kBlank, since 0xFF is not below 10.
const void* digit_sprite(const StarSelData& d, u8 digit) {
    return d.sprites.digits && digit < 10 ? d.sprites.digits[digit] : nullptr;
}

// The split digits from x to the right; the x after the last one drawn.
s32 digits_rightwards(const dScStarSel_c* s, const StarSelData& d, s32 x, s32 y) {
    for (u8 digit : s->digits) {
        if (digit == kBlank) continue;
        sprite(digit_sprite(d, digit), x, y);
        x += kDigitStep;
    }
    return x;
}
// The split digits right to left from x; the next x to the left.
s32 digits_leftwards(const dScStarSel_c* s, const StarSelData& d, s32 x, s32 y) {
    // Starts at the last digit so that the number ends at x whatever its length. With 1, 0, 5 and
    // x 244 the digits land at 244, 235 and 226, and 217 is returned for the cross.
    for (int i = 2; i >= 0; --i) {
        if (s->digits[i] == kBlank) continue;
        sprite(digit_sprite(d, s->digits[i]), x, y);
        x -= kDigitStep;
    }
    return x;
}

const Counters& counters(bool main_course) { return main_course ? kMainCounters : kOtherCounters; }

// The icon row needs more than one unlocked character and current character 3; otherwise Render
// draws the arrow in its place.
bool swap_row(const dScStarSel_c* s, u8 character) { return s->unlockedCount > 1 && character == 3; }

void stars_3d(const dScStarSel_c* s, const StarSelData& d, int course) {
    if (d.fov) G3::Perspective(d.fov[0], d.fov[1], 5461, kOne, 0x1388000, kOne, true, nullptr);
    if (d.camera) {
        const Vec3 eye{d.camera[0], d.camera[1], d.camera[2]}, up{d.camera[3], d.camera[4], d.camera[5]},
            target{d.camera[6], d.camera[7], d.camera[8]};
        Matrix4x3 view;
        Mtx43::LookAt(&eye, &up, &target, false, &view);
        SetGlobalViewMatrix(&view);
    }
    // The stars share two models owned by the scene, so their transforms are rewritten before each
    // draw, even though `s` is const here.
    auto* self = const_cast<dScStarSel_c*>(s);
    const s32 count = s->starCount;
    for (s32 i = 1; i <= count; ++i) {
        Model* m = SaveData::IsStarCollected(course, i) ? &self->collectedStarModel : &self->openStarModel;
        fx32 scale = kOne;
        // `selected` counts from 0 while stars count from 1. The selected star turns by 768 of
        // 65536 per frame, a full turn in about 85 frames, and is drawn at 5120, or 1.25.
        if (i - 1 == s->selected) {
            Mtx43::LoadRotationY(&m->transform, static_cast<u16>(game_frame_counter() * 768u));
            scale = 5120;
        } else {
            Mtx43::LoadScale(&m->transform, kOne, kOne, kOne);
        }
        // Centres the row on x 0 with 0x18000 between stars: three stars stand at -0x18000, 0 and
        // 0x18000.
        m->transform.m[3][0] = (0x18000 - count * 0x18000) / 2 + (i - 1) * 0x18000;
        m->transform.m[3][1] = 0x28000;
        m->transform.m[3][2] = 0;
        const fx32 scales[3] = {scale, scale, scale};
        Model::Render(m, scales);
    }
}

void slots(const dScStarSel_c* s, const StarSelData& d) {
    for (int j = 0; j < s->starCount && j < kStarSlots; ++j) {
        // Only selectable slots get a frame, but the number below is drawn for each slot.
        if (s->selectableMask >> j & 1) sprite(d.sprites.frame[j == s->selected ? 1 : 0], s->starX[j], 24);
        if (d.sprites.numbers) sprite(d.sprites.numbers[j], s->starX[j], 8);
    }
    if (s->inputPhase == 0) return;
    switch (s->cursorRow) {
        case 0: sprite(d.sprites.pointer, s->starX[s->selected % kStarSlots], 6); break;
        case 1: {
            // The cursor holds a position in the row, not a character, so it is translated first;
            // the remainder keeps the index within the three icons.
            const int c = StarSel_CharacterAtCursor(s, s->characterCursor) % 3;
            sprite(d.sprites.pointer, s->iconX[c] - 36, s->iconY[c] - 8);
            break;
        }
        default: sprite(d.sprites.pointer, 80, s->rowY + 8); break;
    }
}

// The face's answer to a star choice and the icons' to a character choice.
void animate(dScStarSel_c* s) {
    if (s->choice == 1) {
        switch (s->faceStep) {
            case 0:
                // From 4096 the scale reaches its 6144 limit in two frames, and step 1 brings it
                // back the same way. The exact comparison below works because the value is clamped
                // to the limit.
                s->faceScaleX = s->faceScaleY = s->faceScaleX + 1024 < 6144 ? s->faceScaleX + 1024 : 6144;
                if (s->faceScaleX == 6144) s->faceStep = 1;
                break;
            case 1:
                s->faceScaleX = s->faceScaleY = s->faceScaleX - 1024 > kOne ? s->faceScaleX - 1024 : kOne;
                if (s->faceScaleX == kOne) s->faceStep = 2;
                break;
            case 2:
                // The scale falls by 128 a frame while the exit countdown runs. Once it is zero,
                // the default case takes over, raising the scale and spinning the face by a
                // sixteenth of a turn per frame.
                if (s->exitCountdown) s->faceScaleX = s->faceScaleY = s->faceScaleX - 128;
                else s->faceStep = 3;
                break;
            default:
                s->faceScaleX = s->faceScaleY = s->faceScaleX + 256;
                s->faceSpin = static_cast<u16>(s->faceSpin + 4096);
                break;
        }
    } else if (s->choice == 2) {
        // The angle wraps at 0x8000, so a cycle takes eight frames. The toggle below flips once
        // per cycle, provided that the angle stays a multiple of 4096 and so meets 0x4000 exactly.
        s->iconBounceAngle = static_cast<u16>((s->iconBounceAngle + 4096) % 0x8000);
        s->swapIconScaleY = 0xB000 - 10 * sin_of(static_cast<u16>(s->iconBounceAngle - 0x4000));
        s->swapIconScaleX = kOne;
        if (s->iconBounceAngle == 0x4000) s->iconToggle ^= 1;
        // Zero is the end state: from 4096 the scale passes 0xFFFF on the fifteenth frame and is
        // set to 0, after which face_and_icons leaves these icons out.
        if (s->otherIconsScale != 0) {
            s->otherIconsScale += kOne;
            if (s->otherIconsScale > 0xFFFF) s->otherIconsScale = 0;
        }
    }
}

void face_and_icons(const dScStarSel_c* s, const StarSelData& d, u8 character) {
    if (d.sprites.faces)
        sprite(d.sprites.faces[character & 3], 128, s->rowY, s->faceScaleX, s->faceScaleY, s->faceSpin);
    if (!swap_row(s, character)) return;
    for (int c = 0; c < 3; ++c) {
        if (!SaveData::IsUnlockBitSet(c)) continue;
        const bool chosen = c == s->chosenCharacter;
        s32 sx = kOne, sy = kOne;
        if (s->choice == 2) {
            if (chosen) {
                sx = s->swapIconScaleX;
                sy = s->swapIconScaleY;
            } else {
                if (s->otherIconsScale == 0) continue;
                sx = sy = s->otherIconsScale;
            }
        }
        const s32 y = s->iconY[c] + (chosen && s->iconBounceTimer ? 3 : 0);
        const u32 index = s->iconSprite[c];
        // The index is scene state, so it is checked against the table's length; the picture is
        // drawn at the same place and scale either way.
        if (d.sprites.iconSprites && index < d.sprites.iconSpriteCount)
            sprite(d.sprites.iconSprites[index], s->iconX[c], y, sx, sy);
        if (d.sprites.pictures) sprite(d.sprites.pictures[c], s->iconX[c], y, sx, sy);
    }
}

}  // namespace

// Leaves up to three digits in `digits`, with kBlank for leading zeros, or all blank without the
// divisor table. With divisors 100, 10 and 1, 7 becomes blank, blank, 7, and 105 becomes 1, 0, 5.
void StarSel_SplitDigits(dScStarSel_c* s, u32 value) {
    const StarSelData d = scene_data();
    for (u8& digit : s->digits) digit = kBlank;
    if (!d.divisors) return;
    bool leading = true;
    for (int i = 0; i < 3; ++i) {
        const u32 divisor = d.divisors[i] ? d.divisors[i] : 1;
        const u32 digit = value / divisor;
        value %= divisor;
        // The `i < 2` term keeps the last digit, so a value of 0 still shows one 0.
        leading = leading && digit == 0 && i < 2;
        s->digits[i] = leading ? kBlank : static_cast<u8>(digit % 10);
    }
}

void StarSel_DrawLives(dScStarSel_c* s, bool main_course) {
    const StarSelData d = scene_data();
    const Counters& k = counters(main_course);
    if (d.sprites.smallFaces) sprite(d.sprites.smallFaces[s->characterAtEntry & 3], k.faceX, k.faceY);
    sprite(d.sprites.cross, k.crossX, k.crossY);
    // Adding zero lives reads the count without changing it. A negative count is shown as 0, as
    // the unsigned cast would make it huge.
    const s32 lives = AddLives(0);
    StarSel_SplitDigits(s, static_cast<u32>(lives < 0 ? 0 : lives));
    digits_rightwards(s, d, k.livesX, k.livesY);
}

void StarSel_DrawTotalStars(dScStarSel_c* s, bool main_course) {
    const StarSelData d = scene_data();
    const Counters& k = counters(main_course);
    StarSel_SplitDigits(s, NumStars());
    // The cross and star are placed from the returned x, so they move left as the number gains
    // digits.
    const s32 x = digits_leftwards(s, d, k.starsX, k.starsY);
    sprite(d.sprites.cross, x, k.starsIconY);
    sprite(d.sprites.star, x - 16, k.starsIconY);
}

void StarSel_DrawCoinRecord(dScStarSel_c* s, int course) {
    const StarSelData d = scene_data();
    StarSel_SplitDigits(s, SaveData::GetCoinRecord(course));
    const s32 x = digits_leftwards(s, d, 184, 76);
    sprite(d.sprites.cross, x, 84);
    sprite(d.sprites.coin, x - 16, 76);
}

s32 dScStarSel_c::Render() {
    const StarSelData d = scene_data();
    const int course = GetCourseOfLevel(starsel_level());
    const bool main_course = course <= kSecretCourse;
    StarSel_DrawLives(this, main_course);
    StarSel_DrawTotalStars(this, main_course);
    if (!main_course) return 1;
    StarSel_DrawCoinRecord(this, course);
    // Courses count from 0 but are shown from 1, so course 14 draws 1 at x 119 and 5 at x 128.
    const int number = course + 1;
    if (number >= 10) {
        sprite(digit_sprite(d, static_cast<u8>(number / 10 % 10)), 119, 122);
        sprite(digit_sprite(d, static_cast<u8>(number % 10)), 128, 122);
    } else {
        sprite(digit_sprite(d, static_cast<u8>(number)), 124, 122);
    }

    stars_3d(this, d, course);
    slots(this, d);
    // Has to run before face_and_icons so that this frame shows the new scales and spin.
    animate(this);
    const u8 character = static_cast<u8>(starsel_current_character() & 3);
    face_and_icons(this, d, character);
    // arrowOffset carries eight fraction bits: 512 moves the arrow down by 2 pixels.
    if (!swap_row(this, character)) sprite(d.sprites.arrow[0], 128, 160 + (arrowOffset >> 8));
    return 1;
}
