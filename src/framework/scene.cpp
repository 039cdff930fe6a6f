/*
 * Holds the current scene, the pending scene request and the level record, and moves the game from
 * one scene to the next. Requests only write these records: StartSceneFade sets the pending scene,
 * while the level routines fill in the pending level, entrance and start. The current scene's
 * BeforeBehavior notices a pending scene, fades out and marks itself for destruction when the fade
 * ends. With no request it releases its descendants once they are created and fades in.
 */
#include "src/framework/scene.h"

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_list.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"

namespace {

// The level fields are tested with >= 0, so zero bytes would read as level 0; -1 stands for no
// level.
PendingLevelState fresh_level_state() {
    PendingLevelState s{};
    s.pendingLevel = -1;
    s.exitLevel = -1;
    s.returnLevel = -1;
    s.currentLevel = -1;
    return s;
}
// The current scene, the pending scene change and the level record: the
// world's, so they live in the image, set to their start values before main.
struct SceneWords {
    SceneState scene;
    PendingLevelState level;
};
VX_IMAGE_BAND_OBJECT(SceneWords, vx_scene_words, 128);
VX_IMAGE_BAND_START(scene_words_start) {
    vx_scene_words.scene = {nullptr, kNoPendingScene, 0, 0, 0};
    vx_scene_words.level = fresh_level_state();
}

// The clear alpha of the scenes' default 3D state: a clear picture, so that
// the 2D layers behind the 3D layer show where nothing is drawn.
constexpr u32 kSceneClearAlpha = 0;

// The geometry engine's lighting registers.
constexpr u32 kDifAmb = 0x040004C0, kSpeEmi = 0x040004C4, kLightVector = 0x040004C8, kLightColor = 0x040004CC;

}  // namespace

SceneState& scene_state() { return vx_scene_words.scene; }
PendingLevelState& pending_level() { return vx_scene_words.level; }

void* game_current_scene() { return vx_scene_words.scene.current.get(); }
s8 game_current_level() { return vx_scene_words.level.currentLevel; }
// The current level byte as the savestate census reads it.
u8* data_0209f2f8() { return reinterpret_cast<u8*>(&vx_scene_words.level.currentLevel); }
int game_current_act() { return vx_scene_words.level.currentStart; }
u8 game_play_mode() { return vx_scene_words.level.playMode; }

// Built on the first call and shared by later ones, so the returned reference stays valid.
const ProcessSeat& dscene_seat() {
    static const ProcessSeat seat = [] {
        ProcessSeat s{};
        dscene_seat_defaults(s);
        return s;
    }();
    return seat;
}

// ---- Slots ----

bool dScene_c::BeforeInitResources() {
    // Set before the base call, so code reached from there already finds this scene as the current
    // one.
    vx_scene_words.scene.current = this;
    fBase_c::BeforeInitResources();
    Scene::SetFaders(default_fader());
    // Drops a finished reset fade; BeforeBehavior takes a null here to mean that none has been
    // started.
    reset_fade_set(nullptr);
    Sound::ResetMusicVolume();
    return true;
}

bool dScQVNT_c_BeforeInitResources(dScene_c* scene) {
    const bool r = scene->BeforeInitResources();
    Scene::Setup3DDisplay();
    return r;
}

void Scene::Setup3DDisplay() {
    // The resets come first so that they cannot undo the mode and lighting set below.
    Scene::ResetHardwareRegisters();
    G3::ResetGeometry();
    GX::SetGraphicsMode(1, 0, 1);  // the graphics display, BG mode 0, BG0 the 3D layer
    io_write(kLightVector, 0x296A5800u, 4);
    io_write(kLightColor, 0x7FFFu, 4);
    io_write(kDifAmb, 0x7FFFu, 4);
    io_write(kSpeEmi, 0, 4);
    G3::InitDefaultState(kSceneClearAlpha);
}

bool dScene_c::BeforeCleanupResources() {
    // If the base refuses, the looping sounds are left playing, as the scene is not being cleaned
    // up yet.
    if (!fBase_c::BeforeCleanupResources()) return false;
    LoopingSound_StopAll(looping_sound_table());
    return true;
}

void dScene_c::AfterCleanupResources(s32 outcome) {
    // Any other outcome leaves the latch as it is, because the scene has not gone.
    if (outcome == kOutcomeDone) vx_scene_words.scene.latch = 0;
    fBase_c::AfterCleanupResources(outcome);
}

fBase_c* HasPendingDescendant(const fBase_c* scene) {
    // The subtree ends at the first node after it that is not below it.
    const ProcessTreeNode* root = &scene->treeNode;
    for (const ProcessTreeNode* n = ProcessTree::Next(root); n; n = ProcessTree::Next(n)) {
        bool below = false;
        // Next can climb out of the scene's subtree, so each node's ancestors are searched for the
        // scene. Starting at the parent keeps the scene itself out of the answer. Pre-order keeps
        // a subtree together, which is why the first node outside ends the search.
        for (const ProcessTreeNode* p = n->parent; p; p = p->parent) {
            if (p == root) {
                below = true;
                break;
            }
        }
        if (!below) break;
        if (n->owner->state == kProcessPending) return n->owner;
    }
    return nullptr;
}

