// What the Stage's per-frame helpers read of the game that the game's own code
// already holds: the level number, the actor freeze bytes, a texture transformer's frame step, a
// model's translation and its draw. A unit of its own, so a program that
// provides its own forms of these does not also pull this one.
#include "hosting/models/model_seats.h"
#include "hosting/p32.h"
#include "hosting/seats/stage_frame_services.h"
#include "src/framework/actor.h"
#include "src/framework/actor_services.h"
#include "src/models/animation.h"
#include "src/models/model.h"

// The game's own current-level word.
int stage_level_number() { return game_current_level(); }

// The same three bytes that stop the actors' behaviour stop the level's
// texture animations.
bool game_freeze_active() {
    const u8* freeze = actor_freeze_bytes();
    return freeze[0] || freeze[1] || freeze[2];
}

// A transformer word holds the narrow address of a TextureTransformer; its
// frame counter is its first member.
void Animation_Advance(u32 transformer) {
    if (auto* t = p32_widen<TextureTransformer>(transformer)) t->anim.Advance();
}

// The translation is the bottom row of the model's transform.
void model_translation_set(Model* model, fx32 x, fx32 y, fx32 z) {
    model->transform.m[3][0] = x;
    model->transform.m[3][1] = y;
    model->transform.m[3][2] = z;
}

// Through the model's own table, as the game's callers draw a model, at its
// file's own scale.
void Model_Render(Model* model) { slot_call<model_slot::Render>(model, static_cast<const fx32*>(nullptr)); }
