// The course painting: its grid, the ripples from a touch or an entry, the
// normals and the border, and the slide of picture 7.
#include "src/actors/castle/painting.h"

#include "hal/sdat/sound_game_services.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/castle/castle_keys.h"
#include "src/actors/castle/castle_services.h"
#include "src/framework/heap.h"
#include "src/player/player.h"
#include "src/save/save_data.h"

namespace {

// In 12-bit fixed point these are 100.0, 50.0, 200.0 and 6500.0.
constexpr fx32 kHundred = 0x64000, kFifty = 0x32000, kClipExtra = 0xC8000, kClipFar = 0x1964000;
// The touch limits: 10.0 in front of the picture, 70.0 to its left, 170.0 added on the right and
// 200.0 below.
constexpr fx32 kTouchFront = 0xA000, kTouchSide = 0x46000, kTouchBeyond = 0xAA000, kTouchBelow = 0xC8000;
constexpr fx32 kSlide = 0x802000, kSlideStep = 0x13E72, kHalfCell = 0x6400;  // 6.25
constexpr u32 kSlidBit = 0x40000, kTouchSound = 123;
constexpr u32 kCornerNormal = 0x20000000;
// The same layout BuildGrid writes, s in the high half and t in the low: s falls from 0x800 at the
// bottom to 0 at the top, t rises with x.
constexpr u32 kSecondCoords[4] = {0x8000000, 0x8000800, 0x800, 0};
// The same corners with t mirrored, so it falls as x rises.
constexpr u32 kFirstCoords[4] = {0x8000800, 0x8000000, 0, 0x800};

// Adding 0x800 before the shift rounds to the nearest step, so a product of exactly half a step
// goes up.
fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }
// Words wrap as the console's do: a ripple record may carry any values.
fx32 wrap_sub(fx32 a, fx32 b) { return fx32(u32(a) - u32(b)); }
fx32 wrap_mul(fx32 a, fx32 b) { return fx32(u32(a) * u32(b)); }
// The lowest word divided by -1 overflows a signed division, so that divisor becomes a wrapping
// negation.
fx32 wrap_div(fx32 a, fx32 b) { return b == -1 ? wrap_sub(0, a) : a / b; }  // b is never 0
// A Fix12 divide that gives 0 for a zero divisor.
fx32 div12(fx32 a, fx32 b) { return b ? fx32((s64(a) << 12) / b) : 0; }

// Runs cell `cell` of the painting's record (none before its set-up).
s32 run_record(Painting* p, PaintingCell cell) {
    const PaintingRecord* r = p->record.get();
    if (!r) return 1;
    // The record is a pointer into the table of states, and the subtraction turns it back into the
    // index of its first row; the cell is then counted from there.
    const auto first = reinterpret_cast<const StateMemberFn*>(r) - PaintingStates::table.rows;
    return PaintingStates::RunRow(p, u32(first) + cell, StateHalf::only);
}

// The module's ripple records (14; none: the painting stays flat).
const RippleParams* ripple_record(u32 n) {
    const DataTable<const RippleParams> r = data_table<const RippleParams>("castle.painting.ripple_records");
    return n < r.count && n < kRippleRecords ? &r.rows[n] : nullptr;
}

// The vertex block from the default heap; a heap that cannot give it answers
// null here rather than stopping the game (the painting then stays flat).
PaintingVertex* vertex_block(u32 bytes) {
    auto* heap = static_cast<Heap*>(Memory::default_heap());
    if (!heap) return nullptr;
    // The heap is shared, so its flags are put back right after the one allocation and later
    // requests fail as they did before.
    const u32 flags = heap->flags;
    heap->flags &= ~kHeapCrashOnFailure;
    void* block = heap->Allocate(bytes, 4);
    heap->flags = flags;
    return static_cast<PaintingVertex*>(block);
}

bool slid() {
    const u32* w = save_flag_word(2);
    return w && (*w & kSlidBit);
}

}  // namespace

