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

constexpr s32 kMaxRange = 0x7FFFFFFF;

fx32 view_depth(const DrawingSet* set) { return -set->camera->distance; }

void project(const DrawingSet* set, fx32 x, fx32 y, Vec3* out) {
    TitleCamera::ScreenToWorld(set->camera, x, y, view_depth(set), out);
}

Vec3 sub(const Vec3& a, const Vec3& b) {
    return Vec3{static_cast<fx32>(static_cast<u32>(a.x) - static_cast<u32>(b.x)),
                static_cast<fx32>(static_cast<u32>(a.y) - static_cast<u32>(b.y)),
                static_cast<fx32>(static_cast<u32>(a.z) - static_cast<u32>(b.z))};
}

void set_rest(Spring* s, const Vec3& rest) {
    s->rest = rest;
    s->rest_length = Vec3::Len(&s->rest);
}

void rest_from_particles(Spring* s) {
    if (s->a && s->b && s->a->position && s->b->position) set_rest(s, sub(*s->a->position, *s->b->position));
}

void still(Particle* p) {
    if (!p) return;
    p->velocity = Vec3{0, 0, 0};
    p->force = Vec3{0, 0, 0};
}

u32 point_count(const DrawingSet* set, u32 i) { return set->strokes[i] ? set->strokes[i]->count : 0; }

Particle* particle(const DrawingSet* set, u32 stroke, u32 point) { return set->chains[stroke]->particles[point]; }

void clamp_axis(fx32& position, fx32& velocity, fx32 low, fx32 high) {
    if (position < low) {
        position = low;
        velocity = title_mul(-velocity, 1000);
    } else if (position > high) {
        position = high;
        velocity = title_mul(-velocity, 1000);
    }
}

void box_clamp(const DrawingSet* set, Particle* p) {
    if (!p->position) return;
    clamp_axis(p->position->x, p->velocity.x, set->box_min.x, set->box_max.x);
    clamp_axis(p->position->y, p->velocity.y, set->box_min.y, set->box_max.y);
}

void delete_slot(DrawingSet* set, u32 s) {
    if (P32<Spring>* springs = set->grab_springs[s]) {
        for (u32 j = 0; j < point_count(set, s); ++j) Engine::Free(springs[j]);
        Engine::Free(springs);
    }
    Chain::Delete(set->chains[s]);
    Stroke::Delete(set->strokes[s]);
    Engine::Free(set->current[s]);
    Engine::Free(set->rest[s]);
    Engine::Free(set->start_joins[s]);
    Engine::Free(set->end_joins[s]);
    set->grab_springs[s] = nullptr;
    set->chains[s] = nullptr;
    set->strokes[s] = nullptr;
    set->current[s] = nullptr;
    set->rest[s] = nullptr;
    set->start_joins[s] = nullptr;
    set->end_joins[s] = nullptr;
    set->start_target_stroke[s] = set->end_target_stroke[s] = -1;
    set->start_target_point[s] = set->end_target_point[s] = -1;
}

