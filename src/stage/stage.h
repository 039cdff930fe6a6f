// src/stage: the level scene, `Stage`, the scene of id 3 that exists while a
// level is played: its record (the level's model, collision mesh, per-area
// texture animations, two fog records, skybox and particle manager), its
// construction and destruction, its reference boot (Stage::InitResources) and
// teardown (Stage::CleanupResources), the level modules, the boot probe of
// VORNAX_SLOT0_ROM, the level frame (Stage::Behavior, Stage::Render), the
// hit-cylinder pass, the cap-icon step, the frame's closing step and the
// per-player controller update. Calls the game framework (src/framework,
// src/models, src/collision, src/particle, src/fader, src/g3d, src/level,
// src/sound, src/save), hosting and the register layer; what it needs of
// services above it or not built yet is declared in src/stage/stage_services.h.
//
// The Stage. Start: the host's seat builds it (Stage::Create under the Stage's
// profile) and the level boot runs its slot 0. Stop: the game's teardown runs
// CleanupResources (slot 3), then a destructor slot. State: the record lives in
// the game heap; the stage globals (stage_words.h) live in the console image.
// Game thread only.
//
// The level's header, area table, fog list and texture-animation data are
// level data that mods replace: every pointer is taken only inside the level's
// data (game_data_span), an area count above eight refuses the level with one
// line, a fog list sets at most its two records and a skybox id past the file
// table means none.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/collision/bgw.h"
#include "src/framework/scene.h"
#include "src/level/level_objects.h"
#include "src/models/animation.h"
#include "src/models/model.h"
#include "src/particle/particle_manager.h"
#include "src/stage/fog_record.h"

inline constexpr u16 kStageProfileId = 3;
inline constexpr int kStageAreas = 8;
inline constexpr int kStageLevels = 52;

// A node an area owns (freed with the area at cleanup).
struct StageAreaNode {
    P32<StageAreaNode> next;
};

// One area of the level: one bone of the level model.
struct StageArea {
    P32<TextureTransformer> transformer;  // null: no texture animation
    u8 visible;                           // 0: hidden
    u8 pad[3];
    P32<StageAreaNode> nodes;
};
static_assert(sizeof(StageArea) == 12);

// One record of the level header's area table.
struct LevelArea {
    u32 objects;      // object list, 0 = none
    u32 textureAnim;  // texture-animation data, 0 = none
    u8 unread;
    u8 pad[3];
};
static_assert(sizeof(LevelArea) == 12);

// The level's fog list, written by the level's set-up objects: a count and at
// most two entries.
struct FogListEntry {
    u8 kind;  // 1 = fog on
    u8 red, green, blue;
    u16 start, end;
};
static_assert(sizeof(FogListEntry) == 8);
inline constexpr int kFogListEntries = 2;
struct FogList {
    u8 count;
    u8 pad[3];
    FogListEntry entries[kFogListEntries];
};

struct Stage : dScene_c {
    dPa_c::level_c mParticles;
    Model mLevelModel;
    StageArea mAreas[kStageAreas];
    dBgW_Kc mCollision;
    FogRecord mFog[2];
    P32<Model> mSkybox;
    s32 mBooted;

    // Stage::Stage: the record from the game heap (zero-filled), the process
    // base, flag bits 0 and 2, the Stage's seated table, then the particle
    // manager, the level model and the collision mesh. Null when the heap is
    // out of room.
    static Stage* Create();
    // ~Stage: the Stage's table again, the collision mesh and the level model,
    // the particle manager, then the process base on dBase_c's table. The
    // storage stays (the deleting slot frees it).
    void Destroy();