// The height is a sine of distance and phase, scaled by an amplitude that fades with time and
// distance. With amplitude 60.0, duration 60 and timer 45, 15 ticks have passed and 45.0 is left;
// with decay 90.0 a vertex 20.0 away loses another 10.0, so its wave peaks at 35.0.
fx32 painting_wave_height(const RippleParams& rp, u16 timer, s16 phase, fx32 r, bool front) {
    if (timer == 0) return 0;
    const u16 duration = u16(rp.duration);
    // Every divisor is the record's: one of them 0 gives no wave.
    if (rp.wavelength == 0 || rp.decay == 0 || duration == 0 || rp.phaseSpeed == 0) return 0;
    const s32 elapsed = s32(duration) - s32(timer);
    if (front) {
        // The number of ticks the phase takes for one turn. At phase speed 0x1000 it is 15, so a
        // wavelength of 150.0 spreads 10.0 a tick, and vertices beyond elapsed * 10.0 stay flat.
        const s32 per = 0xFFFF / rp.phaseSpeed;
        if (per == 0) return 0;
        if (s64(elapsed) * wrap_div(rp.wavelength, per) < r) return 0;
    }
    // One wavelength is about one turn of 0x10000. With wavelength 100.0 and r 50.0 the product is
    // 32750, close to half a turn; the cast to u16 wraps whatever the phase takes it past.
    const u16 angle = u16(((s64(r) * div12(0xFFFF, rp.wavelength) + 0x800) >> 12) - phase);
    const fx32 now = wrap_sub(rp.amplitude, wrap_mul(elapsed, rp.amplitude / s32(duration)));
    // Past the distance where the fade uses up the amplitude the result would turn negative and
    // the wave would grow again upside down, so it is held at 0.
    fx32 at_r = wrap_sub(now, mul(div12(now, rp.decay), r));
    if (at_r < 0) at_r = 0;
    return mul(sin_of(angle), at_r);
}

// A normal is the cross product of two slopes, one along the row and one along the column,
// measured between the neighbours on both sides. At an edge the vertex stands in for its missing
// neighbour.
void painting_normals(PaintingVertex* v, u32 columns, u32 rows) {
    if (!v || columns == 0 || rows == 0) return;
    for (u32 i = 0; i < rows; ++i)
        for (u32 j = 0; j < columns; ++j) {
            const PaintingVertex& prev = v[i * columns + (j ? j - 1 : j)];
            const PaintingVertex& next = v[i * columns + (j + 1 < columns ? j + 1 : j)];
            const PaintingVertex& below = v[(i ? i - 1 : i) * columns + j];
            const PaintingVertex& above = v[(i + 1 < rows ? i + 1 : i) * columns + j];
            const Vec3 a{next.x - prev.x, next.y - prev.y, next.z - prev.z};
            const Vec3 b{above.x - below.x, above.y - below.y, above.z - below.z};
            Vec3 n{};
            Vec3::Cross(&a, &b, &n);
            // Halving z before normalising tilts the normal further, so ripples shade more
            // strongly than their true slope.
            n.z /= 2;
            // A zero vector has no direction to normalise, so the vertex gets the resting normal.
            if (n.x == 0 && n.y == 0 && n.z == 0) {
                v[i * columns + j].normal = kPaintingNormalOut;
                continue;
            }
            Vec3 u{};
            Vec3::Normalize(&n, &u);
            // Three 10-bit fields: x in bits 0-9, y in 10-19, z in 20-29. Dropping three of the
            // twelve fraction bits leaves nine, so a y of 0x800 (0.5) becomes 0x100 in its field.
            v[i * columns + j].normal =
                ((u32(u.z & 0x1FF8) << 10 | u32(u.y & 0x1FF8)) << 7) | (u32(u.x >> 3) & 0x3FF);
        }
}

// The matrices work at an eighth of world scale. The last step shifts the origin along the
// painting's own x by half its width: for width 3, 4 * 6.25 = 25.0, or 200.0 in the world.
// PlayerTest reads the inverse, so call this after any move.
void Painting::BuildMatrices() {
    Mtx43::LoadTranslation(&modelMatrix, position.x >> 3, position.y >> 3, position.z >> 3);
    Mtx43::RotateZYX(&modelMatrix, rotation[0], rotation[1], rotation[2]);
    Mtx43::Translate(&modelMatrix, -fx32(Width() + 1) * kHalfCell, 0, 0);
    if (Mtx43::Inverse(&modelMatrix, &inverseMatrix) != 0) inverseMatrix = modelMatrix;
}

void Painting::BuildGrid(bool texcoords) {
    PaintingVertex* v = vertices.get();
    // Fewer than two columns or rows would divide by zero below.
    if (!v || columns < 2 || rows < 2) return;
    const fx32 w = W(), h = H();
    for (u32 i = 0; i < rows; ++i)
        for (u32 j = 0; j < columns; ++j) {
            PaintingVertex& p = v[j + i * columns];
            // Ripple finds the border by comparing with 0, w and h exactly, so the last column and
            // row have to land on w and h.
            p.x = j + 1 == columns ? w : fx32(s64(j) * w / (columns - 1));
            p.y = i + 1 == rows ? h : fx32(s64(i) * h / (rows - 1));
            p.z = 0;
            p.normal = kPaintingNormalOut;
            if (texcoords) {
                // With 5 rows the step is 0x20000, so s goes 0x800, 0x600, 0x400, 0x200, 0.
                const u32 s = (0x80000 - i * (0x80000 / (rows - 1))) >> 8;
                const u32 t = (j * (0x80000 / (columns - 1))) >> 8;
                p.texcoord = s << 16 | (t & 0xFFFF);
            }
        }
}