// Chain, points, grab springs and joins for the stroke in slot s. False (the
// slot emptied) when memory runs out.
bool build_physics(DrawingSet* set, u32 s) {
    Stroke* stroke = set->strokes[s];
    const u32 n = stroke->count;
    const DrawingParams& prm = *set->params;
    const u32 length = Stroke::TotalLength(stroke);
    const u32 gap = n > 0 ? stroke_segment_length(stroke->xs[n - 1] - stroke->xs[0], stroke->ys[n - 1] - stroke->ys[0])
                          : 0;
    const bool closed = static_cast<s64>(gap) <= title_mul(static_cast<fx32>(length), prm.loop_ratio);
    Chain* chain = Chain::New(2, n, prm.mass, closed ? Chain::kOwnsParticles | Chain::kClosed : Chain::kOwnsParticles);
    set->chains[s] = chain;
    bool ok = chain != nullptr;
    ok = ok && (set->current[s] = static_cast<Vec3*>(Engine::AllocZeroed(n ? 12 * n : 12)));
    ok = ok && (set->rest[s] = static_cast<Vec3*>(Engine::AllocZeroed(n ? 12 * n : 12)));
    ok = ok && (set->grab_springs[s] = static_cast<P32<Spring>*>(Engine::AllocZeroed(n ? 4 * n : 4)));
    for (u32 j = 0; ok && j < n; ++j) {
        Spring* spring = Spring::New();
        set->grab_springs[s][j] = spring;
        if (!(ok = spring != nullptr)) break;
        Vec3& point = set->current[s][j];
        project(set, stroke->xs[j], stroke->ys[j], &point);
        set->rest[s][j] = point;
        chain->particles[j]->position = &point;
        Spring::Link(spring, set->grab_particle, chain->particles[j]);
    }
    ok = ok && (set->start_joins[s] = Spring::New());
    ok = ok && (set->end_joins[s] = Spring::New());
    if (!ok) {
        std::fprintf(stderr, "[title] drawing set: no memory for stroke %u; dropped\n", s);
        delete_slot(set, s);
        return false;
    }
    Chain::Link(chain);
    return true;
}

// The nearest point of another stroke to (x, y) on the flat strokes; a later
// stroke at an equal distance wins.
bool nearest_other(const DrawingSet* set, u32 j, fx32 x, fx32 y, s16* stroke_out, s16* point_out) {
    s32 limit = -1;
    bool found = false;
    for (u32 k = 0; k < set->stroke_count; ++k) {
        if (k == j || !set->strokes[k]) continue;
        const Stroke* other = set->strokes[k];
        s32 distance = 0;
        const s32 index = Values::Nearest2D(other->xs, other->ys, other->count, x, y, limit, &distance);
        if (index < 0) continue;
        *stroke_out = static_cast<s16>(k);
        *point_out = static_cast<s16>(index);
        limit = distance;
        found = true;
    }
    return found;
}

void join_ends(DrawingSet* set) {
    for (u32 j = 0; j < set->stroke_count; ++j) {
        const Stroke* stroke = set->strokes[j];
        set->start_target_stroke[j] = set->end_target_stroke[j] = -1;
        set->start_target_point[j] = set->end_target_point[j] = -1;
        if (!stroke || stroke->count == 0) continue;
        const u32 last = stroke->count - 1u;
        if (nearest_other(set, j, stroke->xs[0], stroke->ys[0], &set->start_target_stroke[j],
                          &set->start_target_point[j]))
            Spring::Link(set->start_joins[j], particle(set, j, 0),
                         particle(set, set->start_target_stroke[j], set->start_target_point[j]));
        if (nearest_other(set, j, stroke->xs[last], stroke->ys[last], &set->end_target_stroke[j],
                          &set->end_target_point[j]))
            Spring::Link(set->end_joins[j], particle(set, j, last),
                         particle(set, set->end_target_stroke[j], set->end_target_point[j]));
    }
}

void rest_join_from_points(const DrawingSet* set, Spring* join, const Vec3& from, s16 stroke, s16 point) {
    if (stroke < 0 || point < 0) return;
    set_rest(join, sub(from, set->rest[stroke][point]));
}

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

