// The elastic drawing set: recording and committing strokes, their physics,
// grabbing, replay and drawing.
#include "src/title/drawing_set.h"

#include <cstdio>
#include <type_traits>

#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/title_screen_services.h"

namespace title {

namespace {

// Turns pen strokes into particles on springs, then moves, grabs, replays and draws them. Record
// gathers points in one recording stroke; Commit and Load fill slots, and build_physics gives a
// slot its chain, grab springs and two end joins. Settle then links the joins and takes the rest
// pose, after which Step can run. Particles point into the current arrays, so physics, dragging
// and drawing share one set of positions, while the rest arrays hold the pose that spring rests
// are taken from. Fixed-point values count 4096 as one.
constexpr s32 kMaxRange = 0x7FFFFFFF;

// The same depth serves strokes, the recording and the box corners, so they are projected alike
// for a given camera distance.
fx32 view_depth(const DrawingSet* set) { return -set->camera->distance; }

void project(const DrawingSet* set, fx32 x, fx32 y, Vec3* out) {
    set->camera->ScreenToWorld(x, y, view_depth(set), out);
}

// Subtracts as unsigned words, so an overflow wraps instead of being undefined as it is for signed
// integers.
Vec3 sub(const Vec3& a, const Vec3& b) {
    return Vec3{static_cast<fx32>(static_cast<u32>(a.x) - static_cast<u32>(b.x)),
                static_cast<fx32>(static_cast<u32>(a.y) - static_cast<u32>(b.y)),
                static_cast<fx32>(static_cast<u32>(a.z) - static_cast<u32>(b.z))};
}

// Vector and length must change together; writing the vector alone would leave a stale
// rest_length.
void set_rest(Spring* s, const Vec3& rest) {
    s->rest = rest;
    s->rest_length = Vec3::Len(&s->rest);
}

// The rest becomes a minus b as they stand now. A missing end or position leaves the old rest in
// place.
void rest_from_particles(Spring* s) {
    if (s->a && s->b && s->a->position && s->b->position) set_rest(s, sub(*s->a->position, *s->b->position));
}

// Force is cleared along with velocity, so a push gathered earlier cannot move the particle at its
// next step.
void still(Particle* p) {
    if (!p) return;
    p->velocity = Vec3{0, 0, 0};
    p->force = Vec3{0, 0, 0};
}

// An empty slot counts as 0 points, which lets the loops below pass over strokes that could not be
// built.
u32 point_count(const DrawingSet* set, u32 i) { return set->strokes[i] ? set->strokes[i]->count : 0; }

// Unchecked: the slot must hold a chain and the point must be below its count.
Particle* particle(const DrawingSet* set, u32 stroke, u32 point) { return set->chains[stroke]->particles[point]; }

// Past a bound the position is put on it and the velocity is turned round and cut to 1000/4096,
// about a quarter: 4096 comes back as -1000.
void clamp_axis(fx32& position, fx32& velocity, fx32 low, fx32 high) {
    if (position < low) {
        position = low;
        velocity = title_mul(-velocity, 1000);
    } else if (position > high) {
        position = high;
        velocity = title_mul(-velocity, 1000);
    }
}

// Only x and y are bounded; z is left as it is.
void box_clamp(const DrawingSet* set, Particle* p) {
    if (!p->position) return;
    clamp_axis(p->position->x, p->velocity.x, set->box_min.x, set->box_max.x);
    clamp_axis(p->position->y, p->velocity.y, set->box_min.y, set->box_max.y);
}

// Commit and Clear also call this on empty slots, so the free and delete calls have to accept
// null.
void delete_slot(DrawingSet* set, u32 s) {
    if (P32<Spring>* springs = set->grab_springs[s]) {
        // The springs go before the stroke, because point_count reads the stroke to know how many
        // there are.
        for (u32 j = 0; j < point_count(set, s); ++j) Engine::Free(springs[j]);
        Engine::Free(springs);
    }
    Chain::Delete(set->chains[s]);
    Stroke::Delete(set->strokes[s]);
    Engine::Free(set->current[s]);
    Engine::Free(set->rest[s]);
    Engine::Free(set->start_joins[s]);
    Engine::Free(set->end_joins[s]);
    // Emptied entries make a second call harmless and let the null tests elsewhere skip the slot.
    set->grab_springs[s] = nullptr;
    set->chains[s] = nullptr;
    set->strokes[s] = nullptr;
    set->current[s] = nullptr;
    set->rest[s] = nullptr;
    set->start_joins[s] = nullptr;
    set->end_joins[s] = nullptr;
    // -1 marks an end with no join target.
    set->start_target_stroke[s] = set->end_target_stroke[s] = -1;
    set->start_target_point[s] = set->end_target_point[s] = -1;
}

// Chain, points, grab springs and joins for the stroke in slot s. False (the
// slot emptied) when memory runs out.
bool build_physics(DrawingSet* set, u32 s) {
    Stroke* stroke = set->strokes[s];
    const u32 n = stroke->count;
    const DrawingParams& prm = *set->params;
    const u32 length = stroke->TotalLength();
    const u32 gap = n > 0 ? stroke_segment_length(stroke->xs[n - 1] - stroke->xs[0], stroke->ys[n - 1] - stroke->ys[0])
                          : 0;
    // The stroke is a loop when the gap between its ends is small against its length. With length
    // 40960 and loop_ratio 410 the limit is 4100, so a gap of 4000 closes it and 5000 leaves it
    // open.
    const bool closed = static_cast<s64>(gap) <= title_mul(static_cast<fx32>(length), prm.loop_ratio);
    Chain* chain = Chain::New(2, n, prm.mass, closed ? Chain::kOwnsParticles | Chain::kClosed : Chain::kOwnsParticles);
    set->chains[s] = chain;
    bool ok = chain != nullptr;
    // With no points, room for one element is still requested, so a zero-size request cannot be
    // mistaken for failure.
    ok = ok && (set->current[s] = static_cast<Vec3*>(Engine::AllocZeroed(n ? 12 * n : 12)));
    ok = ok && (set->rest[s] = static_cast<Vec3*>(Engine::AllocZeroed(n ? 12 * n : 12)));
    ok = ok && (set->grab_springs[s] = static_cast<P32<Spring>*>(Engine::AllocZeroed(n ? 4 * n : 4)));
    for (u32 j = 0; ok && j < n; ++j) {
        Spring* spring = Spring::New();
        // Stored before the null test. The table starts zeroed, so after a failure delete_slot
        // finds a spring or null in every entry.
        set->grab_springs[s][j] = spring;
        if (!(ok = spring != nullptr)) break;
        Vec3& point = set->current[s][j];
        project(set, stroke->xs[j], stroke->ys[j], &point);
        set->rest[s][j] = point;
        // The particle uses the array element itself as its position, so this array must stay in
        // place as long as the chain lives.
        chain->particles[j]->position = &point;
        // The grab particle is the first end, which is why RestAll, Scale and Jitter take rests as
        // grab point minus stroke point.
        spring->Link(set->grab_particle, chain->particles[j]);
    }
    ok = ok && (set->start_joins[s] = Spring::New());
    ok = ok && (set->end_joins[s] = Spring::New());
    if (!ok) {
        std::fprintf(stderr, "[title] drawing set: no memory for stroke %u; dropped\n", s);
        delete_slot(set, s);
        return false;
    }
    chain->Link();
    return true;
}

// The nearest point of another stroke to (x, y) on the flat strokes; a later
// stroke at an equal distance wins.
bool nearest_other(const DrawingSet* set, u32 j, fx32 x, fx32 y, s16* stroke_out, s16* point_out) {
    // -1 sets no limit for the first search; each hit then passes its distance on as the limit for
    // the next stroke.
    s32 limit = -1;
    bool found = false;
    for (u32 k = 0; k < set->stroke_count; ++k) {
        if (k == j || !set->strokes[k]) continue;
        const Stroke* other = set->strokes[k];
        s32 distance = 0;
        const s32 index = Values::Nearest2D(other->xs, other->ys, other->count, x, y, limit, &distance);
        // Nothing within the limit, so the hit from an earlier stroke stands.
        if (index < 0) continue;
        *stroke_out = static_cast<s16>(k);
        *point_out = static_cast<s16>(index);
        limit = distance;
        found = true;
    }
    return found;
}

// Ties the first and last point of each stroke to the nearest point of another stroke. Testing the
// stroke is enough before particle() is used, since a failed build empties stroke and chain
// together.
void join_ends(DrawingSet* set) {
    for (u32 j = 0; j < set->stroke_count; ++j) {
        const Stroke* stroke = set->strokes[j];
        // Old targets go first, so an end that finds no partner has -1 and RestChains leaves its
        // rest alone.
        set->start_target_stroke[j] = set->end_target_stroke[j] = -1;
        set->start_target_point[j] = set->end_target_point[j] = -1;
        if (!stroke || stroke->count == 0) continue;
        const u32 last = stroke->count - 1u;
        if (nearest_other(set, j, stroke->xs[0], stroke->ys[0], &set->start_target_stroke[j],
                          &set->start_target_point[j]))
            set->start_joins[j]->Link(particle(set, j, 0),
                         particle(set, set->start_target_stroke[j], set->start_target_point[j]));
        if (nearest_other(set, j, stroke->xs[last], stroke->ys[last], &set->end_target_stroke[j],
                          &set->end_target_point[j]))
            set->end_joins[j]->Link(particle(set, j, last),
                         particle(set, set->end_target_stroke[j], set->end_target_point[j]));
    }
}

// The rest is the stroke's own end minus its target, the same order as the ends given to Link in
// join_ends.
void rest_join_from_points(const DrawingSet* set, Spring* join, const Vec3& from, s16 stroke, s16 point) {
    if (stroke < 0 || point < 0) return;
    set_rest(join, sub(from, set->rest[stroke][point]));
}

// Frees the tables alone. What their entries point to must already have gone through delete_slot.
void free_arrays(DrawingSet* set) {
    Engine::Free(set->current);
    Engine::Free(set->rest);
    Engine::Free(set->grab_springs);
    Engine::Free(set->strokes);
    Engine::Free(set->chains);
    Engine::Free(set->start_joins);
    Engine::Free(set->end_joins);
    Engine::Free(set->start_target_stroke);
    Engine::Free(set->end_target_stroke);
    Engine::Free(set->start_target_point);
    Engine::Free(set->end_target_point);
}

void draw_points(u32 count, const Vec3* points, fx32 width, fx32 blend) {
    Ribbon::Draw(count, points, width, blend);
}

}  // namespace

// Once an allocation fails, ok stops the later ones, and Delete takes down whatever was made.
// Camera, params and constants are kept as pointers, so they must outlive the set.
DrawingSet* DrawingSet::New(u32 stroke_limit, u32 point_limit, u16 recording_capacity, TitleCamera* camera,
                            const DrawingParams* params, const DrawingConstants* constants) {
    auto* set = static_cast<DrawingSet*>(Engine::AllocZeroed(sizeof(DrawingSet)));
    if (!set) return nullptr;
    set->stroke_limit = stroke_limit;
    set->point_limit = point_limit;
    set->camera = camera;
    set->params = params;
    set->constants = constants;
    // A limit of 0 still gets one slot, so the tables are not requested with size 0.
    const u32 slots = stroke_limit ? stroke_limit : 1;
    bool ok = true;
    // Entries are 32-bit pointers, hence 4 bytes a slot whatever the element type.
    auto words = [&](auto& field) {
        using T = std::remove_reference_t<decltype(*field.get())>;
        ok = ok && (field = static_cast<T*>(Engine::AllocZeroed(4 * slots)));
    };
    auto halves = [&](P32<s16>& field) { ok = ok && (field = static_cast<s16*>(Engine::AllocZeroed(2 * slots))); };
    words(set->current);
    words(set->rest);
    words(set->grab_springs);
    words(set->strokes);
    words(set->chains);
    words(set->start_joins);
    words(set->end_joins);
    halves(set->start_target_stroke);
    halves(set->end_target_stroke);
    halves(set->start_target_point);
    halves(set->end_target_point);
    set->Reset();
    // After a failure some tables may be null, so they are written only when all exist.
    if (ok) {
        for (u32 s = 0; s < slots; ++s) {
            set->start_target_stroke[s] = set->end_target_stroke[s] = -1;
            set->start_target_point[s] = set->end_target_point[s] = -1;
        }
    }
    // The grab and anchor particles are given the addresses of the set's own fields, so the set
    // must not be moved in memory.
    ok = ok && (set->grab_particle = Particle::New(&set->grab_point, 40960));
    ok = ok && (set->anchor_particle = Particle::New(&set->anchor_point, 4096));
    ok = ok && (set->anchor_spring = Spring::New());
    if (ok) set->anchor_spring->Link(set->anchor_particle, set->grab_particle);
    ok = ok && (set->recording = Stroke::New(Stroke::kFlat, recording_capacity, true));
    ok = ok && (set->recording_points =
                    static_cast<Vec3*>(Engine::AllocZeroed(recording_capacity ? 12u * recording_capacity : 12u)));
    if (!ok) {
        Delete(set);
        return nullptr;
    }
    set->Clear(false);
    return set;
}

// Resets the grab, box and replay state; strokes, counts and the recording are untouched.
void DrawingSet::Reset() {
    spare0 = 0;
    grab_point = saved_grab_point = anchor_point = Vec3{0, 0, 0};
    shake = grab_offset = Vec3{0, 0, 0};
    box_min = box_max = Vec3{0, 0, 0};
    replay_stroke = replay_point = 0;
    replay_blend = 0;
    grab_mode = kOffset;
    grabbed_stroke = grabbed_point = -1;
}

// Without delete_strokes the slots stay filled and just the counts drop; Commit frees such a
// leftover when it reuses the slot. Deleting therefore runs to stroke_limit, not stroke_count.
void DrawingSet::Clear(bool delete_strokes) {
    if (delete_strokes)
        for (u32 s = 0; s < stroke_limit; ++s) delete_slot(this, s);
    if (recording) recording->Clear();
    stroke_count = 0;
    points_in_use = 0;
}

void DrawingSet::Delete(DrawingSet* set) {
    if (!set) return;
    // If a table is missing, New failed before any slot was filled, and delete_slot would index a
    // null table, so clearing is skipped.
    if (set->strokes && set->chains && set->current && set->rest && set->grab_springs && set->start_joins &&
        set->end_joins && set->start_target_stroke && set->end_target_stroke && set->start_target_point &&
        set->end_target_point)
        set->Clear(true);
    free_arrays(set);
    Engine::Free(set->grab_particle);
    Engine::Free(set->anchor_particle);
    Engine::Free(set->anchor_spring);
    Stroke::Delete(set->recording);
    Engine::Free(set->recording_points);
    Engine::Free(set);
}

// Returns 2 when the point budget is used up, 0 when the stroke refuses the point and 1 when it is
// taken. A merged point still uses budget: three accepted points with one merge raise
// points_in_use by 3.
u32 DrawingSet::Record(s32 x, s32 y, u32 value) {
    if (points_in_use >= point_limit) return 2;
    Stroke* r = recording;
    const u32 n = r->count;
    const DrawingParams& prm = *params;
    if (!r->Append(x * 4096, y * 4096, prm.min_step, prm.max_step, prm.merge_angle)) return 0;
    // After a merge the stroke ends at n; index n (inside the capacity, since
    // the append took a point there) still holds the point just given, and the
    // merged point carries the value an earlier append left at n.
    r->values[n] = value;
    points_in_use += 1;
    project(this, r->xs[n], r->ys[n], &recording_points[n]);
    return 1;
}

// Returns 0 when there is nothing to store, no free slot or no memory, 1 when stored, and 2 when
// this stroke filled the last slot. On 0 the recording is kept.
u32 DrawingSet::Commit() {
    Stroke* r = recording;
    if (r->count == 0 || stroke_count >= stroke_limit) return 0;
    const u32 s = stroke_count;
    // The slot may still hold a stroke from before a Clear that did not delete.
    delete_slot(this, s);
    Stroke* stroke = r->CopyRange(0, r->count - 1u);
    if (!stroke) {
        std::fprintf(stderr, "[title] drawing set: no memory for stroke %u; dropped\n", s);
        return 0;
    }
    strokes[s] = stroke;
    // A negative angle turns simplifying off. Otherwise lengths and bounds are measured again,
    // since build_physics reads the total length for its loop test.
    if (params->simplify_angle >= 0) {
        stroke->Simplify(params->simplify_angle);
        stroke->MeasureAll();
        stroke->Bounds();
    }
    // The count rises only after the physics exists, so a failed slot stays outside it.
    if (!build_physics(this, s)) return 0;
    stroke_count += 1;
    r->Clear();
    return stroke_count == stroke_limit ? 2 : 1;
}

// The old drawing is cleared before the size check, so a refused one leaves the set empty.
// Returning true does not mean that every stroke was built.
bool DrawingSet::Load(u32 count, const u16* lengths, const void* xs, const void* ys,
                      const u32* values, u32 format) {
    Engine::RunHeapCheck();
    Clear(true);
    u64 points = 0;
    // Adds in 64 bits and stops once past the limit: with a limit of 100 and lengths 60, 50 and 30
    // it ends at 110, which is also the figure printed.
    for (u32 i = 0; i < count && points <= point_limit; ++i) points += lengths[i];
    if (count > stroke_limit || points > point_limit) {
        std::fprintf(stderr,
                     "[title] drawing set: a drawing of %u strokes and %llu points is past the set's %u strokes "
                     "and %u points; refused\n",
                     count, static_cast<unsigned long long>(points), stroke_limit, point_limit);
        Engine::RunHeapCheck();
        return false;
    }
    // One running offset serves xs, ys and values, counted in elements after the cast: with
    // lengths 3 and 4, stroke 1 starts at element 3.
    u32 at = 0;
    for (u32 i = 0; i < count; ++i) {
        const u16 n = lengths[i];
        const u32* v = values ? values + at : nullptr;
        Stroke* stroke = format == 1 ? Stroke::FromBytes(n, static_cast<const u8*>(xs) + at,
                                                         static_cast<const u8*>(ys) + at, v)
                                     : Stroke::FromInts(n, static_cast<const fx32*>(xs) + at,
                                                        static_cast<const fx32*>(ys) + at, v);
        at += n;
        strokes[i] = stroke;
        // A stroke that fails leaves its slot empty but keeps its index, so later strokes stay at
        // their places in the data.
        if (stroke) build_physics(this, i);
    }
    stroke_count = count;
    points_in_use = 0;
    for (u32 i = 0; i < count; ++i) points_in_use += point_count(this, i);
    Engine::RunHeapCheck();
    return true;
}

// The order matters: SavePose fills the rest points that both rest calls read, and join_ends sets
// the targets that RestChains looks up. Stopping the particles last makes the drawing start
// without motion.
void DrawingSet::Settle(DrawingSet* set) {
    set->SavePose();
    join_ends(set);
    set->RestAll(0);
    set->RestChains(true);
    for (u32 s = 0; s < set->stroke_count; ++s) {
        if (!set->chains[s]) continue;
        for (u32 j = 0; j < set->chains[s]->count; ++j) still(particle(set, s, j));
    }
    still(set->grab_particle);
    still(set->anchor_particle);
    set->shake = Vec3{0, 0, 0};
}

void DrawingSet::Step(u32 shift) {
    const DrawingConstants& k = *constants;
    const Vec3 kept = grab_point;
    // The shake shifts the grab point for this call only; kept is put back at the end so shakes do
    // not add up.
    Vec3::Add(&grab_point, &grab_point, &shake);
    // A shift of 2 makes four passes, and the particle steps receive the same shift. The mask
    // keeps the shift count below the width of the type.
    const u32 repeats = 1u << (shift & 31);
    for (u32 r = 0; r < repeats; ++r) {
        for (u32 j = 0; j < stroke_count; ++j) {
            Chain* chain = chains[j];
            if (!chain) continue;
            chain->ApplyForces(k.chain_k, k.chain_c);
            // Stroke 0 does not apply its own joins; the joins of later strokes can still tie them
            // to it.
            if (j > 0) {
                start_joins[j]->ApplyPlanar(k.join_k, k.join_c);
                end_joins[j]->ApplyPlanar(k.join_k, k.join_c);
            }
            // The chain and join forces are in before any point of this stroke moves. Strokes are
            // moved one after another, so a later stroke's joins see the new positions of earlier
            // ones.
            for (u32 i = 0; i < chain->count; ++i) {
                Particle* p = chain->particles[i];
                grab_springs[j][i]->ApplyPlanar(k.grab_k, k.grab_c);
                p->StepXY(params->damping, shift);
                box_clamp(this, p);
            }
        }
        if (grab_mode == kAnchored) {
            // Drops whatever force has gathered on the grab particle, so the anchor spring alone
            // drives it here.
            grab_particle->force = Vec3{0, 0, 0};
            anchor_spring->ApplyPlanar(3000, 2000);
            grab_particle->Step(0, shift);
        }
    }
    grab_point = kept;
}

// Finds the nearest point over the strokes, then prepares the grab mode so that taking hold does
// not itself pull the drawing. With no hit both grabbed indexes stay -1 and Drag does nothing.
void DrawingSet::Pick(DrawingSet* set, const Vec3* point, bool only_revealed) {
    set->grabbed_stroke = set->grabbed_point = -1;
    s32 limit = -1;
    for (u32 i = 0; i < set->stroke_count; ++i) {
        if (!set->strokes[i]) continue;
        s32 distance = 0;
        const s32 index = Points::Nearest(set->current[i], point_count(set, i), point, limit, &distance);
        if (index < 0) continue;
        if (only_revealed) {
            const s32 rs = set->replay_stroke;
            // With replay_stroke 2 and replay_point 5, strokes 0 and 1 count in full and stroke 2
            // up to point 4. A hidden hit is dropped before limit changes, so it does not shut out
            // other strokes.
            if (!(static_cast<s32>(i) < rs || (static_cast<s32>(i) == rs && index < set->replay_point))) continue;
        }
        set->grabbed_stroke = static_cast<s32>(i);
        set->grabbed_point = index;
        limit = distance;
    }
    if (set->grabbed_stroke < 0) return;
    const Vec3& at = set->current[set->grabbed_stroke][set->grabbed_point];
    switch (set->grab_mode) {
    case kFollow:
        set->grab_point = at;
        // The grab point has just jumped, so the grab springs take their rest from the present
        // positions.
        set->RestAll(1);
        break;
    // Drag adds this offset back: grab point 100 and stroke point 30 give 70, so dragging to 40
    // puts the grab point at 110.
    case kOffset: set->grab_offset = sub(set->grab_point, at); break;
    case kAnchored:
        // Reads the anchor's z before the next line overwrites it.
        set->grab_point.z = set->anchor_point.z;
        set->anchor_point = at;
        rest_from_particles(set->anchor_spring);
        break;
    default: break;
    }
}

// Puts the grabbed point straight at the given x and y, keeping its z, and stops it; the grab mode
// then decides how the rest of the drawing is led along.
void DrawingSet::Drag(const Vec3* point) {
    if (grabbed_stroke < 0 || grabbed_point < 0) return;
    Particle* p = particle(this, static_cast<u32>(grabbed_stroke), static_cast<u32>(grabbed_point));
    p->position->x = point->x;
    p->position->y = point->y;
    still(p);
    switch (grab_mode) {
    case kFollow: grab_point = *point; break;
    case kOffset: {
        Vec3 g;
        Vec3::AddOut(point, &grab_offset, &g);
        // Relies on box_min being below box_max on both axes, which FitBox arranges.
        g.x = g.x < box_min.x ? box_min.x : g.x > box_max.x ? box_max.x : g.x;
        g.y = g.y < box_min.y ? box_min.y : g.y > box_max.y ? box_max.y : g.y;
        grab_point = g;
        break;
    }
    case kAnchored: anchor_point = *point; break;
    default: break;
    }
}

// Eases the grab point towards the target, then puts near particles on it and pulls those within
// reach. Returns how many were put there in this call, including any already in place.
u32 DrawingSet::Attract(const Vec3* point, fx32 strength, fx32 snap_radius, fx32 reach_radius,
                        fx32 blend) {
    grab_point.x += title_mul(point->x - grab_point.x, blend);
    grab_point.y += title_mul(point->y - grab_point.y, blend);
    grab_point.z = point->z;
    // Radii are squared in fixed point, so distances compare without a root: 8192, or 2.0, becomes
    // 16384, or 4.0.
    const s64 snap = (static_cast<s64>(snap_radius) * snap_radius + 0x800) >> 12;
    const s64 reach = (static_cast<s64>(reach_radius) * reach_radius + 0x800) >> 12;
    u32 snapped = 0;
    for (u32 s = 0; s < stroke_count; ++s) {
        Chain* chain = chains[s];
        if (!chain) continue;
        for (u32 j = 0; j < chain->count; ++j) {
            Particle* p = chain->particles[j];
            const fx32 dx = point->x - p->position->x, dy = point->y - p->position->y;
            const s64 e = ((static_cast<s64>(dx) * dx + 0x800) >> 12) + ((static_cast<s64>(dy) * dy + 0x800) >> 12);
            if (e <= snap) {
                still(p);
                *p->position = *point;
                ++snapped;
            } else if (e <= reach) {
                const fx32 root = static_cast<fx32>(Sqrt64(static_cast<u64>(e)));
                // The divisor is kept at 1 or more. The pull is added to the force already there
                // instead of replacing it.
                const fx32 g = FxDiv(strength, root > 0 ? root : 1);
                p->force.x += title_mul(g, dx);
                p->force.y += title_mul(g, dy);
            }
        }
    }
    return snapped;
}

void DrawingSet::Jitter(u32 how, s32 percent, s32 range_x, s32 range_y, fx32 scale) {
    for (u32 s = 0; s < stroke_count; ++s) {
        for (u32 j = 0; j < point_count(this, s); ++j) {
            // A percent of 30 lets draws 0 to 299 through, 300 in 1000; 0 skips all points and 100
            // skips none.
            if (percent * 10 - 1 < Engine::RandomBelow(1000)) continue;
            // The range is uneven by one: range_x 5 gives -5 to 4 before scaling.
            const fx32 ex = title_mul(Engine::RandomBelow(2 * range_x) - range_x, scale);
            const fx32 ey = title_mul(Engine::RandomBelow(2 * range_y) - range_y, scale);
            Spring* spring = grab_springs[s][j];
            Vec3 rest = spring->rest;
            // 0 replaces the rest, 1 adds to it so that repeated calls drift, and 2 starts from
            // the saved pose each time. Other values change nothing.
            if (how == 0) {
                rest.x = ex, rest.y = ey;
            } else if (how == 1) {
                rest.x += ex, rest.y += ey;
            } else if (how == 2) {
                rest.x = saved_grab_point.x + ex - this->rest[s][j].x;
                rest.y = saved_grab_point.y + ey - this->rest[s][j].y;
            } else {
                continue;
            }
            set_rest(spring, rest);
        }
    }
}

// Works from the saved pose, so repeated calls do not compound: 4096 restores it in x and y and
// 2048 halves the offsets.
void DrawingSet::Scale(fx32 sx, fx32 sy) {
    for (u32 s = 0; s < stroke_count; ++s) {
        for (u32 j = 0; j < point_count(this, s); ++j) {
            Spring* spring = grab_springs[s][j];
            const Vec3 d = sub(saved_grab_point, rest[s][j]);
            set_rest(spring, Vec3{title_mul(d.x, sx), title_mul(d.y, sy), spring->rest.z});
        }
    }
}

// Applies a 2 by 2 matrix, row by row, about the saved grab point. It rewrites the rest points, so
// calls do compound, and the springs follow only after RestAll or RestChains reads those points.
void DrawingSet::Transform(const fx32 m[4]) {
    const Vec3& c = saved_grab_point;
    for (u32 s = 0; s < stroke_count; ++s) {
        for (u32 j = 0; j < point_count(this, s); ++j) {
            Vec3& p = rest[s][j];
            // Both offsets are taken first, because p.x is overwritten before p.y is worked out.
            const fx32 dx = p.x - c.x, dy = p.y - c.y;
            p.x = title_mul(m[0], dx) + title_mul(m[1], dy) + c.x;
            p.y = title_mul(m[2], dx) + title_mul(m[3], dy) + c.y;
        }
    }
}

// Sets one chain's spring rests between the rest pose (blend 0) and the present shape (4096). Grab
// springs are not touched.
void DrawingSet::Relax(DrawingSet* set, u32 stroke, fx32 blend) {
    if (stroke >= set->stroke_count || !set->chains[stroke]) return;
    Chain* chain = set->chains[stroke];
    const Vec3* rest = set->rest[stroke];
    const Vec3* current = set->current[stroke];
    auto blended = [&](u32 i) {
        return Vec3{rest[i].x + title_mul(current[i].x - rest[i].x, blend),
                    rest[i].y + title_mul(current[i].y - rest[i].y, blend), rest[i].z};
    };
    const u32 springs = chain->SpringCount();
    // The modulo brings a closing spring back to point 0: in a loop of 4 points, spring 3 runs
    // from point 3 to point 0.
    for (u32 i = 0; i < springs; ++i) set_rest(chain->springs[i], sub(blended(i), blended((i + 1) % chain->count)));
}

// Source 1 uses the live particle positions, 2 the current points against the saved grab point,
// and any other value the saved pose.
void DrawingSet::RestAll(u32 source) {
    for (u32 s = 0; s < stroke_count; ++s) {
        for (u32 j = 0; j < point_count(this, s); ++j) {
            Spring* spring = grab_springs[s][j];
            if (source == 1) {
                rest_from_particles(spring);
            } else {
                const Vec3& from = source == 2 ? current[s][j] : rest[s][j];
                set_rest(spring, sub(saved_grab_point, from));
            }
        }
    }
    if (grab_mode == kAnchored) {
        // The anchor is brought to the grab point before the rest is taken, so no old distance
        // stays in the anchor spring.
        anchor_point = grab_point;
        rest_from_particles(anchor_spring);
    }
}

// From the rest points, joins need the targets set by join_ends; otherwise chains and joins take
// their rests from the live particles.
void DrawingSet::RestChains(bool from_rest_points) {
    const bool joins = stroke_count >= 2;
    for (u32 s = 0; s < stroke_count; ++s) {
        Chain* chain = chains[s];
        if (!chain) continue;
        const u32 n = chain->count;
        if (from_rest_points) {
            chain->RestFrom(rest[s]);
            // An empty chain is kept out, since n - 1 would wrap round.
            if (joins && n > 0) {
                rest_join_from_points(this, start_joins[s], rest[s][0], start_target_stroke[s],
                                      start_target_point[s]);
                rest_join_from_points(this, end_joins[s], rest[s][n - 1], end_target_stroke[s],
                                      end_target_point[s]);
            }
        } else {
            chain->Rest();
            if (joins) {
                rest_from_particles(start_joins[s]);
                rest_from_particles(end_joins[s]);
            }
        }
    }
}

// Rest points and grab point are saved as a pair, because RestAll subtracts one from the other.
void DrawingSet::SavePose() {
    for (u32 s = 0; s < stroke_count; ++s)
        for (u32 j = 0; j < point_count(this, s); ++j) rest[s][j] = current[s][j];
    saved_grab_point = grab_point;
}

// Rebuilds the positions from the flat strokes, discarding both the deformation and the saved
// pose, and lets go of any grab. Velocities and spring rests stay as they were.
void DrawingSet::Reproject() {
    for (u32 s = 0; s < stroke_count; ++s) {
        const Stroke* stroke = strokes[s];
        for (u32 j = 0; j < point_count(this, s); ++j) {
            project(this, stroke->xs[j], stroke->ys[j], &current[s][j]);
            rest[s][j] = current[s][j];
        }
    }
    grab_point = saved_grab_point;
    grabbed_stroke = grabbed_point = -1;
    grab_offset = Vec3{0, 0, 0};
}

// Advances the reveal to the given time. Returns 0 inside a stroke, 1 when the next stroke begins
// and 2 when all are shown; at most one stroke is finished per call.
u32 DrawingSet::Replay(u32 time) {
    replay_blend = 4096;
    if (replay_stroke < 0 || static_cast<u32>(replay_stroke) >= stroke_count) return 2;
    const u32 i = static_cast<u32>(replay_stroke);
    const Stroke* stroke = strokes[i];
    // An empty slot counts as finished at once, so the replay moves past it.
    const s32 count = stroke ? stroke->count : 0;
    while (replay_point < count && time >= stroke->values[replay_point]) ++replay_point;
    const s32 p = replay_point;
    if (p < count) {
        if (p > 0) {
            const s64 span = static_cast<s64>(stroke->values[p]) - stroke->values[p - 1];
            const s64 left = static_cast<s64>(stroke->values[p]) - time;
            // The share of the way from the previous point's time to the next: times 100 and 140
            // at time 110 give 4096 - 30 * 4096 / 40 = 1024, a quarter.
            replay_blend = static_cast<s16>(4096 - left * 4096 / (span != 0 ? span : 1));
        }
        return 0;
    }
    if (i + 1 >= stroke_count) {
        // An index past the last stroke makes Draw show them all in full and later calls return 2.
        replay_stroke = static_cast<s32>(stroke_count);
        return 2;
    }
    replay_stroke += 1;
    replay_point = 0;
    return 1;
}

// Strokes before the replay stroke appear whole, that one up to the replay point, and later ones
// not at all.
void DrawingSet::Draw(fx32 width, u16 colour, u32 alpha) const {
    Ribbon::SetMaterial(colour, alpha);
    for (u32 s = 0; s < stroke_count; ++s) {
        if (static_cast<s32>(s) < replay_stroke) {
            draw_points(point_count(this, s), current[s], width, 4096);
        } else if (static_cast<s32>(s) == replay_stroke) {
            const u32 n = replay_point < 0 ? 0 : static_cast<u32>(replay_point);
            draw_points(n < point_count(this, s) ? n : point_count(this, s), current[s], width, replay_blend);
        }
    }
}

// Ignores the replay position and adds the stroke still being recorded.
void DrawingSet::DrawAll(fx32 width, u16 colour, u32 alpha) const {
    Ribbon::SetMaterial(colour, alpha);
    for (u32 s = 0; s < stroke_count; ++s) draw_points(point_count(this, s), current[s], width, 4096);
    draw_points(recording->count, recording_points, width, 4096);
}

// The chosen stroke is left out of the loop and drawn last with its own material. An index at or
// past stroke_count highlights nothing.
void DrawingSet::DrawHighlighted(fx32 width, u16 colour, u32 alpha, u32 stroke, u16 colour2,
                                 u32 alpha2) const {
    Ribbon::SetMaterial(colour, alpha);
    for (u32 s = 0; s < stroke_count; ++s)
        if (s != stroke) draw_points(point_count(this, s), current[s], width, 4096);
    draw_points(recording->count, recording_points, width, 4096);
    if (stroke < stroke_count) {
        Ribbon::SetMaterial(colour2, alpha2);
        draw_points(point_count(this, stroke), current[stroke], width, 4096);
    }
}

// Gives the middle of the bounding box, not the mean: x values 0, 0, 0 and 100 give 50. The z
// comes from the projection of the screen origin.
void DrawingSet::Centre(Vec3* out) const {
    project(this, 0, 0, out);
    s32 min_x = kMaxRange, min_y = kMaxRange;
    s32 max_x = -kMaxRange - 1, max_y = -kMaxRange - 1;
    for (u32 s = 0; s < stroke_count; ++s) {
        const s32 n = static_cast<s32>(point_count(this, s));
        if (n == 0) continue;
        const Vec3* p = current[s];
        s32 lx = 0, hx = 0, ly = 0, hy = 0;
        Points::Extremes(p, n, &lx, &hx, &ly, &hy, nullptr, nullptr);
        if (p[lx].x < min_x) min_x = p[lx].x;
        if (p[hx].x > max_x) max_x = p[hx].x;
        if (p[ly].y < min_y) min_y = p[ly].y;
        if (p[hy].y > max_y) max_y = p[hy].y;
    }
    // Summed in 64 bits, as two large values could overflow 32. With no points the starting limits
    // add up to -1, which halves to 0.
    out->x = static_cast<fx32>((static_cast<s64>(min_x) + max_x) / 2);
    out->y = static_cast<fx32>((static_cast<s64>(min_y) + max_y) / 2);
}

// Adds the last value of each stroke, since Replay compares time with each stroke's values
// separately: strokes ending at 100 and 50 total 150.
u32 DrawingSet::TotalTime() const {
    u32 total = 0;
    for (u32 s = 0; s < stroke_count; ++s) {
        const Stroke* stroke = strokes[s];
        if (stroke && stroke->count > 0) total += stroke->values[stroke->count - 1];
    }
    return total;
}

// The recording counts too, before it is committed.
u32 DrawingSet::TotalPoints() const {
    u32 total = recording->count;
    for (u32 s = 0; s < stroke_count; ++s) total += point_count(this, s);
    return total;
}

void DrawingSet::FitBox() {
    const u8* v = camera->viewport;
    project(this, v[0] * 4096, v[2] * 4096, &box_min);
    project(this, v[1] * 4096, v[3] * 4096, &box_max);
    // The y values trade places so that box_min.y comes from v[3] and box_max.y from v[2];
    // clamp_axis and Drag need the lower bound in box_min.
    const fx32 y = box_min.y;
    box_min.y = box_max.y;
    box_max.y = y;
}

}  // namespace title