void Painting::SetCorners(bool second) {
    const fx32 w = W(), h = H();
    const fx32 xy[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int k = 0; k < 4; ++k)
        corners[k] = {xy[k][0], xy[k][1], 0, 0, kCornerNormal, second ? kSecondCoords[k] : kFirstCoords[k]};
}

s32 Painting::InitResources() {
    const u32 type = Type(), w = Width();
    columns = rows = 0;
    if (type >= 2) {
        columns = rows = 2;
    } else {
        // Widths 2-7 give classes 0-5 and width 15 gives 6. Another width gives 7, which lies
        // outside the table and leaves the grid empty.
        const u32 cls = w >= 2 && w <= 7 ? w - 2 : w == 15 ? 6 : 7;
        // The module's grid size by width class (none: an empty grid).
        const DataTable<const u8> sizes = data_table<const u8>("castle.painting.grid_sizes");
        if (cls < 7 && cls < sizes.count) columns = rows = sizes.rows[cls];
    }
    vertexCount = u16(columns * rows);
    vertices = nullptr;
    if (vertexCount) vertices = vertex_block(u32(vertexCount) * sizeof(PaintingVertex));
    if (!vertices.get()) vertexCount = 0;  // a refused block: a flat painting
    // The picture's record in the module's table (none past the table, or
    // without one: the painting draws untextured).
    const DataTable<PaintingTexture> pictures = data_table<PaintingTexture>("castle.painting.texture_records");
    PaintingTexture* t = Picture() < pictures.count ? &pictures.rows[Picture()] : nullptr;
    // The flag is set only after a successful load, so paintings sharing a picture load it once
    // and a failed load is tried again by the next one.
    if (t && !t->loaded && painting_load_picture(Picture(), t)) t->loaded = 1;
    texture = t;
    // This has to precede the enter step, since StartRipple may choose another record there.
    ripple = ripple_record(kDefaultRipple);
    const u32 first = type * kPaintingRecordCells;
    if (StateMemberFn* cells = PaintingStates::table.rows) record = reinterpret_cast<const PaintingRecord*>(cells + first);
    // The enter step may build the grid and start a ripple, so the block and its dimensions must
    // already be set.
    PaintingStates::RunRow(this, first + kPaintingEnter, StateHalf::only);
    const fx32 half = fx32(w + 1) * kFifty;
    dActor_c::SetClipRanges(this, fx32(Height() + 1) * kFifty, half + kClipExtra, kClipFar, kClipFar);
    if (type == 1 && Picture() == 4) actorFlags &= ~3u;
    if (type == 1 && Picture() == 7) {
        // The unslid x is kept before the slide is added; TickConstant aims at baseX + kSlide and
        // would otherwise count the slide twice.
        baseX = position.x;
        if (slid()) position.x += kSlide;
    }
    BuildMatrices();
    return 1;
}

s32 Painting::CleanupResources() {
    // The block came from the default heap and goes back there. Clearing the pointer and the count
    // makes a second call harmless.
    if (PaintingVertex* v = vertices.get()) Memory::FreeDefault(v);
    vertices = nullptr;
    vertexCount = 0;
    return 1;
}

s32 Painting::Behavior() {
    run_record(this, kPaintingTick);
    return 1;
}

s32 Painting::Render() {
    run_record(this, kPaintingDraw);
    return 1;
}

void Painting::EnterContact() {
    BuildGrid(true);
    SetCorners(true);
}
// The grid comes first, because StartRipple measures distances from its vertices.
void Painting::EnterConstant() {
    BuildGrid(false);
    SetCorners(true);
    StartRipple(W() / 2, H() / 2, false);
}
void Painting::EnterFlat() { SetCorners(true); }
void Painting::EnterFlatTurned() { SetCorners(false); }
s32 Painting::TickNone() { return 0; }

