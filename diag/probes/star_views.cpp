// What the probes read of the power star (and the silver star, its other
// row), the star marker and the wing feather. An actor counts as one of these
// when it carries the class's id and was constructed (its seat word is set).
#include "diag/probes/probe_services.h"

#include "src/actors/common/power_star.h"
#include "src/actors/common/star_marker.h"
#include "src/actors/common/wing_feather.h"

namespace {

bool constructed(const fBase_c* actor) { return actor && actor->seat != 0; }
bool is_star(const fBase_c* a) {
    return constructed(a) && (a->profileId == kProfileStar || a->profileId == kProfileSilverStarActor);
}

// The touch the star's collect handler takes for a collection.
constexpr u32 kStarTouchCollect = 0x400000;

}  // namespace

bool star_view(const fBase_c* actor, StarView* out) {
    if (!is_star(actor)) return false;
    const auto* s = static_cast<const PowerStar*>(actor);
    *out = StarView{};
    out->uid = s->serialId;
    out->markerUid = s->markerId;
    out->index = s->starId;
    out->kind = s32(s->kind);
    out->state = s32(s->state);
    out->state444 = s32(s->homeState);
    out->a2 = s->starFlags;
    return true;
}

void star_arm_touch(fBase_c* actor, u32 toucher) {
    if (!is_star(actor)) return;
    auto* s = static_cast<PowerStar*>(actor);
    s->cylinder.hitFlags |= kStarTouchCollect;
    s->cylinder.hitOwnerId = toucher;
}

bool star_trace_view(const fBase_c* actor, StarTraceView* out) {
    if (!is_star(actor)) return false;
    const auto* s = static_cast<const PowerStar*>(actor);
    *out = StarTraceView{};
    out->sub49b = s->afterStep;
    out->a2 = s->starFlags;
    out->x43c = s32(s->kind);
    out->x440 = s32(s->state);
    out->x490 = s->frameCount;
    out->x49d = s->starId;
    return true;
}

bool marker_view(const fBase_c* actor, MarkerView* out) {
    if (!constructed(actor) || actor->profileId != kProfileStarMarker) return false;
    const auto* m = static_cast<const StarMarker*>(actor);
    *out = MarkerView{};
    out->uid = m->serialId;
    out->parent = m->param;
    out->spawnedId = m->linkedStar;
    out->state = m->mode;
    out->starId = m->starNumber;
    out->flags = m->flags;
    out->timer = m->delayTimer;
    out->countdown = m->delayTimer;
    return true;
}

bool feather_arm_collect(fBase_c* actor, u32 collector) {
    if (!constructed(actor) || actor->profileId != kProfileWingFeather) return false;
    static_cast<WingFeather*>(actor)->cylinder.hitOwnerId = collector;
    return true;
}