bool dScene_c::BeforeBehavior() {
    if (!fBase_c::BeforeBehavior()) return false;
    // The latch stays set until PerformSoftReset clears it, so successive calls come back here and
    // reset_fade tells how far the reset has come: null starts the fade, a running fade waits, and
    // a finished one requests scene 1 and gives up this scene. A current scene with profile id 0,
    // or none, skips the fade and resets at once.
    if (soft_reset_latch()) {
        const dScene_c* current = vx_scene_words.scene.current;
        if (current && current->profileId != 0) {
            Fader* reset = reset_fader();
            if (!reset_fade()) {
                FaderOps::SetValue(reset, 0);
                FaderOps::SetForwardTime(reset, 16);
                reset_fade_set(reset);  // the frame's fader pass advances it from now on
                return false;
            }
            if (!FaderOps::IsAtEnd(reset_fade())) return false;
            Scene::StartSceneFade(1, 0, 0);
            FaderOps::SetForwardTime(default_fader(), 0);
            MarkForDestruction();
            return false;
        }
        PerformSoftReset();
    }
    Fader* fader = static_cast<Fader*>(game_current_fader());
    if (vx_scene_words.scene.pendingId == kNoPendingScene) {
        // The scene holds its descendants paused and hidden until none is pending. Returning false
        // once more after clearing the bits lets the tree pass at the frame's end update the
        // children before the fade-in starts on a later call.
        if (flags & kPauseDescendants) {
            if (HasPendingDescendant(this)) return false;
            flags &= u8(~(kPauseDescendants | kHideDescendants));
            return false;
        }
        if (FaderOps::IsAtEnd(fader)) FaderOps::SetBackwardTime(fader, 30);
        return true;
    }
    // Between start and end neither branch applies: the fade runs on and the scene keeps behaving
    // meanwhile.
    if (FaderOps::IsAtStart(fader)) {
        FaderOps::SetForwardTime(fader, 30);
    } else if (FaderOps::IsAtEnd(fader)) {
        MarkForDestruction();
    }
    return true;
}

// ---- The soft reset ----

void RestoreTable28Defaults() {
    const u16* pairs = data_binding<const u16>("framework.soft_reset_pairs");
    // Without the data the table keeps its present values.
    if (!pairs) return;
    // The pairs lie flat: pair 9 is read from elements 18 and 19, so the data must hold 20
    // halfwords.
    for (int i = 0; i < 10; ++i) Table28_SetHalfword(pairs[2 * i], pairs[2 * i + 1]);
}

void PerformSoftReset() {
    soft_reset_latch_clear();
    EndTarkoScriptNow();
    if (u8* menu = minigame_menu_state()) menu[0] = menu[1] = 0;
    wipe_soft_reset();
    RestoreTable28Defaults();
    Sound::SetOutputMode(Sound::GetOutputMode());
}

// ---- The scene request ----

bool Scene::SetSceneToSpawn(u16 id, u32 param) {
    // A repeated request for the scene already pending is refused and the first parameter stands;
    // a different id replaces both.
    if (vx_scene_words.scene.pendingId == id) return false;
    vx_scene_words.scene.pendingParam = param;
    vx_scene_words.scene.pendingId = id;
    return true;
}

u32 Scene::StartSceneFade(u16 id, u32 param, u16 fade_kind) {
    // A refused request also leaves the fade kind of the earlier one untouched.
    if (!Scene::SetSceneToSpawn(id, param)) return 0;
    FaderOps::SetFadeKind(default_fader(), fade_kind);
    return 1;
}

// ---- Level changes ----

void NormaliseStartParameter() {
    // Reads pendingLevel and pendingStart, so callers set both first. Courses 0 to 14 and 19 keep
    // their start; course 15, say, or no course at all (-1) is forced to 1. Play mode 1 is exempt.
    if (vx_scene_words.level.pendingStart == 1 || vx_scene_words.level.playMode == 1) return;
    const s32 course = GetCourseOfLevel(vx_scene_words.level.pendingLevel);
    if (course == -1 || (course > 14 && course != 19)) vx_scene_words.level.pendingStart = 1;
}

