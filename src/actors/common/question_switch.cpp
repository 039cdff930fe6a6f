/*
 * Runs a large floor switch that sinks once and then stays down. Touches on the raised collision
 * mesh set landed; Behavior counts those frames down and, at zero, swaps in the pressed mesh, sets
 * a bit in the save record and starts the talk sequence. That bit also picks the mesh at set-up,
 * so the press outlives the actor. The talk sequence waits for the press animation and then takes
 * the player through two messages, while a timer brings the music back.
 */
#include "src/actors/common/question_switch.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "host/settings/env_switch.h"
#include "platform/env.h"
#include "src/actors/common/message_box_start.h"
#include "src/actors/common/shared_routines.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "qvo/backup/backup_services.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

u32* question_switch_flag_word() {
    auto* record = reinterpret_cast<SaveFileRecord*>(data_0209caa0());
    return record ? &record->fileFlags : nullptr;
}

namespace {

constexpr fx32 kOne = 4096, kMeshScale = 409, kAbove = 0x64000;
constexpr u16 kProfilePlayer = 191, kProfileCrate = 194;
constexpr u16 kMusicHold = 75;
constexpr u32 kMessageHold = 387, kMessageAfter = 661;
constexpr u32 kPressSound = 0;
constexpr u32 kEffects[3] = {109, 110, 111};
constexpr u32 kEffectAt = 112;
// The press sequence: running, and the second message shown.
constexpr u8 kTalkRunning = 1, kTalkBoxShown = 2;

// Bit i matches entry i of the files array in CleanupResources, so the order of both must change
// together.
constexpr u8 kHeldModel = 1, kHeldAnim = 2, kHeldRaised = 4, kHeldPressed = 8;

bool probe_on() {
    static const bool on = switch_present("VORNAX_QS_PROBE");
    return on;
}

const QuestionSwitchFiles* question_switch_files() {
    return data_binding<const QuestionSwitchFiles>("question_switch.files");
}

bool pressed_flag() {
    const u32* w = question_switch_flag_word();
    return w && (*w & kQuestionSwitchPressedBit);
}

void set_pressed_flag() {
    if (u32* w = question_switch_flag_word()) *w |= kQuestionSwitchPressedBit;
}

Matrix4x3& model_matrix(daObjHatenaSwitch_c* s) { return s->switchModel.transform; }

// The matrix from the yaw with translation = position >> 3, in the model and
// in the collision part (with the full position).
void update_matrices(daObjHatenaSwitch_c* s) {
    Matrix4x3& m = model_matrix(s);
    Mtx43::LoadRotationY(&m, s->rotation[1]);
    m.m[3][0] = s->position.x >> 3;
    m.m[3][1] = s->position.y >> 3;
    m.m[3][2] = s->position.z >> 3;
    s->ModelMatrix() = m;
    s->clsnMatrix = m;
    s->clsnMatrix.m[3][0] = s->position.x;
    s->clsnMatrix.m[3][1] = s->position.y;
    s->clsnMatrix.m[3][2] = s->position.z;
}

void unregister(dBgW_KcMbg* mesh) {
    if (dBgW::IsRegistered(mesh)) dBgW::Unregister(mesh);
}

// Fails without touching the mesh when the file or its data is missing. The mesh is given
// clsnMatrix by address, so update_matrices has to fill it first.
bool take_mesh(daObjHatenaSwitch_c* s, dBgW_KcMbg* mesh, SharedFilePtr* file, const ClpsTable* clps) {
    if (!file) return false;
    void* kcl = SharedFilePtr::LoadKCL(file);
    if (!kcl) return false;
    dBgW_KcMbg::SetFile(mesh, static_cast<const KclFile*>(kcl), &s->clsnMatrix, kMeshScale, s16(s->rotation[1]),
                        clps);
    return true;
}

// Frames count from 0 in steps of 4096, so ten frames give 9 * 4096 = 36864; an animation with
// none gives 0 instead of a negative frame.
fx32 anim_last_frame(const daObjHatenaSwitch_c* s) {
    const u16 n = s->switchModel.anim.GetFrameCount();
    return n ? fx32(n - 1) * kOne : 0;
}

void probe(daObjHatenaSwitch_c* s) {
    if (!probe_on()) return;
    std::fprintf(stdout, "[qsprobe] %p pos (%d,%d,%d) count %d landed %d talk %d collider %s pressed %d anim %d\n",
                 static_cast<void*>(s), s->position.x >> 12, s->position.y >> 12, s->position.z >> 12, int(s->count),
                 int(s->landed), int(s->talk), s->currentMesh.get() == &s->pressedMesh ? "down" : "up",
                 int(pressed_flag()), s->switchModel.anim.frame >> 12);
    std::fflush(stdout);
}

// Called each frame while talk is set, and moves on by the talker's hold kind: 0 until the first
// message has started, 1 to wait, anything else for the second message and the release.
void run_talk(daObjHatenaSwitch_c* s) {
    Player* talker = s->talker.get();
    if (!talker) {
        Player* p = s->ClosestPlayer();
        if (p && p->CanGrab(s, true)) s->talker = p;
        return;
    }
    switch (talker->GetHoldKind()) {
    case 0:
        Sound::FadeMusicTo(32, 20, 127, 0x6B000, 0);
        // Refilled on every frame of this stage, so Behavior's countdown of 75 frames starts only
        // once the hold kind has left 0.
        s->musicTimer = kMusicHold;
        if (s->switchModel.anim.IsAtEnd()) {
            Sound::DuckBgm();
            talker->StartGrab(s, kMessageHold, nullptr, 0, 1);
        }
        break;
    case 1: break;
    default:
        // talk tells the passes apart: the first opens the box and marks it, later ones wait for
        // it to close before the player is let go and talk returns to 0.
        if (s->talk != kTalkBoxShown) {
            StartMessageBox(kMessageAfter);
            s->talk = kTalkBoxShown;
        } else if (!text_box_open()) {
            talker->ReleaseTalkWait();
            Sound::RestoreBgmVolume();
            s->talker = nullptr;
            s->talk = 0;
        }
        break;
    }
}

}  // namespace