DrawingSet* DrawingSet::New(u32 stroke_limit, u32 point_limit, u16 recording_capacity, TitleCamera* camera,
                            const DrawingParams* params, const DrawingConstants* constants) {
    auto* set = static_cast<DrawingSet*>(Engine::AllocZeroed(sizeof(DrawingSet)));
    if (!set) return nullptr;
    set->stroke_limit = stroke_limit;
    set->point_limit = point_limit;
    set->camera = camera;
    set->params = params;
    set->constants = constants;
    const u32 slots = stroke_limit ? stroke_limit : 1;
    bool ok = true;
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
    Reset(set);
    if (ok) {
        for (u32 s = 0; s < slots; ++s) {
            set->start_target_stroke[s] = set->end_target_stroke[s] = -1;
            set->start_target_point[s] = set->end_target_point[s] = -1;
        }
    }
    ok = ok && (set->grab_particle = Particle::New(&set->grab_point, 40960));
    ok = ok && (set->anchor_particle = Particle::New(&set->anchor_point, 4096));
    ok = ok && (set->anchor_spring = Spring::New());
    if (ok) Spring::Link(set->anchor_spring, set->anchor_particle, set->grab_particle);
    ok = ok && (set->recording = Stroke::New(Stroke::kFlat, recording_capacity, true));
    ok = ok && (set->recording_points =
                    static_cast<Vec3*>(Engine::AllocZeroed(recording_capacity ? 12u * recording_capacity : 12u)));
    if (!ok) {
        Delete(set);
        return nullptr;
    }
    Clear(set, false);
    return set;
}

void DrawingSet::Reset(DrawingSet* set) {
    set->spare0 = 0;
    set->grab_point = set->saved_grab_point = set->anchor_point = Vec3{0, 0, 0};
    set->shake = set->grab_offset = Vec3{0, 0, 0};
    set->box_min = set->box_max = Vec3{0, 0, 0};
    set->replay_stroke = set->replay_point = 0;
    set->replay_blend = 0;
    set->grab_mode = kOffset;
    set->grabbed_stroke = set->grabbed_point = -1;
}

void DrawingSet::Clear(DrawingSet* set, bool delete_strokes) {
    if (delete_strokes)
        for (u32 s = 0; s < set->stroke_limit; ++s) delete_slot(set, s);
    if (set->recording) Stroke::Clear(set->recording);
    set->stroke_count = 0;
    set->points_in_use = 0;
}

void DrawingSet::Delete(DrawingSet* set) {
    if (!set) return;
    if (set->strokes && set->chains && set->current && set->rest && set->grab_springs && set->start_joins &&
        set->end_joins && set->start_target_stroke && set->end_target_stroke && set->start_target_point &&
        set->end_target_point)
        Clear(set, true);
    free_arrays(set);
    Engine::Free(set->grab_particle);
    Engine::Free(set->anchor_particle);
    Engine::Free(set->anchor_spring);
    Stroke::Delete(set->recording);
    Engine::Free(set->recording_points);
    Engine::Free(set);
}

u32 DrawingSet::Record(DrawingSet* set, s32 x, s32 y, u32 value) {
    if (set->points_in_use >= set->point_limit) return 2;
    Stroke* r = set->recording;
    const u32 n = r->count;
    const DrawingParams& prm = *set->params;
    if (!Stroke::Append(r, x * 4096, y * 4096, prm.min_step, prm.max_step, prm.merge_angle)) return 0;
    // After a merge the stroke ends at n; index n (inside the capacity, since
    // the append took a point there) still holds the point just given, and the
    // merged point carries the value an earlier append left at n.
    r->values[n] = value;
    set->points_in_use += 1;
    project(set, r->xs[n], r->ys[n], &set->recording_points[n]);
    return 1;
}

u32 DrawingSet::Commit(DrawingSet* set) {
    Stroke* r = set->recording;
    if (r->count == 0 || set->stroke_count >= set->stroke_limit) return 0;
    const u32 s = set->stroke_count;
    delete_slot(set, s);
    Stroke* stroke = Stroke::CopyRange(r, 0, r->count - 1u);
    if (!stroke) {
        std::fprintf(stderr, "[title] drawing set: no memory for stroke %u; dropped\n", s);
        return 0;
    }
    set->strokes[s] = stroke;
    if (set->params->simplify_angle >= 0) {
        Stroke::Simplify(stroke, set->params->simplify_angle);
        Stroke::MeasureAll(stroke);
        Stroke::Bounds(stroke);
    }
    if (!build_physics(set, s)) return 0;
    set->stroke_count += 1;
    Stroke::Clear(r);
    return set->stroke_count == set->stroke_limit ? 2 : 1;
}

