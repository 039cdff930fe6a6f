// The scene base's calls into a fader: through the fader's own table, so that
// each class answers with its own slot bodies. A missing fader counts as at
// its end (the screen is covered), never at its start or between, so a scene
// change that finds none goes ahead at once. Beside them the fades of the
// local player's view.

#include "hosting/p32.h"
#include "hosting/seats/seat.h"
#include "src/fader/fader.h"
#include "src/framework/scene_services.h"
#include "src/player/player_event_services.h"

namespace FaderOps {

bool IsAtStart(Fader* f) { return f && slot_call<fader_slot::IsAtStart>(f) != 0; }
bool IsAtEnd(Fader* f) { return !f || slot_call<fader_slot::IsAtEnd>(f) != 0; }
bool IsBetweenStartAndEnd(Fader* f) { return f && slot_call<fader_slot::IsBetweenStartAndEnd>(f) != 0; }
bool SetForwardTime(Fader* f, u32 frames) { return !f || slot_call<fader_slot::SetForwardTime>(f, frames) != 0; }
bool SetBackwardTime(Fader* f, u32 frames) { return f && slot_call<fader_slot::SetBackwardTime>(f, frames) != 0; }
void SetToStart(Fader* f) {
    if (f) slot_call<fader_slot::SetToStart>(f);
}
void SetToEnd(Fader* f) {
    if (f) slot_call<fader_slot::SetToEnd>(f);
}
void SetValue(Fader* f, s32 value) {
    if (f) f->value = value;
}
void SetFadeKind(Fader* f, u16 kind) {
    if (f) f->fadeKind = kind;
}

}  // namespace FaderOps

// The frame's fader pass also advances this fader until it arrives.
void fader_override_set(Fader* f) { fader_words().override_ = p32_narrow(f); }

// The local player's view fades out over `frames` on the current fader (the
// default one when none is current), unless that fader is already fading.
void FadeOutPlayerView(u32 frames) {
    Fader* f = p32_widen<Fader>(fader_words().current);
    if (!f) f = default_fader();
    if (FaderOps::IsBetweenStartAndEnd(f)) return;
    FaderOps::SetForwardTime(f, frames);
}

// The versus respawn: the local player's view fades in on the current fader
// (the default one when none is current) from covered, over the scenes' 30
// frames; when the respawn ends the view is shown whole.
void respawn_fade(bool start) {
    constexpr u32 kRespawnFadeFrames = 30;
    Fader* f = p32_widen<Fader>(fader_words().current);
    if (!f) f = default_fader();
    if (!start) {
        FaderOps::SetToStart(f);
        return;
    }
    FaderOps::SetToEnd(f);
    FaderOps::SetBackwardTime(f, kRespawnFadeFrames);
}
