// The cast member of the cutscene scripts, CutsceneObject (actor 352,
// "CUTSCENE_OBJECT"): the runner spawns one per record type of 18 and above,
// with that type as its parameter word, and the cast commands move it. The
// parameter chooses what it is: an animated model (casts 18, 19, 26-45), a
// plain model (20-25), the ending's star screen (46), its scroll screen (47),
// or nothing to draw (any other).
//
// Start: the factory (the hosting row's, 260 bytes) and InitResources, which
// builds the cast's model. Stop: CleanupResources gives back the models, the
// ending controller or the scroll record. State: the actor's fields; the
// models, the controller and the record come from the game heap. Game thread
// only.
//
// The model files, animation lists and points the casts use are the game's
// data (cutscene_object_services.h); a cast whose files this build does not
// carry is not created.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/actor.h"
#include "src/models/animation.h"
#include "src/models/model.h"

struct SharedFilePtr;
struct EndingController;
struct EndingScroll;

inline constexpr u32 kCutsceneObjectFactorySize = 260;
inline constexpr u32 kCastEndingScreen = 46, kCastScrollScreen = 47;
inline constexpr u8 kCastAlphaFull = 31;

// One entry of the animation-set table: the animation, the texture animation
// (negative: none), loop (0: play once and hold), the next entry (negative:
// none), followed when a play-once animation ends.
struct AnimSetEntry {
    u8 anim;
    s8 texAnim;
    u8 loop;
    s8 next;
};
static_assert(sizeof(AnimSetEntry) == 4);
struct AnimSetTable {
    const AnimSetEntry* entries;
    u32 count;
};

struct daDemo_c {
    struct simpleModel_c : Model {
        Vec3 anchor;
        P32<SharedFilePtr> file;

        static s32 Load(simpleModel_c* m, SharedFilePtr* file, s32 argument);
        static void Destroy(simpleModel_c* m);
    };
    struct anmModel_c : ModelAnim {
        Vec3 anchor;
        P32<SharedFilePtr> file;
        P32<P32<SharedFilePtr>> anims;
        P32<P32<SharedFilePtr>> texAnims;
        P32<TextureSequence> texSeq;
        u8 animCount;
        u8 texAnimCount;
        u8 entry;
        u8 followGround;

        static s32 Load(anmModel_c* m, SharedFilePtr* file, u8 anim_count, P32<SharedFilePtr>* anims, u8 follow_ground,
                        u8 tex_count, P32<SharedFilePtr>* tex_anims, s32 argument);
        // Entry `entry` of the table; an entry past the table, or an animation
        // or texture animation past the model's lists, is left alone.
        static void SetAnimSet(anmModel_c* m, const AnimSetTable& table, u32 entry);
        // Advances the animation; a play-once animation standing on its last
        // frame follows its entry's next index.
        static void Step(anmModel_c* m, const AnimSetTable& table);
        static void Destroy(anmModel_c* m);
    };
};
static_assert(sizeof(daDemo_c::simpleModel_c) == 96);
static_assert(sizeof(daDemo_c::anmModel_c) == 132);

struct CutsceneObject : dActor_c {
    P32<EndingScroll> scroll;
    P32<EndingController> ending;
    P32<daDemo_c::simpleModel_c> simple;
    P32<daDemo_c::anmModel_c> animated;
    u32 loopSound;
    u32 emitters[3];
    fx32 speed;
    fx32 drift;
    u16 counter;
    u16 step;
    u8 mode;
    u8 alpha;
    u8 ground;

    u32 Cast() const { return param; }

    static s32 InitResources(CutsceneObject* o);
    static s32 CleanupResources(CutsceneObject* o);
    static s32 Behavior(CutsceneObject* o);
    static s32 Render(CutsceneObject* o);
    // The model matrix of the frame into both models.
    static void PlaceModels(CutsceneObject* o);
};
static_assert(sizeof(CutsceneObject) <= kCutsceneObjectFactorySize);

fBase_c* CutsceneObject_Create();
void seat_CutsceneObject();
Model* model_member(CutsceneObject* self);

// The ending screens' steps (ending_star_screen.cpp, ending_scroll_screen.cpp).
// The star screen: command 20's start (false when the controller could not
// be made), command 21's step, the per-frame step and draw, the release.
bool ending_screen_start(CutsceneObject* o, u8 screen);
void ending_screen_step(CutsceneObject* o, u8 step);
void ending_screen_frame(CutsceneObject* o);
void ending_screen_free(CutsceneObject* o);
// The scroll screen: command 22's creation, the per-frame step, the release.
bool ending_scroll_create(CutsceneObject* o);
void ending_scroll_frame(CutsceneObject* o);
void ending_scroll_free(CutsceneObject* o);