bool DrawingSet::Load(DrawingSet* set, u32 count, const u16* lengths, const void* xs, const void* ys,
                      const u32* values, u32 format) {
    Engine::RunHeapCheck();
    Clear(set, true);
    u64 points = 0;
    for (u32 i = 0; i < count && points <= set->point_limit; ++i) points += lengths[i];
    if (count > set->stroke_limit || points > set->point_limit) {
        std::fprintf(stderr,
                     "[title] drawing set: a drawing of %u strokes and %llu points is past the set's %u strokes "
                     "and %u points; refused\n",
                     count, static_cast<unsigned long long>(points), set->stroke_limit, set->point_limit);
        Engine::RunHeapCheck();
        return false;
    }
    u32 at = 0;
    for (u32 i = 0; i < count; ++i) {
        const u16 n = lengths[i];
        const u32* v = values ? values + at : nullptr;
        Stroke* stroke = format == 1 ? Stroke::FromBytes(n, static_cast<const u8*>(xs) + at,
                                                         static_cast<const u8*>(ys) + at, v)
                                     : Stroke::FromInts(n, static_cast<const fx32*>(xs) + at,
                                                        static_cast<const fx32*>(ys) + at, v);
        at += n;
        set->strokes[i] = stroke;
        if (stroke) build_physics(set, i);
    }
    set->stroke_count = count;
    set->points_in_use = 0;
    for (u32 i = 0; i < count; ++i) set->points_in_use += point_count(set, i);
    Engine::RunHeapCheck();
    return true;
}

void DrawingSet::Settle(DrawingSet* set) {
    SavePose(set);
    join_ends(set);
    RestAll(set, 0);
    RestChains(set, true);
    for (u32 s = 0; s < set->stroke_count; ++s) {
        if (!set->chains[s]) continue;
        for (u32 j = 0; j < set->chains[s]->count; ++j) still(particle(set, s, j));
    }
    still(set->grab_particle);
    still(set->anchor_particle);
    set->shake = Vec3{0, 0, 0};
}

void DrawingSet::Step(DrawingSet* set, u32 shift) {
    const DrawingConstants& k = *set->constants;
    const Vec3 kept = set->grab_point;
    Vec3::Add(&set->grab_point, &set->grab_point, &set->shake);
    const u32 repeats = 1u << (shift & 31);
    for (u32 r = 0; r < repeats; ++r) {
        for (u32 j = 0; j < set->stroke_count; ++j) {
            Chain* chain = set->chains[j];
            if (!chain) continue;
            Chain::ApplyForces(chain, k.chain_k, k.chain_c);
            if (j > 0) {
                Spring::ApplyPlanar(set->start_joins[j], k.join_k, k.join_c);
                Spring::ApplyPlanar(set->end_joins[j], k.join_k, k.join_c);
            }
            for (u32 i = 0; i < chain->count; ++i) {
                Particle* p = chain->particles[i];
                Spring::ApplyPlanar(set->grab_springs[j][i], k.grab_k, k.grab_c);
                Particle::StepXY(p, set->params->damping, shift);
                box_clamp(set, p);
            }
        }
        if (set->grab_mode == kAnchored) {
            set->grab_particle->force = Vec3{0, 0, 0};
            Spring::ApplyPlanar(set->anchor_spring, 3000, 2000);
            Particle::Step(set->grab_particle, 0, shift);
        }
    }
    set->grab_point = kept;
}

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
        RestAll(set, 1);
        break;
    case kOffset: set->grab_offset = sub(set->grab_point, at); break;
    case kAnchored:
        set->grab_point.z = set->anchor_point.z;
        set->anchor_point = at;
        rest_from_particles(set->anchor_spring);
        break;
    default: break;
    }
}