void daObjHatenaSwitch_c::OnLanded(dBgW*, dActor_c* owner, dActor_c* toucher) {
    if (!owner || !toucher) return;
    if (toucher->profileId != kProfilePlayer && toucher->profileId != kProfileCrate) return;
    if (toucher->position.y > owner->position.y + kAbove)
        static_cast<daObjHatenaSwitch_c*>(static_cast<dBgActor_c*>(owner))->landed = 1;
}

s32 daObjHatenaSwitch_c::InitResources() {
    const QuestionSwitchFiles* f = question_switch_files();
    if (!f) return 0;
    if (void* data = f->model ? SharedFilePtr::LoadBMD(f->model.get()) : nullptr) {
        switchModel.Model::DoSetFile(data, 1, -1);
        filesHeld |= kHeldModel;
    }
    const bool pressed = pressed_flag();
    if (void* anim = f->anim ? SharedFilePtr::LoadBCA(f->anim.get()) : nullptr) {
        filesHeld |= kHeldAnim;
        switchModel.ModelAnim::SetAnim(anim, kAnimHold, kOne, 0);
        // Already pressed: starting on the last frame keeps the sinking and its sound from playing
        // again.
        if (pressed) switchModel.anim.frame = anim_last_frame(this);
    }
    update_matrices(this);
    if (take_mesh(this, &raisedMesh, f->raised.get(), f->clps.get())) filesHeld |= kHeldRaised;
    if (take_mesh(this, &pressedMesh, f->pressed.get(), f->clps.get())) filesHeld |= kHeldPressed;
    // Both collision files are required, while a missing model or animation is tolerated. On
    // failure CleanupResources gives back whatever the bits show as taken.
    if ((filesHeld & (kHeldRaised | kHeldPressed)) != (kHeldRaised | kHeldPressed)) {
        CleanupResources();
        return 0;
    }
    raisedMesh.SetTouchCallback(&OnLanded);
    currentMesh = pressed ? &pressedMesh : &raisedMesh;
    dBgW_KcMbg::SetTransform(currentMesh.get(), &clsnMatrix, s16(rotation[1]));
    count = kQuestionSwitchFrames;
    talker = nullptr;
    return 1;
}

