// The rubber sheet's lattice and normals, its wave generator and its riders.
#include "src/title/sheet.h"

#include "src/title/camera.h"
#include "src/title/stroke.h"

namespace title {

namespace {

// Keeps the low 32 bits, so a long-running phase product wraps instead of overflowing.
u32 wrap(s64 v) { return static_cast<u32>(v); }
// Adds half a unit and drops 12 fraction bits: 6144 (1.5) gives 2 and -6144 gives -1. The products
// arrive as u32 so that they wrap, and are read as signed only here.
s16 round_normal(u32 v) { return static_cast<s16>(static_cast<s32>(v + 2048) >> 12); }

// Vertices are stored row by row. The arguments are row then column, while Grid::At takes the
// column first.
const Vec3& vertex(const Sheet* sheet, u32 row, u32 column) {
    return sheet->vertices[row * sheet->Columns() + column];
}

// The two triangle normals of cell (i, j), before normalization.
void cell_normals(const Sheet* sheet, u32 i, u32 j, Vec3s* first, Vec3s* second) {
    // H is the half column by which odd rows are shifted. P and P1 are the depths of the cell's
    // upper two corners, Q and Q1 of the lower two. Only depths are read, since the spacings fix x
    // and y; on a flat sheet the x and y terms vanish.
    const u32 A = sheet->column_spacing, H = A / 2, B = sheet->row_spacing;
    const u32 P = static_cast<u32>(vertex(sheet, i, j).z), P1 = static_cast<u32>(vertex(sheet, i, j + 1).z);
    const u32 Q = static_cast<u32>(vertex(sheet, i + 1, j).z), Q1 = static_cast<u32>(vertex(sheet, i + 1, j + 1).z);
    // The cut alternates with the row: even cells split from P1 to Q, odd ones from P to Q1. The
    // diagonal springs in New and the triangle choice in Normals follow the same split, so all
    // three have to change together.
    if (i % 2 == 0) {
        *first = Vec3s{round_normal(B * (P - P1)), round_normal(A * (Q - P1) - H * (P - P1)), round_normal(A * B + H)};
        *second = Vec3s{round_normal(B * (Q - Q1)), round_normal(H * (Q1 - Q) - A * (P1 - Q)), round_normal(A * B - H)};
    } else {
        *first = Vec3s{round_normal(B * (Q - Q1)), round_normal(H * (Q1 - Q) - A * (P - Q)), round_normal(A * B - H)};
        *second = Vec3s{round_normal(B * (P - P1)), round_normal(A * (Q1 - P1) - H * (P - P1)), round_normal(A * B + H)};
    }
}

void add(Vec3s& sum, const Vec3s& v) {
    sum.x = static_cast<s16>(sum.x + v.x);
    sum.y = static_cast<s16>(sum.y + v.y);
    sum.z = static_cast<s16>(sum.z + v.z);
}

// Odds of chance per mille, drawn from `scale` (10000 for the push, 1000 for
// the pause).
bool chance_10000(s32 per_mille) { return Engine::RandomBelow(10000) <= per_mille * 10 - 1; }
// A chance of 250 gives the bound 249, which 250 of the 1000 draws from 0 meet; a chance of 0
// gives -1, which none meets.
bool chance_1000(s32 per_mille) { return Engine::RandomBelow(1000) <= per_mille - 1; }

// Direction 0 pushes along a column, direction 1 along a row. A current state of -1 is a pause and
// one from 0 up is the line being pushed. The pushed line is kept while the push chance holds;
// when it fails, or a pause has lasted its delay, a new state is requested.
void wave_rule(Waves* w, Sheet* sheet, u32 d) {
    StateCursor* cursor = w->cursors[d];
    const WaveParams& prm = *w->params;
    // The count feeds both the wave's phase and the pause's delay, so a random start keeps the two
    // directions from running alike.
    if (cursor->frames == 0) cursor->frames = static_cast<u32>(Engine::RandomBelow(60));
    const u32 f = cursor->frames;
    const s32 lines = static_cast<s32>(d == 0 ? sheet->Columns() : sheet->Rows());
    const s32 other = static_cast<s32>(d == 0 ? sheet->Rows() : sheet->Columns());
    const s32 current = cursor->current;
    if (current == -1 && static_cast<s32>(f) < prm.delay) return;
    if (current >= 0 && current < lines && chance_10000(prm.push_chance)) {
        // Spreads the phase over the points of the line: a spread of 4000 over 8 points gives
        // steps of 500, the last point being 3500 ahead of the first.
        const s32 step = other > 0 ? prm.phase_spread / other : 0;
        for (s32 k = 0; k < other; ++k) {
            // The cut to 16 bits is harmless, as a 16-bit angle wraps at a full turn.
            const u16 angle = static_cast<u16>(wrap(static_cast<s64>(f) * prm.phase_speed + static_cast<s64>(k) * step));
            Particle* p = d == 0 ? sheet->grid->At(static_cast<u32>(current), static_cast<u32>(k))
                                 : sheet->grid->At(static_cast<u32>(k), static_cast<u32>(current));
            // Added rather than set, so where a pushed column and row cross, both waves count.
            if (p) p->force.z += title_mul(sin_of(angle), prm.amplitude);
        }
        return;
    }
    cursor->requested = chance_1000(prm.pause_chance) ? static_cast<s16>(-1)
                                                       : static_cast<s16>(Engine::RandomBelow(lines));
}

// The tilt of one anchor pair: full at `max` or more, eased below it.
u16 tilt(s16 angle, u16 max) {
    // A zero limit must leave here, before the division by it.
    if (angle == 0 || max == 0) return 0;
    const s32 magnitude = angle < 0 ? -angle : angle;
    s32 u = magnitude * 4096 / max;
    if (u > 4096) u = 4096;
    // Eases out: steep near zero, flat at the limit. With angle 500 and limit 1000, u is 2048,
    // eased is 3072 and the tilt 750, where a straight line would give 500.
    const s32 eased = u * (8192 - u) / 4096;
    const s32 t = eased * max / 4096;
    // A negative tilt comes back as its 16-bit wrap, so -750 is returned as 64786.
    return static_cast<u16>(angle < 0 ? -t : t);
}

}  // namespace

// ---- Sheet ----

Sheet* Sheet::New(u32 columns, u32 rows, fx32 width, const SheetParams* params) {
    // A single column would divide by zero below, and a single row has no cells.
    if (columns < 2 || rows < 2) return nullptr;
    auto* sheet = static_cast<Sheet*>(Engine::AllocZeroed(sizeof(Sheet)));
    if (!sheet) return nullptr;
    const s32 b = width / static_cast<s32>(columns - 1);
    // 5793 is the square root of 2 in 20.12, so rows lie about 0.707 of a column apart. A width of
    // 40960 with 11 columns gives b = 4096 and h = 2896.
    const s32 h = (title_mul(width, 5793) / 2) / static_cast<s32>(columns - 1);
    sheet->column_spacing = static_cast<u16>(b);
    sheet->row_spacing = static_cast<u16>(h);
    sheet->params = *params;
    const u32 n = columns * rows, cells = (columns - 1) * (rows - 1);
    // Each step runs only if the ones before it succeeded. The record starts zeroed, so Delete
    // finds null for whatever was not reached. The sizes are written out: 12 bytes for a Vec3, 6
    // for a Vec3s, 4 for a P32, with two triangle normals per cell.
    bool ok = (sheet->vertices = static_cast<Vec3*>(Engine::AllocZeroed(12 * n))) != nullptr;
    ok = ok && (sheet->grid = Grid::New(3, columns, rows, params->mass));
    ok = ok && (sheet->diagonals = static_cast<P32<Spring>*>(Engine::AllocZeroed(4 * cells)));
    ok = ok && (sheet->triangle_normals = static_cast<Vec3s*>(Engine::AllocZeroed(6 * 2 * cells)));
    ok = ok && (sheet->vertex_normals = static_cast<Vec3s*>(Engine::AllocZeroed(6 * n)));
    ok = ok && (sheet->column_words[0] = static_cast<s32*>(Engine::AllocZeroed(4 * columns)));
    ok = ok && (sheet->column_words[1] = static_cast<s32*>(Engine::AllocZeroed(4 * columns)));
    for (u32 k = 0; ok && k < cells; ++k) ok = (sheet->diagonals[k] = Spring::New()) != nullptr;
    if (!ok) {
        Delete(sheet);
        return nullptr;
    }
    const s32 r1 = static_cast<s32>(rows - 1), c1 = static_cast<s32>(columns - 1);
    for (u32 i = 0; i < rows; ++i) {
        // Centres the rows about y = 0 with row 0 on top: three rows at h = 100 lie at 100, 0 and
        // -100.
        const s32 y = h * r1 - h * r1 / 2 - static_cast<s32>(i) * h;
        // Even rows are centred and odd rows sit half a column to the right: five columns at b =
        // 100 start at -200 and at -150.
        const s32 x0 = -(c1 * b) / 2 + (i % 2 ? b / 2 : 0);
        for (u32 j = 0; j < columns; ++j) {
            Vec3& v = sheet->vertices[i * columns + j];
            v = Vec3{x0 + static_cast<s32>(j) * b, y, params->rest_depth};
            Particle* p = sheet->grid->At(j, i);
            // The particle works on the vertex itself, so moving it moves the lattice. The vertex
            // array must therefore stay put while the grid lives.
            p->position = &v;
            // Flag 1 marks the rim, which Push refuses to press.
            if (i == 0 || i == rows - 1 || j == 0 || j == columns - 1) p->flags |= 1;
        }
    }
    // Linking waits until every particle has its position, with the whole lattice flat at rest
    // depth.
    sheet->grid->Link();
    for (u32 i = 0; i + 1 < rows; ++i) {
        for (u32 j = 0; j + 1 < columns; ++j) {
            Spring* s = sheet->diagonals[i * (columns - 1) + j];
            // The row shift leaves one diagonal's ends half a column apart and the other's one and
            // a half; the spring takes the short one.
            if (i % 2)
                s->Link(sheet->grid->At(j, i), sheet->grid->At(j + 1, i + 1));
            else
                s->Link(sheet->grid->At(j + 1, i), sheet->grid->At(j, i + 1));
        }
    }
    sheet->Normals();
    return sheet;
}

void Sheet::Delete(Sheet* sheet) {
    if (!sheet) return;
    if (sheet->diagonals && sheet->grid) {
        // The count comes from the grid, so the springs are freed before the grid goes.
        const u32 cells = (sheet->grid->columns - 1) * (sheet->grid->rows - 1);
        for (u32 k = 0; k < cells; ++k) Engine::Free(sheet->diagonals[k]);
    }
    Engine::Free(sheet->diagonals);
    Grid::Delete(sheet->grid);
    Engine::Free(sheet->vertices);
    Engine::Free(sheet->triangle_normals);
    Engine::Free(sheet->vertex_normals);
    Engine::Free(sheet->column_words[0]);
    Engine::Free(sheet->column_words[1]);
    Engine::Free(sheet);
}

// Each vertex normal is the sum of the triangles that touch it. The sums need the raw triangle
// normals, so both arrays are normalized only at the end.
void Sheet::Normals() {
    const u32 columns = Columns(), rows = Rows(), cc = columns - 1;
    Vec3s* tri = triangle_normals;
    for (u32 i = 0; i + 1 < rows; ++i)
        for (u32 j = 0; j < cc; ++j) cell_normals(this, i, j, &tri[2 * (i * cc + j)], &tri[2 * (i * cc + j) + 1]);
    auto cell = [&](s32 i, s32 j, u32 which, Vec3s& sum) {
        // Cells beyond the lattice add nothing, so rim vertices sum fewer triangles.
        if (i < 0 || j < 0 || i + 1 >= static_cast<s32>(rows) || j >= static_cast<s32>(cc)) return;
        add(sum, tri[2 * (static_cast<u32>(i) * cc + static_cast<u32>(j)) + which]);
    };
    for (u32 i = 0; i < rows; ++i) {
        for (u32 j = 0; j < columns; ++j) {
            Vec3s sum{0, 0, 0};
            const s32 si = static_cast<s32>(i), sj = static_cast<s32>(j);
            // An inner vertex touches six triangles in either case. On an even row, both come from
            // the two cells to its left and one from each to its right; on an odd row it is the
            // other way round.
            if (i % 2 == 0) {
                cell(si - 1, sj - 1, 0, sum), cell(si - 1, sj - 1, 1, sum);
                cell(si, sj - 1, 0, sum), cell(si, sj - 1, 1, sum);
                cell(si - 1, sj, 0, sum), cell(si, sj, 0, sum);
            } else {
                cell(si - 1, sj - 1, 1, sum), cell(si, sj - 1, 1, sum);
                cell(si - 1, sj, 0, sum), cell(si - 1, sj, 1, sum);
                cell(si, sj, 0, sum), cell(si, sj, 1, sum);
            }
            vertex_normals[i * columns + j] = sum;
        }
    }
    Vec3s::NormalizeArray(tri, static_cast<s32>(2 * cc * (rows - 1)), false);
    Vec3s::NormalizeArray(vertex_normals, static_cast<s32>(columns * rows), true);
}

// Grid and diagonal forces are both gathered before anything moves, so every spring sees the same
// positions. The normals are not refreshed here; Normals has to run afterwards for them to follow.
void Sheet::Step(u32 shift) {
    grid->ApplyForces(params.k, params.c);
    const u32 cells = (Columns() - 1) * (Rows() - 1);
    for (u32 k = 0; k < cells; ++k) diagonals[k]->ApplyDepth(params.k, params.c);
    grid->StepZ(0, shift);
}

void Sheet::Push(u32 column, u32 row, fx32 strength) {
    Particle* p = grid->At(column, row);
    if (!p || (p->flags & 1)) return;
    const fx32 s = strength < 0 ? 0 : strength > 4096 ? 4096 : strength;
    const SheetParams& prm = params;
    // Strength 0 still gives the weakest push. Between 100 and 500, a strength of 2048 adds 300.
    p->force.z += prm.weakest_push + title_mul_trunc(prm.strongest_push - prm.weakest_push, s);
}

// The pixel becomes 20.12 and is carried to the plane at the camera's distance. The result indexes
// the vertices row by row, so the column is the remainder by Columns() and the row the quotient.
s32 Sheet::Nearest(const TitleCamera* camera, s32 x, s32 y, s32 limit) const {
    Vec3 point;
    camera->ScreenToWorld(x * 4096, y * 4096, -camera->distance, &point);
    return Points::Nearest(vertices, static_cast<s32>(Columns() * Rows()), &point, limit, nullptr);
}

// ---- Waves ----

Waves* Waves::New(const WaveParams* params) {
    auto* w = static_cast<Waves*>(Engine::AllocZeroed(sizeof(Waves)));
    if (!w) return nullptr;
    // Borrowed, not copied: the parameters must outlive the waves.
    w->params = params;
    for (auto& c : w->cursors) {
        // -2 is neither a pause nor a line, so from that state wave_rule goes straight to choosing
        // one.
        if (!(c = StateCursor::New(-2))) {
            Delete(w);
            return nullptr;
        }
    }
    return w;
}

void Waves::Step(Sheet* sheet) {
    // The cursors stand still too, so a wave picks up where it stopped.
    if (pause > 0) {
        --pause;
        return;
    }
    for (auto& c : cursors) c->Step();
    wave_rule(this, sheet, 0);
    wave_rule(this, sheet, 1);
    frames += 1;
}

void Waves::Delete(Waves* w) {
    if (!w) return;
    for (auto& c : w->cursors) Engine::Free(c);
    Engine::Free(w);
}

// ---- Riders ----

Rider* Rider::New(const RiderParams* params) {
    auto* r = static_cast<Rider*>(Engine::AllocZeroed(sizeof(Rider)));
    if (!r) return nullptr;
    r->params = params;
    // No vertex yet: until Attach finds one, Step leaves the chain's head alone.
    r->centre_vertex = -1;
    const u32 n = params->chain_length;
    // An empty chain still gets room for one point, so null always means a failed allocation.
    bool ok = (r->chain_points = static_cast<Vec3*>(Engine::AllocZeroed(n ? 12 * n : 12))) != nullptr;
    ok = ok && (r->chain = Chain::New(2, n, params->chain_mass, Chain::kOwnsParticles));
    if (ok) {
        for (u32 i = 0; i < n; ++i) {
            // The points start in a line along z, 1.0 apart.
            r->chain_points[i] = Vec3{0, 0, static_cast<fx32>(i * 4096)};
            r->chain->particles[i]->position = &r->chain_points[i];
        }
        r->chain->Link();
        // The head carries the same flag as the sheet's rim, and Step writes its x and y directly.
        if (n > 0) r->chain->particles[0]->flags |= 1;
    }
    // Keeps the two anchor pairs apart until Place sets them, so Pose has a direction to measure.
    r->anchors[kRight] = Vec3{4096, 0, 0};
    r->anchors[kUpper] = Vec3{0, 4096, 0};
    for (u32 k = 0; ok && k < 4; ++k) {
        ok = (r->anchor_particles[k] = Particle::New(&r->anchors[k], params->anchor_mass)) != nullptr;
        ok = ok && (r->springs[k] = Spring::New());
    }
    if (!ok) {
        Delete(r);
        return nullptr;
    }
    return r;
}

// Sets the anchors as a cross about the centre: a width of 8192 puts left and right 4096 to either
// side. Call it before Attach, which picks its vertices from these positions.
void Rider::Place(const Vec3* centre, fx32 width, fx32 height) {
    this->centre = *centre;
    for (Vec3& a : anchors) a = *centre;
    anchors[kLeft].x -= width / 2;
    anchors[kRight].x += width / 2;
    anchors[kLower].y -= height / 2;
    anchors[kUpper].y += height / 2;
}

void Rider::Attach(Sheet* sheet) {
    this->sheet = sheet;
    const s32 n = static_cast<s32>(sheet->Columns() * sheet->Rows());
    centre_vertex = Points::Nearest(sheet->vertices, n, &centre, -1, nullptr);
    for (u32 k = 0; k < 4; ++k) {
        const s32 v = Points::Nearest(sheet->vertices, n, &anchors[k], -1, nullptr);
        if (v < 0) continue;
        const u32 columns = sheet->Columns();
        Vec3& at = sheet->vertices[v];
        const fx32 z = at.z;
        // The vertex is put at rest depth for the linking, so a wave passing at that moment does
        // not enter the spring; its real depth returns right after.
        at.z = sheet->params.rest_depth;
        springs[k]->Link(anchor_particles[k],
                     sheet->grid->At(static_cast<u32>(v) % columns, static_cast<u32>(v) / columns));
        at.z = z;
    }
}

// Reads the sheet's vertex normals, so these should be current. The anchors follow the sheet
// through their springs, while the chain's head is set from the normal and the rest of the chain
// trails after it.
void Rider::Step(u32 shift) {
    const RiderParams& prm = *params;
    for (u32 k = 0; k < 4; ++k) {
        springs[k]->ApplyDepth(prm.anchor_k, prm.anchor_c);
        anchor_particles[k]->StepZ(0, shift);
    }
    if (sheet && centre_vertex >= 0 && chain->count > 0) {
        const Vec3s& normal = sheet->vertex_normals[centre_vertex];
        // The slope is limited before scaling, so a steep wave cannot throw the head further than
        // sway_scale times the clamp.
        const s32 nx = normal.x < -prm.clamp_x ? -prm.clamp_x : normal.x > prm.clamp_x ? prm.clamp_x : normal.x;
        const s32 ny = normal.y < -prm.clamp_y ? -prm.clamp_y : normal.y > prm.clamp_y ? prm.clamp_y : normal.y;
        chain_points[0].x = title_mul(prm.sway_scale, nx);
        chain_points[0].y = title_mul(prm.sway_scale, ny);
    }
    chain->ApplyForces(prm.chain_k, prm.chain_c);
    chain->Step(0, shift);
}

// The sway is the chain's far end, not its head, so it lags behind the sheet's slope. The tilts
// come from the depth difference across each anchor pair.
void Rider::Pose(fx32* sway_x, fx32* sway_y, u16* tilt1, u16* tilt2) const {
    const u32 n = chain->count;
    const Vec3 last = n > 0 ? chain_points[n - 1] : Vec3{0, 0, 0};
    *sway_x = last.x;
    *sway_y = last.y;
    Vec3 across, up;
    Vec3::SubOut(&anchors[kLeft], &anchors[kRight], &across);
    Vec3::SubOut(&anchors[kLower], &anchors[kUpper], &up);
    // The offsets are a quarter and a half turn less one unit, which bring a level pair close to
    // zero.
    const s16 c = static_cast<s16>(cstd::atan2(across.x, across.z) + 0x3fff);
    const s16 g = static_cast<s16>(cstd::atan2(up.z, up.y) + 0x7fff);
    *tilt1 = tilt(c, params->max_tilt1);
    *tilt2 = tilt(g, params->max_tilt2);
}

// Also cleans up after a failed New, when some parts are still null. The chain was made to own its
// particles, but its points are the rider's and are freed here. The sheet and the parameters are
// only borrowed.
void Rider::Delete(Rider* r) {
    if (!r) return;
    Chain::Delete(r->chain);
    Engine::Free(r->chain_points);
    for (u32 k = 0; k < 4; ++k) {
        Engine::Free(r->anchor_particles[k]);
        Engine::Free(r->springs[k]);
    }
    Engine::Free(r);
}

}  // namespace title