void DrawingSet::Drag(DrawingSet* set, const Vec3* point) {
    if (set->grabbed_stroke < 0 || set->grabbed_point < 0) return;
    Particle* p = particle(set, static_cast<u32>(set->grabbed_stroke), static_cast<u32>(set->grabbed_point));
    p->position->x = point->x;
    p->position->y = point->y;
    still(p);
    switch (set->grab_mode) {
    case kFollow: set->grab_point = *point; break;
    case kOffset: {
        Vec3 g;
        Vec3::AddOut(point, &set->grab_offset, &g);
        g.x = g.x < set->box_min.x ? set->box_min.x : g.x > set->box_max.x ? set->box_max.x : g.x;
        g.y = g.y < set->box_min.y ? set->box_min.y : g.y > set->box_max.y ? set->box_max.y : g.y;
        set->grab_point = g;
        break;
    }
    case kAnchored: set->anchor_point = *point; break;
    default: break;
    }
}

u32 DrawingSet::Attract(DrawingSet* set, const Vec3* point, fx32 strength, fx32 snap_radius, fx32 reach_radius,
                        fx32 blend) {
    set->grab_point.x += title_mul(point->x - set->grab_point.x, blend);
    set->grab_point.y += title_mul(point->y - set->grab_point.y, blend);
    set->grab_point.z = point->z;
    const s64 snap = (static_cast<s64>(snap_radius) * snap_radius + 0x800) >> 12;
    const s64 reach = (static_cast<s64>(reach_radius) * reach_radius + 0x800) >> 12;
    u32 snapped = 0;
    for (u32 s = 0; s < set->stroke_count; ++s) {
        Chain* chain = set->chains[s];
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
                const fx32 g = FxDiv(strength, root > 0 ? root : 1);
                p->force.x += title_mul(g, dx);
                p->force.y += title_mul(g, dy);
            }
        }
    }
    return snapped;
}

void DrawingSet::Jitter(DrawingSet* set, u32 how, s32 percent, s32 range_x, s32 range_y, fx32 scale) {
    for (u32 s = 0; s < set->stroke_count; ++s) {
        for (u32 j = 0; j < point_count(set, s); ++j) {
            if (percent * 10 - 1 < Engine::RandomBelow(1000)) continue;
            const fx32 ex = title_mul(Engine::RandomBelow(2 * range_x) - range_x, scale);
            const fx32 ey = title_mul(Engine::RandomBelow(2 * range_y) - range_y, scale);
            Spring* spring = set->grab_springs[s][j];
            Vec3 rest = spring->rest;
            if (how == 0) {
                rest.x = ex, rest.y = ey;
            } else if (how == 1) {
                rest.x += ex, rest.y += ey;
            } else if (how == 2) {
                rest.x = set->saved_grab_point.x + ex - set->rest[s][j].x;
                rest.y = set->saved_grab_point.y + ey - set->rest[s][j].y;
            } else {
                continue;
            }
            set_rest(spring, rest);
        }
    }
}

void DrawingSet::Scale(DrawingSet* set, fx32 sx, fx32 sy) {
    for (u32 s = 0; s < set->stroke_count; ++s) {
        for (u32 j = 0; j < point_count(set, s); ++j) {
            Spring* spring = set->grab_springs[s][j];
            const Vec3 d = sub(set->saved_grab_point, set->rest[s][j]);
            set_rest(spring, Vec3{title_mul(d.x, sx), title_mul(d.y, sy), spring->rest.z});
        }
    }
}

void DrawingSet::Transform(DrawingSet* set, const fx32 m[4]) {
    const Vec3& c = set->saved_grab_point;
    for (u32 s = 0; s < set->stroke_count; ++s) {
        for (u32 j = 0; j < point_count(set, s); ++j) {
            Vec3& p = set->rest[s][j];
            const fx32 dx = p.x - c.x, dy = p.y - c.y;
            p.x = title_mul(m[0], dx) + title_mul(m[1], dy) + c.x;
            p.y = title_mul(m[2], dx) + title_mul(m[3], dy) + c.y;
        }
    }
}