s32 daObjHatenaSwitch_c::CleanupResources() {
    unregister(&raisedMesh);
    unregister(&pressedMesh);
    if (const QuestionSwitchFiles* f = question_switch_files()) {
        const P32<SharedFilePtr> files[4] = {f->model, f->anim, f->raised, f->pressed};
        for (int i = 0; i < 4; ++i)
            if ((filesHeld & (1 << i)) && files[i]) SharedFilePtr::Release(files[i].get());
    }
    filesHeld = 0;
    return 1;
}

s32 daObjHatenaSwitch_c::Behavior() {
    probe(this);
    if (musicTimer && --musicTimer == 0) Sound::FadeMusicTo(32, 127, 0, 34679, 0);
    if (talk) run_talk(this);
    if (landed) {
        // With a player staying on top, 8 falls to 0 on the eighth frame. The guard matters after
        // a ground pound, where count is already 0 and would wrap to 255.
        if (count) --count;
        if (count == 0 && currentMesh.get() == &raisedMesh) {
            unregister(&raisedMesh);
            currentMesh = &pressedMesh;
            // Has to be set in this frame, because the flag test further down would otherwise put
            // the raised mesh back.
            set_pressed_flag();
            for (u32 e : kEffects) dPa_c::Spawn(e, position.x, position.y + kAbove, position.z);
            dPa_c::Spawn(kEffectAt, position.x, position.y, position.z);
            talk = kTalkRunning;
        }
    } else {
        count = kQuestionSwitchFrames;
    }
    if (!pressed_flag()) currentMesh = &raisedMesh;
    dBgW_KcMbg* mesh = currentMesh.get();
    if (!(actorFlags & kActorBeyondFar)) {
        if (!dBgW::IsRegistered(mesh)) dBgW::Register(mesh, this);
        Animation* anim = &switchModel.anim;
        if (mesh == &raisedMesh) {
            anim->frame = 0;
        } else if (!anim->IsAtEnd()) {
            anim->Advance();
            // Tested again after the advance, so the sound plays once, on the frame that reaches
            // the end.
            if (anim->IsAtEnd()) Sound::PlayBank3(kPressSound, &cameraPosition.x);
        }
        update_matrices(this);
        dBgW_KcMbg::SetTransform(mesh, &clsnMatrix, s16(rotation[1]));
    } else {
        unregister(mesh);
    }
    // Cleared last, so a new touch has to come before the next Behavior for the run on top to
    // continue.
    landed = 0;
    return 1;
}

s32 daObjHatenaSwitch_c::Render() {
    if (env_get("VORNAX_QS_PROBE")) {
        const u32* cell = reinterpret_cast<const u32*>(&switchModel.transform);
        std::fprintf(stderr, "[qsprobe] render model %p file %p transforms %p cell dd60 {%08x %08x}\n",
                     static_cast<void*>(&switchModel), static_cast<void*>(switchModel.data.file.get()),
                     static_cast<void*>(&switchModel.transform), cell[0], cell[1]);
    }
    if (filesHeld & kHeldModel) switchModel.ModelAnim::Render(nullptr);
    return 1;
}

// Emptying count presses the switch on the next Behavior that finds landed set; if that one finds
// it clear, count goes back to 8 and the pound is lost.
s32 daObjHatenaSwitch_c::OnGroundPounded(Player*) {
    count = 0;
    return 0;
}
Model* model_member(daObjHatenaSwitch_c* self) { return &self->switchModel; }
