// The title engine's sound bank.
#include "src/title/sound_bank.h"

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/framework/fx_math.h"
#include "src/sound/sound_entries.h"
#include "src/title/engine.h"

namespace title {
namespace {

// Owns the title screen's sound handles and turns stylus movement, stretching and pulling into
// volume and pitch changes on looping sounds. One bank pointer in the image band is shared by all
// the functions, which do nothing while it is null. A loop lives only as long as it is asked for:
// the stylus, stretch and pull calls mark theirs through Keep, and EndFrame stops unmarked loops
// and clears the marks. Those calls must therefore come every frame, before EndFrame.
struct SoundBankWords {
    P32<SoundBank> bank;
};
VX_IMAGE_BAND_OBJECT(SoundBankWords, vornax_band_title_sound_bank, 16);

SndHandle* handle(u32 i) {
    SoundBank* b = SoundBank::Get();
    return b && i < SoundBank::kSounds ? &b->handles[i] : nullptr;
}
bool is_loop(u32 i) { return i >= SoundBank::kFirstLoop && i < SoundBank::kFirstLoop + SoundBank::kLoops; }

// Reads the low bits of v as a signed number: with 20 bits, 0xFFFFF becomes -1. The left shift is
// done unsigned so that it cannot overflow.
s32 sign_extend(s32 v, u32 bits) {
    const u32 shift = 32 - bits;
    return static_cast<s32>(static_cast<u32>(v) << shift) >> shift;
}
// vx x 3096 / 4096 + dx x 1000, formed in 64 bits.
fx32 filter(fx32 v, s32 d) {
    // A steady d settles at 4096 x d, the same value in 20.12. From rest with d = 1 the results
    // run 1000, 1755 and on towards 4096.
    return static_cast<fx32>((static_cast<s64>(v) * 3096 + static_cast<s64>(sign_extend(d, 20)) * 4096000) >> 12);
}
// A squared 20.12 value, rounded.
u64 square(fx32 v) { return static_cast<u64>((static_cast<s64>(v) * v + 2048) >> 12); }

}  // namespace

// The root of the summed squares comes to the filtered speed divided by 64. Volume is a switch, 0
// below e = 6000 and 127 from there on. Pitch climbs from -768 at 5000 to 0 at 20480, so e = 12740
// gives -384.
StylusShape stylus_shape(fx32 vx, fx32 vy) {
    const s32 e = static_cast<s32>(Sqrt64(square(vx) + square(vy)));
    const s32 f = e <= 5000 ? 0 : (e < 7000 ? (e - 5000) * 4096 / 2000 : 4096);
    const s32 g = f >= 2048 ? 4096 : 0;
    const s32 h = e <= 5000 ? 0 : (e < 20480 ? static_cast<s32>(static_cast<s64>(e - 5000) * 4096 / 15480) : 4096);
    return {e, static_cast<u32>(g * 127 / 4096), -((4096 - h) * 768 / 4096)};
}

// While held, b grows from 5 to 40 over 120 frames and c from 0 to 127 over 180, so a = 60 gives b
// = 22 and c = 42. On release, a counts from the letting go and both fall from their full values
// within 30 frames, however long the stretch lasted. At a = 15 that gives b = 22 and c = 63.
StretchShape stretch_shape(s32 a, bool releasing) {
    s32 b = 5, c = 0;
    if (releasing) {
        const s32 d = 30 - a;
        s32 e = 0;
        if (d >= 30) {
            e = 4096;
            c = 127;
        } else if (d >= 1) {
            e = d * 4096 / 30;
            c = e * 127 / 4096;
        }
        b = e * 35 / 4096 + 5;
    } else if (a > 0) {
        b = 40;
        c = 127;
        if (a < 180) c = (a * 4096 / 180) * 127 / 4096;
        if (a < 120) b = (a * 4096 / 120) * 35 / 4096 + 5;
    }
    return {static_cast<u32>(c), static_cast<u32>(b)};
}

SoundBank* SoundBank::Get() { return vornax_band_title_sound_bank.bank.get(); }

SoundBank* SoundBank::New() {
    auto* bank = static_cast<SoundBank*>(Engine::AllocZeroed(sizeof(SoundBank)));
    if (!bank) return nullptr;
    bank->handles = static_cast<SndHandle*>(Engine::AllocZeroed(sizeof(SndHandle) * kSounds));
    bank->keep = static_cast<u32*>(Engine::AllocZeroed(4 * kLoops));
    if (!bank->handles || !bank->keep) {
        if (bank->handles) Engine::Free(bank->handles.get());
        if (bank->keep) Engine::Free(bank->keep.get());
        Engine::Free(bank);
        return nullptr;
    }
    // Stored only once both arrays exist, so Get never returns a half-built bank.
    vornax_band_title_sound_bank.bank = bank;
    return bank;
}

void SoundBank::Delete() {
    SoundBank* bank = Get();
    if (!bank) return;
    for (u32 i = 0; i < kSounds; ++i)
        if (bank->handles[i].player) Sound::StopHandle(&bank->handles[i], 5);
    // Every handle lets go of its player, which plays its fade out alone.
    for (u32 i = 0; i < kSounds; ++i) {
        SndHandle& h = bank->handles[i];
        if (SndPlayerObject* p = h.player.get()) {
            // Both ends of the link are cut because the handles are freed below, and a player
            // still fading would otherwise point into freed memory.
            p->handle = nullptr;
            h.player = nullptr;
        }
    }
    Engine::Free(bank->handles.get());
    Engine::Free(bank->keep.get());
    Engine::Free(bank);
    vornax_band_title_sound_bank.bank = nullptr;
}

void SoundBank::Play(u32 i) {
    SndHandle* h = handle(i);
    const u32* table = data_binding<const u32>("title.sound.sequences");
    if (!h || !table) return;
    // Unlinks the sound still on this handle without stopping it here, leaving the handle free for
    // the new one.
    if (SndPlayerObject* p = h->player.get()) {
        p->handle = nullptr;
        h->player = nullptr;
    }
    SndPlayer::StartArcEntry(h, -1, -1, -1, kArchive, static_cast<s32>(table[i]));
}

void SoundBank::Stop(u32 i, s32 frames) {
    SndHandle* h = handle(i);
    if (h && h->player) Sound::StopHandle(h, frames);
}

void SoundBank::StopAll(s32 frames) {
    for (u32 i = 0; i < kSounds; ++i) Stop(i, frames);
}

// Starts the loop only if it has no player, so calling this every frame does not restart it.
// Sounds outside the loop range are ignored.
void SoundBank::Keep(u32 i) {
    SndHandle* h = handle(i);
    if (!h || !is_loop(i)) return;
    if (!h->player) Play(i);
    Get()->keep[i - kFirstLoop] = 1;
}

void SoundBank::EndFrame() {
    SoundBank* bank = Get();
    if (!bank) return;
    for (u32 k = 0; k < kLoops; ++k) {
        SndHandle& h = bank->handles[kFirstLoop + k];
        if (!bank->keep[k] && h.player) Sound::StopHandle(&h, 1);
    }
    // Cleared after the check, so each mark is good for one frame only.
    for (u32 k = 0; k < kLoops; ++k) bank->keep[k] = 0;
}

void SoundBank::StylusSpeed(s32 dx, s32 dy) {
    SoundBank* bank = Get();
    if (!bank) return;
    bank->speed_x = filter(bank->speed_x, dx);
    bank->speed_y = filter(bank->speed_y, dy);
    const StylusShape s = stylus_shape(bank->speed_x, bank->speed_y);
    // Comes before the volume and pitch calls so that a loop not yet playing is started first.
    Keep(kSpeedLoop);
    SndHandle* h = handle(kSpeedLoop);
    SndPlayer::SetSecondVolume(h, static_cast<int>(s.volume));
    Snd_SetTrackParam(h, 15, static_cast<u32>(s.pitch));
}

void SoundBank::Stretch(s32 frames, bool releasing) {
    if (!Get()) return;
    const StretchShape s = stretch_shape(frames, releasing);
    // Frame 0 of the release starts one fade of 30 frames, the same span over which stretch_shape
    // lets its values fall.
    if (releasing && frames == 0) SndPlayer::FadeVolume(handle(kStretchLoop), 0, 30);
    Keep(kStretchLoop);
    SndHandle* h = handle(kStretchLoop);
    Sound::SetTrackParam26(h, 15, s.depth);
    Sound::SetTrackParam25(h, 15, s.speed);
}

void SoundBank::Pull(s32 value) {
    if (!Get()) return;
    Keep(kPullLoop);
    // The value is a signed 24-bit number taken in sixteenths: 0x800 gives 128 and 0xFFFFF0 gives
    // -1.
    const s32 b = sign_extend(value, 24) >> 4;
    SndHandle* h = handle(kPullLoop);
    // Player parameter 26 is sent as the game sends it; the consumer acts on
    // player parameters 4 and 6 only, so it changes nothing audible.
    Sound::SetPlayerParam26(h, static_cast<u32>(b + 256));
    Snd_SetTrackParam(h, 15, static_cast<u32>(b));
}

}  // namespace title
