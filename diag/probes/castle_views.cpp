// What the probes read of the castle's classes: the door, the rabbit and the
// rabbit's key. An actor counts as one of these when it carries the class's
// id and was constructed (its seat word is set).
#include "diag/probes/probe_services.h"

#include "src/actors/castle/door.h"
#include "src/actors/castle/rabbit.h"
#include "src/actors/castle/rabbit_key.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/player/player.h"

namespace {

bool is_class(const fBase_c* actor, u16 id) { return actor && actor->profileId == id && actor->seat != 0; }

// The door's state records in the order the probe names them: the star
// unlock first, then the idle (closed) door, its message and the talk after
// it, the key door, the two openings, the arrival that a level boot starts
// in, and the finishing of a character door.
constexpr DoorStateId kNamedDoorStates[] = {kDoorStarUnlock,      kDoorClosed,  kDoorMessage,
                                            kDoorAfterMessage,    kDoorKeyUnlock, kDoorOpening,
                                            kDoorCharacterOpening, kDoorArrival, kDoorFinishing};
static_assert(sizeof kNamedDoorStates / sizeof kNamedDoorStates[0] == kDoorStates);

// The rabbit taken or thrown by an eater: the enemy base's thrown bit.
constexpr u32 kEatenMark = kEnemyThrown;
// The rabbit's touched bit: a player's touch that its frame turns into a catch.
constexpr u32 kRabbitTouched = 0x1000;

}  // namespace

// ---- The door ----

bool door_view(const fBase_c* actor, const Player* player, DoorView* out) {
    if (!is_class(actor, kProfileDoor)) return false;
    const auto* d = static_cast<const Door*>(actor);
    *out = DoorView{};
    out->param = d->param;
    out->pos[0] = d->position.x;
    out->pos[1] = d->position.y;
    out->pos[2] = d->position.z;
    out->yaw = d->rotation[1];
    out->local[0] = d->playerLocal.x;
    out->local[1] = d->playerLocal.y;
    out->local[2] = d->playerLocal.z;
    out->condition = player ? (d->PlayerAtDoor(player) ? 1 : 0) : -1;
    out->state = d->state.get();
    return true;
}

const void* door_state_record(int index) {
    if (index < 0 || index >= int(kDoorStates)) return nullptr;
    return door_state_row(kNamedDoorStates[index]);
}

// ---- The rabbit ----

bool rabbit_view(const fBase_c* actor, RabbitView* out) {
    if (!is_class(actor, kProfileRabbit)) return false;
    const auto* r = static_cast<const daHopsel_c*>(actor);
    *out = RabbitView{};
    out->holder = r->catcher.get();
    out->spit = r->inFlight;
    out->timer = r->throwTimer;
    out->launchSpeed = r->horzSpeed;
    return true;
}

void rabbit_mark_eaten(fBase_c* actor, Player* eater) {
    if (!is_class(actor, kProfileRabbit)) return;
    auto* r = static_cast<daHopsel_c*>(actor);
    r->actorFlags |= kEatenMark;
    r->holder = eater;
}

s32 rabbit_held_step(fBase_c* actor) {
    if (!is_class(actor, kProfileRabbit)) return 0;
    auto* r = static_cast<daHopsel_c*>(actor);
    return r->StepHeld(&r->checker);
}

bool rabbit_trigger_view(const fBase_c* actor, RabbitTriggerView* out) {
    if (!is_class(actor, kProfileRabbit)) return false;
    const auto* r = static_cast<const daHopsel_c*>(actor);
    *out = RabbitTriggerView{};
    out->holder = r->catcher.get();
    const ActorState* state = r->state.get();
    out->state = state;
    out->stateRow = r->StateId();
    if (state) {
        out->mainFn = state->main.function;
        out->mainDelta = state->main.adjustment;
        out->initFn = state->init.function;
    }
    out->step = r->step;
    out->mode = r->mode;
    out->catchTalkStep = r->catchTalkStep;
    out->waiting = r->waiting;
    out->gold = r->gold;
    out->kind = r->kind;
    out->character = r->character;
    out->flags = r->actorFlags;
    out->animFrame = r->body.anim.frame >> 12;
    out->animSpeed = r->body.anim.speed;
    out->animLength = (r->body.anim.count_mode & 0x3FFFFFFFu) >> 12;
    return true;
}

void rabbit_set_kind(fBase_c* actor, s32 kind) {
    if (is_class(actor, kProfileRabbit)) static_cast<daHopsel_c*>(actor)->kind = kind;
}

void rabbit_set_gold(fBase_c* actor) {
    if (is_class(actor, kProfileRabbit)) static_cast<daHopsel_c*>(actor)->gold = 1;
}

void rabbit_arm_grab(fBase_c* actor, const Player* player) {
    if (!is_class(actor, kProfileRabbit) || !player) return;
    auto* r = static_cast<daHopsel_c*>(actor);
    r->position = player->position;
    r->cylinder.hitFlags |= kRabbitTouched;
    r->cylinder.hitOwnerId = player->serialId;
}

s32 rabbit_step(fBase_c* actor) {
    if (!is_class(actor, kProfileRabbit)) return 0;
    return static_cast<daHopsel_c*>(actor)->Behavior();
}

const void* rabbit_state_record(u32 row) { return rabbit_state_row(RabbitStateId(row)); }

// ---- The rabbit's key ----

bool rabbit_key_view(const fBase_c* actor, RabbitKeyView* out) {
    if (!is_class(actor, kProfileRabbitKey)) return false;
    const auto* k = static_cast<const RabbitKey*>(actor);
    *out = RabbitKeyView{};
    out->step = k->step;
    out->w198 = k->source;
    out->w19c = u32(k->kind);
    out->f800 = (k->actorFlags & 0x800) ? 1 : 0;
    return true;
}