void DrawingSet::Relax(DrawingSet* set, u32 stroke, fx32 blend) {
    if (stroke >= set->stroke_count || !set->chains[stroke]) return;
    Chain* chain = set->chains[stroke];
    const Vec3* rest = set->rest[stroke];
    const Vec3* current = set->current[stroke];
    auto blended = [&](u32 i) {
        return Vec3{rest[i].x + title_mul(current[i].x - rest[i].x, blend),
                    rest[i].y + title_mul(current[i].y - rest[i].y, blend), rest[i].z};
    };
    const u32 springs = Chain::SpringCount(chain);
    for (u32 i = 0; i < springs; ++i) set_rest(chain->springs[i], sub(blended(i), blended((i + 1) % chain->count)));
}

void DrawingSet::RestAll(DrawingSet* set, u32 source) {
    for (u32 s = 0; s < set->stroke_count; ++s) {
        for (u32 j = 0; j < point_count(set, s); ++j) {
            Spring* spring = set->grab_springs[s][j];
            if (source == 1) {
                rest_from_particles(spring);
            } else {
                const Vec3& from = source == 2 ? set->current[s][j] : set->rest[s][j];
                set_rest(spring, sub(set->saved_grab_point, from));
            }
        }
    }
    if (set->grab_mode == kAnchored) {
        set->anchor_point = set->grab_point;
        rest_from_particles(set->anchor_spring);
    }
}

void DrawingSet::RestChains(DrawingSet* set, bool from_rest_points) {
    const bool joins = set->stroke_count >= 2;
    for (u32 s = 0; s < set->stroke_count; ++s) {
        Chain* chain = set->chains[s];
        if (!chain) continue;
        const u32 n = chain->count;
        if (from_rest_points) {
            Chain::RestFrom(chain, set->rest[s]);
            if (joins && n > 0) {
                rest_join_from_points(set, set->start_joins[s], set->rest[s][0], set->start_target_stroke[s],
                                      set->start_target_point[s]);
                rest_join_from_points(set, set->end_joins[s], set->rest[s][n - 1], set->end_target_stroke[s],
                                      set->end_target_point[s]);
            }
        } else {
            Chain::Rest(chain);
            if (joins) {
                rest_from_particles(set->start_joins[s]);
                rest_from_particles(set->end_joins[s]);
            }
        }
    }
}

void DrawingSet::SavePose(DrawingSet* set) {
    for (u32 s = 0; s < set->stroke_count; ++s)
        for (u32 j = 0; j < point_count(set, s); ++j) set->rest[s][j] = set->current[s][j];
    set->saved_grab_point = set->grab_point;
}

void DrawingSet::Reproject(DrawingSet* set) {
    for (u32 s = 0; s < set->stroke_count; ++s) {
        const Stroke* stroke = set->strokes[s];
        for (u32 j = 0; j < point_count(set, s); ++j) {
            project(set, stroke->xs[j], stroke->ys[j], &set->current[s][j]);
            set->rest[s][j] = set->current[s][j];
        }
    }
    set->grab_point = set->saved_grab_point;
    set->grabbed_stroke = set->grabbed_point = -1;
    set->grab_offset = Vec3{0, 0, 0};
}

u32 DrawingSet::Replay(DrawingSet* set, u32 time) {
    set->replay_blend = 4096;
    if (set->replay_stroke < 0 || static_cast<u32>(set->replay_stroke) >= set->stroke_count) return 2;
    const u32 i = static_cast<u32>(set->replay_stroke);
    const Stroke* stroke = set->strokes[i];
    const s32 count = stroke ? stroke->count : 0;
    while (set->replay_point < count && time >= stroke->values[set->replay_point]) ++set->replay_point;
    const s32 p = set->replay_point;
    if (p < count) {
        if (p > 0) {
            const s64 span = static_cast<s64>(stroke->values[p]) - stroke->values[p - 1];
            const s64 left = static_cast<s64>(stroke->values[p]) - time;
            set->replay_blend = static_cast<s16>(4096 - left * 4096 / (span != 0 ? span : 1));
        }
        return 0;
    }
    if (i + 1 >= set->stroke_count) {
        set->replay_stroke = static_cast<s32>(set->stroke_count);
        return 2;
    }
    set->replay_stroke += 1;
    set->replay_point = 0;
    return 1;
}