void LoadLevelWithReturnRule(s8 level, u8 entrance, s32 start, u8 exit_kind, s32 rule) {
    PendingLevelState& s = vx_scene_words.level;
    // Only the first request of a change sets up the fader; one that replaces a pending level
    // leaves it alone.
    if (s.pendingLevel < 0) {
        Scene::SetDefaultFader();
        FaderOps::SetFadeKind(default_fader(), 0);
    }
    s.pendingLevel = level;
    s.pendingEntrance = entrance;
    // A negative start means the present one: with currentStart 3, passing -1 gives 3.
    s.pendingStart = start < 0 ? s.currentStart : u8(start);
    NormaliseStartParameter();
    s.pendingExitKind = exit_kind;
    // A negative rule leaves exitLevel as it is. Leaving course 6, 7 or 11 with an exit level on
    // record stores the destination as the level to return to; otherwise any stored return is
    // dropped.
    if (rule < 0) {
        const s32 course = GetCourseOfLevel(s.currentLevel);
        if (s.exitLevel >= 0 && (course == 6 || course == 7 || course == 11)) {
            s.returnLevel = s.pendingLevel;
            s.returnEntrance = s.pendingEntrance;
            s.returnStart = s.pendingStart;
        } else {
            s.returnLevel = -1;
        }
        return;
    }
    s.exitLevel = s.currentLevel;
    s.returnRule = u8(rule);
    // A remembered level replaces the requested one, entrance and start included, if both belong
    // to the same course. If the courses differ it is forgotten and the request stands.
    if (s.returnLevel >= 0) {
        if (GetCourseOfLevel(s.returnLevel) == GetCourseOfLevel(s.pendingLevel)) {
            s.pendingLevel = s.returnLevel;
            s.pendingEntrance = s.returnEntrance;
            s.pendingStart = s.returnStart;
        } else {
            s.returnLevel = -1;
        }
    }
}

// The level to come back to and its entrance, remembered for the next level
// change (the Player's set-up in the key stage names the course it came from).
void level_loader_remember(s8 level, u8 entrance) {
    vx_scene_words.level.returnLevel = level;
    vx_scene_words.level.returnEntrance = entrance;
}

void LoadLevelNoReturn(s8 level, u8 entrance, s32 start, u8 exit_kind) {
    LoadLevelWithReturnRule(level, entrance, start, exit_kind, -1);
    // Cleared after the call, because the negative rule may itself have stored a return level.
    vx_scene_words.level.exitLevel = -1;
    vx_scene_words.level.returnLevel = -1;
}

void SetExitEntrance(u8 kind) {
    PendingLevelState& s = vx_scene_words.level;
    if (s.currentLevel == 34) {
        // Kind 1 keeps the exit already on record for level 34; other kinds set a fixed one.
        if (kind != 1) {
            s.exitLevel = 1;
            s.exitEntrance = 10;
        }
    } else {
        // A level without a row keeps the exit recorded when it was entered.
        for (const ExitRow& row : data_table<const ExitRow>("framework.exit_table")) {
            if (row.level == s.currentLevel) {
                s.exitLevel = row.exitLevel;
                s.exitEntrance = row.exitEntrance;
                break;
            }
        }
    }
    // Without an exit level, or from course 29, the way out is level 1, entrance 13.
    if (s.exitLevel >= 0 && GetCourseOfLevel(s.currentLevel) != 29) {
        s.pendingLevel = s.exitLevel;
        s.pendingEntrance = s.exitEntrance;
    } else {
        s.pendingLevel = 1;
        s.pendingEntrance = 13;
    }
    s.pendingStart = s.currentStart;
    // The exit is used up here, so it must be copied to the pending fields first.
    s.exitLevel = -1;
    NormaliseStartParameter();
    s.pendingExitKind = kind;
}

void ExitLevelAfterDeath() {
    // With no lives left scene 8 is requested and the pending level stays untouched; the wipe and
    // sound follow either way.
    if (vx_scene_words.level.lives != 0) {
        SetExitEntrance(2);
    } else {
        Scene::StartSceneFade(8, 0, 0);
    }
    InstallStageWipeAtStart(4);
    Sound::PlayBank2(24);
}

void ExitLevel(u8 kind) {
    // Kind 0 takes the normal exit even with no lives left.
    if (vx_scene_words.level.lives == 0 && kind != 0) {
        Scene::StartSceneFade(8, 0, 0);
    } else {
        SetExitEntrance(kind);
    }
    InstallStageWipeAtStart(6);
}

void ExitLevelAfterFall(u32 kind) { ExitLevel(u8(kind)); }

void ExitLevelAfterStar() {
    SetExitEntrance(1);
    const u8* table = data_binding<const u8>("framework.character_wipes");
    // The mask limits the index to 0 to 3, so the table needs four entries.
    if (table) InstallStageWipeAtStart(table[game_current_character_byte() & 3]);
}

void EnterLevel12() { LoadLevelWithReturnRule(12, 0, 0, 0, 0); }

void StartStageWipeOut() {
    // A fade already under way is not restarted.
    if (FaderOps::IsBetweenStartAndEnd(static_cast<Fader*>(game_current_fader()))) return;
    Fader* wipe = stage_wipe(6);
    fader_override_set(wipe);
    FaderOps::SetToStart(wipe);
    FaderOps::SetForwardTime(wipe, 30);
}

bool IsRunningScript(const void* script) { return cutscene_script_running() == script; }

void scene_reset_for_tests() {
    // Must match the start values in scene_words_start.
    vx_scene_words.scene = {nullptr, kNoPendingScene, 0, 0, 0};
    vx_scene_words.level = fresh_level_state();
}

// The level path's view of the scene base's request words: the pending scene
// id (391 for none) and the latch Scene::SpawnIfNecessary sets when it spawned.
u16& scene_pending_id() { return scene_state().pendingId; }
u8& scene_spawned_latch() { return scene_state().latch; }