    // Slot bodies.
    bool BeforeInitResources() { return dScene_c::BeforeInitResources(); }
    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    // The host's bodies of the Stage's table (its row, src/stage/stage_row.h).
    // Slot 0: the fader-wipe pool held over a level change goes back, the
    // host's level boot runs with its stored arguments, then the hand-off.
    s32 InitAfterLevelBoot();
    // Slot 3: the game's teardown, with the host's copies of the skybox's and
    // the transformers' class tables and the pool withdrawn; outside the
    // level-to-scene crossing (or under VORNAX_STAGE_SLOT3_TRAP) the named trap.
    s32 CleanupInCrossing();
    bool BeforeBehaviorOutsideInterlude();
    s32 RenderUnlessHosted();
    // Slots 16 and 17: ~Stage under the census (the deleting one gives the
    // storage back), each with its line; the current Stage is forgotten.
    void* DestroyCounted(u32 ignored);
    void* DestroyDeleting();

    // Boot steps.
    void LoadModel();
    void LoadSkybox();
    void InitFog();
    bool IsReady();

    // Frame steps.
    void UpdateFog();
    void RenderLevelOpaque();
    void RenderLevelTranslucent();
    void RenderVsModeNewStar();
    static bool PauseAllowed();

    // The level's 2D screen set-up (the 2D side's: BG control registers, HUD
    // graphics by language, the message font).
    static void LoadGraphics2D(int versus, int level);
};
static_assert(offsetof(Stage, mParticles) == sizeof(dScene_c));
// The collision mesh lies the level model and the eight areas after the model,
// as on the console.
static_assert(offsetof(Stage, mCollision) - offsetof(Stage, mLevelModel) == 0xB0);

// The level header of a level (the per-level table's entry), the skybox id of
// the current level (bits 4-8 of its header's flags; 0 none) and the predicates
// of the level numbers.
int GetLevelSkyboxId();
bool IsCastleIndoorLevel(int level);
bool IsTwinSizeLevel(int level);
// The level's sequence: column 0 of the per-level sequence table; level 6 with
// star 1 or 4 gives 4, with star 2 gives 5. -1 without a table or for a level
// outside 0..51.
int GetLevelSequence(int level, int star);

// ---- The level's header, checked ----

// The current level's header (LVL_Overlay) when it and its area table lie
// inside the level's data and it has at most eight areas; null otherwise.
// `why` (when given) gets what is wrong.
const LevelHeader* stage_level_header(const char** why = nullptr);
// Checks a header as the boot takes it; null when sound, else what is wrong.
const char* stage_level_header_check(const LevelHeader* header);
// A level header was given and refused (none given is not a refusal).
bool stage_level_header_refused();
// Takes a header as the current one (LVL_Overlay), checking it once: a damaged
// one is refused with one "[stage]" line and reads as none.
void stage_level_header_take(const LevelHeader* header);
// Whether `record` is the current header and was accepted: stage_level_accepted
// (src/stage/stage_services.h).
// Area i's record of the current header (null past the count or without one),
// and the number of areas (0 without an accepted header).
const LevelArea* stage_level_area(u32 i);
u32 stage_level_areas();
// The texture-animation data of area i, when it lies inside the level's data.
void* stage_area_texture_anim(u32 i);

// After a savestate restore: the collision world points at the Stage's own
// collision mesh again, in the slot the mesh keeps (registered anew when it
// keeps none); a Stage without a loaded mesh (or none) leaves the world alone.
void collision_world_reseat(void* stage);

// ---- Level modules ----

// The routine gets the module record (the 7 x 7 module table's entry, or one of
// the shared or arena records).
using LevelModuleRoutine = s32(void* module);
void ForEachLevelModule(LevelModuleRoutine* routine, int level);
void LoadLevelModules(int level);
// The modules of a level loaded ahead of its boot and kept for it; a second
// preload of another extra module while they are kept is a broken invariant.
// A level's extra module: its overlay number, -1 for none (any negative byte).
void Level_PreloadOverlay(int level);
int level_extra_module(int level);
void UnloadLevelModules(int level);

// ---- The boot probe ----

// -2 when VORNAX_SLOT0_ROM is off; else the result of Stage::InitResources,
// run after the host's level boot with the switch's lines.
s32 stage_slot0_rom_probe(Stage* stage);