void DrawingSet::Draw(const DrawingSet* set, fx32 width, u16 colour, u32 alpha) {
    Ribbon::SetMaterial(colour, alpha);
    for (u32 s = 0; s < set->stroke_count; ++s) {
        if (static_cast<s32>(s) < set->replay_stroke) {
            draw_points(point_count(set, s), set->current[s], width, 4096);
        } else if (static_cast<s32>(s) == set->replay_stroke) {
            const u32 n = set->replay_point < 0 ? 0 : static_cast<u32>(set->replay_point);
            draw_points(n < point_count(set, s) ? n : point_count(set, s), set->current[s], width, set->replay_blend);
        }
    }
}

void DrawingSet::DrawAll(const DrawingSet* set, fx32 width, u16 colour, u32 alpha) {
    Ribbon::SetMaterial(colour, alpha);
    for (u32 s = 0; s < set->stroke_count; ++s) draw_points(point_count(set, s), set->current[s], width, 4096);
    draw_points(set->recording->count, set->recording_points, width, 4096);
}

void DrawingSet::DrawHighlighted(const DrawingSet* set, fx32 width, u16 colour, u32 alpha, u32 stroke, u16 colour2,
                                 u32 alpha2) {
    Ribbon::SetMaterial(colour, alpha);
    for (u32 s = 0; s < set->stroke_count; ++s)
        if (s != stroke) draw_points(point_count(set, s), set->current[s], width, 4096);
    draw_points(set->recording->count, set->recording_points, width, 4096);
    if (stroke < set->stroke_count) {
        Ribbon::SetMaterial(colour2, alpha2);
        draw_points(point_count(set, stroke), set->current[stroke], width, 4096);
    }
}

void DrawingSet::Centre(const DrawingSet* set, Vec3* out) {
    project(set, 0, 0, out);
    s32 min_x = kMaxRange, min_y = kMaxRange;
    s32 max_x = -kMaxRange - 1, max_y = -kMaxRange - 1;
    for (u32 s = 0; s < set->stroke_count; ++s) {
        const s32 n = static_cast<s32>(point_count(set, s));
        if (n == 0) continue;
        const Vec3* p = set->current[s];
        s32 lx = 0, hx = 0, ly = 0, hy = 0;
        Points::Extremes(p, n, &lx, &hx, &ly, &hy, nullptr, nullptr);
        if (p[lx].x < min_x) min_x = p[lx].x;
        if (p[hx].x > max_x) max_x = p[hx].x;
        if (p[ly].y < min_y) min_y = p[ly].y;
        if (p[hy].y > max_y) max_y = p[hy].y;
    }
    out->x = static_cast<fx32>((static_cast<s64>(min_x) + max_x) / 2);
    out->y = static_cast<fx32>((static_cast<s64>(min_y) + max_y) / 2);
}

u32 DrawingSet::TotalTime(const DrawingSet* set) {
    u32 total = 0;
    for (u32 s = 0; s < set->stroke_count; ++s) {
        const Stroke* stroke = set->strokes[s];
        if (stroke && stroke->count > 0) total += stroke->values[stroke->count - 1];
    }
    return total;
}

u32 DrawingSet::TotalPoints(const DrawingSet* set) {
    u32 total = set->recording->count;
    for (u32 s = 0; s < set->stroke_count; ++s) total += point_count(set, s);
    return total;
}

void DrawingSet::FitBox(DrawingSet* set) {
    const u8* v = set->camera->viewport;
    project(set, v[0] * 4096, v[2] * 4096, &set->box_min);
    project(set, v[1] * 4096, v[3] * 4096, &set->box_max);
    const fx32 y = set->box_min.y;
    set->box_min.y = set->box_max.y;
    set->box_max.y = y;
}

}  // namespace title