// Distances are measured once, in the flat plane, so the changing heights don't disturb them. The
// phase is not reset, so a new ripple carries on from the last one's.
void Painting::StartRipple(fx32 x, fx32 y, bool entry) {
    rippleCentre = {x, y, 0};
    for (u32 k = 0; k < vertexCount; ++k) {
        PaintingVertex& v = vertices.get()[k];
        const Vec3 at{v.x, v.y, 0};
        v.distance = Vec3::Dist(&at, &rippleCentre);
    }
    u32 n = 0;
    if (Type() == 1) {
        n = Picture() == 4 ? 12 : Picture() == 7 ? 13 : 0;
    } else {
        const u32 w = Width();
        // Widths 2-6 pick records 0-4 and width 15 picks 5; an entry uses the same order six
        // further on, so width 4 takes 2 for a touch and 8 for an entry.
        n = w >= 2 && w <= 6 ? w - 2 : w == 15 ? 5 : 0;
        if (entry) n += 6;
    }
    const RippleParams* r = ripple_record(n);
    ripple = r;
    rippleTimer = r ? u16(r->duration) : 0;
}

void Painting::PlayerTest() {
    Player* pl = ClosestPlayer();
    if (!pl) return;
    // World positions are divided by 8 to suit the inverse matrix and the result is multiplied
    // back, so the tests below use world units.
    auto local = [&](const Vec3& world) {
        const Vec3 scaled{world.x >> 3, world.y >> 3, world.z >> 3};
        Vec3 out{};
        Vec3::MulMtx43(&scaled, &inverseMatrix, &out);
        return Vec3{out.x * 8, out.y * 8, out.z * 8};
    };
    const Vec3 before = local(pl->prevPosition), now = local(pl->position);
    const fx32 z0 = before.z, z1 = now.z, x = now.x, y = now.y;
    // An entry is a change of side between two frames, in either direction, and reaching the plane
    // counts: 5.0 to 0 passes, while a start at exactly 0 does not.
    if ((z0 > 0 && z1 <= 0) || (z0 < 0 && z1 >= 0)) {
        if (x >= 0 && x <= W() && y >= 0 && y <= H()) StartRipple(x, y, true);
    } else if (z0 > kTouchFront && z1 <= kTouchFront && rippleTimer == 0) {
        // For width 3 a touch counts from x = -70.0 to 470.0. It also needs an idle ripple, unlike
        // an entry, which restarts a running one.
        if (x >= -kTouchSide && x <= fx32(Width()) * kHundred + kTouchBeyond && y >= -kTouchBelow &&
            y <= fx32(Height() + 3) * kHundred) {
            StartRipple(x, y, false);
            Sound::PlayBank3(kTouchSound, &position.x);
        }
    }
}

// The heights, the normals, the flattened border and the phase's step.
void Painting::Ripple() {
    PaintingVertex* v = vertices.get();
    const RippleParams* r = ripple.get();
    if (!v || !r) return;
    const bool front = Type() == 0;
    for (u32 k = 0; k < vertexCount; ++k)
        v[k].z = painting_wave_height(*r, rippleTimer, ripplePhase, v[k].distance, front);
    // The normals are taken before the border is flattened, so those beside it still follow the
    // wave's slope.
    painting_normals(v, columns, rows);
    const fx32 w = W(), h = H();
    for (u32 k = 0; k < vertexCount; ++k)
        if (v[k].x == 0 || v[k].x == w || v[k].y == 0 || v[k].y == h) {
            v[k].z = 0;
            v[k].normal = kPaintingNormalOut;
        }
    ripplePhase = s16(ripplePhase + r->phaseSpeed);
}

s32 Painting::TickContact() {
    // The test comes before the countdown, so a ripple started in this tick is already one step
    // old when it is first drawn.
    PlayerTest();
    if (rippleTimer == 0) return 1;
    if (--rippleTimer == 0) return 1;
    Ripple();
    return 1;
}

// The timer is not counted down here, so the ripple doesn't fade with time and just its phase
// moves.
s32 Painting::TickConstant() {
    if (Picture() == 7 && !slid() && SaveData::IsStarCollectedInLevel(18, 1)) {
        // The saved bit is set on arrival; from then on this branch is skipped and InitResources
        // places the painting at the far end.
        if (ApproachLinear(&position.x, baseX + kSlide, kSlideStep))
            if (u32* w = save_flag_word(2)) *w |= kSlidBit;
        // PlayerTest below depends on the inverse matrix, so it is rebuilt after the step.
        BuildMatrices();
    }
    PlayerTest();
    Ripple();
    return 1;
}

// A painting holds its own vertices and no Model, so there is none to hand out.
Model* model_member(Painting*) { return nullptr; }
