// SmoothMotion's engine side: the recorder of each tick's geometry commands, the
// grouping and pairing of two recorded ticks, the step test that decides whether
// the step between them can be blended, and the replay of the current tick with
// its matrices blended into an in-between FrameTriangle list.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "platform/env.h"
#include "render/gx/gx_intake.h"
#include "render/gx/gx_services.h"
#include "render/raster/raster_services.h"
#include "render/smoothmotion/smoothmotion.h"
#include "render/texture/texture_cache.h"

namespace {

// Turns the geometry commands of successive ticks into in-between pictures. Hooks append commands,
// texture binds and light changes to the write slot of a three-frame ring, between
// smoothmotion_frame_start and smoothmotion_record_close. smoothmotion_step then groups the closed
// recording, judges the camera's movement, pairs groups with the frame before and rotates the
// ring. smoothmotion_blend moves the live engine state aside and replays the current frame from
// its saved start state with mixed matrix words. The resulting triangles sit in the live state
// until smoothmotion_restore, which has to follow each successful blend. Everything shares the one
// Smooth object.
constexpr u32 kFnvBasis = 2166136261u;
constexpr u32 kFnvPrime = 16777619u;

// What a blend takes out of the live engine and smoothmotion_restore puts back. The state is moved
// rather than copied, and the two texture words are held separately because they live in gx_side,
// outside GxEngineState.
struct SaveArea {
    GxEngineState state;
    u32 teximage = 0, pltt = 0;
    bool recorder = false;
};

// The camera movement of the last step, which the next step is measured against, so that steady
// fast motion is not taken for a cut. The turn is in degrees.
struct CameraStep {
    double distance = 0, turn = 0;
    double delta[3] = {0, 0, 0};
};

struct Smooth {
    // Three slots let one be recorded while the current and previous frames stay untouched for
    // blending.
    SmoothMotionFrame ring[3];
    // Slot numbers into the ring; -1 means there is no such frame yet.
    int write = 0, current = -1, previous = -1;
    // blending lasts from a successful blend to the restore, replaying just for the loop that
    // sends the entries again.
    bool enabled = false, recorder = false, replaying = false, blending = false;
    SaveArea save;
    // Buffers passed to and fro between blends so their allocations are reused. After a restore
    // spare_triangles also holds the last blend's result, which smoothmotion_group_bounds reads.
    std::vector<GxVertex> spare_vertices;
    std::vector<GxSmoothRecord> spare_records;
    std::vector<FrameTriangle> spare_triangles;
    // View words divided by 4096: nine of rotation, then three of translation. Set at the start of
    // a blend for reaim.
    double camera_current[12] = {}, camera_between[12] = {};
    // Per group, the half-open range of triangles it produced in the last blend.
    std::vector<int> range_first, range_end;
    CameraStep last;
};

Smooth& sm() {
    static Smooth s;
    return s;
}

// A threshold switch read once with the C library's conversion (unset: the
// default; not a number: 0).
double threshold(const char* name, double fallback) {
    const char* v = env_get(name);
    return v ? std::strtod(v, nullptr) : fallback;
}
// Eye movement per step, in units of 4096 words, above which the step test starts to suspect a
// cut.
double cut_distance() {
    static const double v = threshold("VORNAX_INTERP_CUT", 40.0);
    return v;
}
// The same kind of limit for the camera's turn, in degrees.
double cut_turn() {
    static const double v = threshold("VORNAX_INTERP_TURN", 18.0);
    return v;
}
// How far a paired group may move between ticks before its pairing is dropped.
double teleport_distance() {
    static const double v = threshold("VORNAX_INTERP_TELE", 64.0);
    return v;
}

// Rounds half away from zero to a 32-bit word.
u32 round_word(double v) { return static_cast<u32>(static_cast<s32>(std::llround(v))); }

// The kind is tested first because opcode is meaningful just for kind 0; the log stores 0 there
// for other kinds.
bool is_matrix_command(const SmEntry& e) { return e.kind == 0 && e.opcode >= 0x16 && e.opcode <= 0x1C; }
bool is_geometry_command(const SmEntry& e) {
    return e.kind == 0 && ((e.opcode >= 0x20 && e.opcode <= 0x2B) || e.opcode == 0x40 || e.opcode == 0x41);
}
// Looks at the opcode alone, so callers first make sure that the entry is a matrix command.
bool is_load(const SmEntry& e) { return e.opcode == 0x16 || e.opcode == 0x17; }

// The translation words of a load or multiplication: 12-14 of a 4x4, 9-11 of a 4x3.
const u32* translation_words(const SmoothMotionFrame& f, const SmEntry& e) {
    const int first = (e.opcode == 0x16 || e.opcode == 0x18) ? 12 : 9;
    // A command logged with too few words has no translation: a 4x4 needs 15 words here, a 4x3
    // needs 12. Callers treat null as no position.
    if (e.count < first + 3) return nullptr;
    return &f.words[static_cast<std::size_t>(e.offset + first)];
}

// The step through s32 keeps the sign: 0xFFFFF000 gives -4096, not a number near four billion.
double word_value(u32 w) { return static_cast<double>(static_cast<s32>(w)); }

// Builds the key that pairing looks groups up by. The low word is the source tag, or the geometry
// hash when there is none, and 0x100 or 0x200 keeps the two sorts apart. The matrix hash is folded
// to 16 bits: 0x12345678 gives 0x1234 ^ 0x5678 = 0x444C, so key_high is 0x0444C100 with a tag.
void finish_group(SmGroup& g, const void* tag, u32 geometry_hash) {
    const u32 tag_word = static_cast<u32>(reinterpret_cast<std::uintptr_t>(tag));
    g.key_low = tag ? tag_word : geometry_hash;
    g.key_high = (((g.matrix_hash >> 16) ^ (g.matrix_hash & 0xFFFF)) << 12) | (tag ? 0x100u : 0x200u);
}

// Cuts the recording into groups, each a run of matrix commands and the geometry drawn after it. A
// matrix command that follows geometry opens the next group, so matrix, matrix, geometry, matrix,
// geometry gives two groups, of three and two entries. Needs f.view to be set, since world
// positions are worked out from it.
void build_groups(SmoothMotionFrame& f) {
    f.groups.clear();
    f.matrix_ops.clear();
    const int n = static_cast<int>(f.entries.size());
    // Entries ahead of the first matrix command keep -1 and belong to no group.
    f.entry_group.assign(static_cast<std::size_t>(n), -1);
    const void* tag = nullptr;
    u32 geometry_hash = kFnvBasis;
    bool seen_geometry = false;
    const s32* v = f.view;
    for (int i = 0; i < n; ++i) {
        const SmEntry& e = f.entries[static_cast<std::size_t>(i)];
        const bool matrix = is_matrix_command(e);
        if (matrix && (f.groups.empty() || seen_geometry)) {
            // The old group's key has to be made before the tag and geometry hash are reset for
            // the new one.
            if (!f.groups.empty()) finish_group(f.groups.back(), tag, geometry_hash);
            SmGroup g{};
            g.partner = -1;
            g.first_matrix = static_cast<s32>(f.matrix_ops.size());
            g.matrix_hash = kFnvBasis;
            f.groups.push_back(g);
            geometry_hash = kFnvBasis;
            tag = nullptr;
            seen_geometry = false;
        }
        if (f.groups.empty()) continue;
        SmGroup& g = f.groups.back();
        f.entry_group[static_cast<std::size_t>(i)] = static_cast<int>(f.groups.size()) - 1;
        // One past the last entry; texture and light entries inside the group move it along too.
        g.end_entry = i + 1;
        if (matrix) {
            // A group's matrix commands lie side by side in this flat list, from first_matrix on,
            // which lets pairing match them by position.
            f.matrix_ops.push_back(i);
            ++g.matrix_count;
            // Mode and opcode go into the hash but the words do not, so an object that moves keeps
            // its hash from tick to tick.
            g.matrix_hash = (g.matrix_hash ^ ((u32{e.mode} << 8) | e.opcode)) * kFnvPrime;
            // Opcodes above 0x19 do not hold a translation at the places translation_words looks
            // at.
            const u32* t = e.opcode <= 0x19 ? translation_words(f, e) : nullptr;
            // The first load in mode 1 or 2 gives the group's world position by undoing the
            // camera: subtract the view's translation, then multiply by its rotation rows. With an
            // unrotated view, v[9] = 4096 and t[0] = 12288, dx is 2 and world[0] is 2. This takes
            // the camera's movement out of the comparison between ticks.
            if (!g.has_world && is_load(e) && (e.mode == 1 || e.mode == 2) && t) {
                const double dx = (word_value(t[0]) - v[9]) / 4096.0, dy = (word_value(t[1]) - v[10]) / 4096.0,
                             dz = (word_value(t[2]) - v[11]) / 4096.0;
                g.world[0] = (v[0] * dx + v[1] * dy + v[2] * dz) / 4096.0;
                g.world[1] = (v[3] * dx + v[4] * dy + v[5] * dz) / 4096.0;
                g.world[2] = (v[6] * dx + v[7] * dy + v[8] * dz) / 4096.0;
                g.has_world = 1;
            }
            // The anchor is a position relative to whatever matrix came before. A load's
            // translation (kind 2) is a stopgap that the first later non-load with a translation
            // (kind 1) replaces; once kind 1 is set it stays.
            if (e.mode != 3 && (g.anchor_kind == 0 || (g.anchor_kind == 2 && !is_load(e)))) {
                const u32* a = nullptr;
                int kind = 0;
                if (e.opcode <= 0x19) {
                    a = t;
                    kind = is_load(e) ? 2 : 1;
                } else if (e.opcode == 0x1C && e.count >= 3) {
                    // Opcode 0x1C carries its three values from the first word on, without a
                    // rotation before them.
                    a = &f.words[static_cast<std::size_t>(e.offset)];
                    kind = 1;
                }
                if (a) {
                    for (int k = 0; k < 3; ++k) g.anchor[k] = word_value(a[k]) / 4096.0;
                    g.anchor_kind = kind;
                }
            }
        } else if (is_geometry_command(e)) {
            // The tag of the group's first geometry command stands for the whole group.
            if (!seen_geometry) tag = e.tag;
            seen_geometry = true;
            geometry_hash = (geometry_hash ^ e.opcode) * kFnvPrime;
        }
    }
    // No later matrix command closes the last group, so its key is made here.
    if (!f.groups.empty()) finish_group(f.groups.back(), tag, geometry_hash);
}

double distance3(const double* a, const double* b) {
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z);
}
// Left squared because pairing costs are just added and compared.
double distance3_squared(const double* a, const double* b) {
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// Works in three passes: propose pairs among groups with equal keys, drop those whose shape or
// distance does not fit, then note for each matrix command which one of P it blends with. A group
// appears in at most one proposal on either side. Both frames must have been through build_groups.
void pair_groups(SmoothMotionFrame& N, const SmoothMotionFrame& P, SmStepStats* stats) {
    std::map<u64, std::vector<int>> keys_n, keys_p;
    for (int i = 0; i < static_cast<int>(N.groups.size()); ++i) keys_n[N.groups[static_cast<std::size_t>(i)].key()].push_back(i);
    for (int j = 0; j < static_cast<int>(P.groups.size()); ++j) keys_p[P.groups[static_cast<std::size_t>(j)].key()].push_back(j);

    std::vector<std::pair<int, int>> proposals;
    for (const auto& [key, A] : keys_n) {
        auto found = keys_p.find(key);
        if (found == keys_p.end()) continue;
        const std::vector<int>& B = found->second;
        // With a single group on both sides there is no choice to make, so no cost is needed.
        if (A.size() == 1 && B.size() == 1) {
            proposals.emplace_back(A[0], B[0]);
        } else if (A.size() * B.size() <= 20000) {
            // Costs are worked out for up to 20000 combinations: 100 groups against 200 still
            // qualify, 150 against 150 (22500) do not and are paired in order.
            struct Candidate {
                double cost;
                int n, p;
            };
            std::vector<Candidate> candidates;
            candidates.reserve(A.size() * B.size());
            for (std::size_t i = 0; i < A.size(); ++i)
                for (std::size_t j = 0; j < B.size(); ++j) {
                    const SmGroup& a = N.groups[static_cast<std::size_t>(A[i])];
                    const SmGroup& b = P.groups[static_cast<std::size_t>(B[j])];
                    const bool worlds = a.has_world && b.has_world;
                    const bool anchors = a.anchor_kind != 0 && b.anchor_kind != 0;
                    double cost;
                    // World and anchor distances are added when both groups have both. Without
                    // either, the cost is the squared difference of the places in the key's list
                    // plus 1e12, so the 2nd against the 5th costs 9 + 1e12, which puts order-based
                    // guesses behind pairs that lie close together.
                    if (worlds && anchors)
                        cost = distance3_squared(a.world, b.world) + distance3_squared(a.anchor, b.anchor);
                    else if (worlds)
                        cost = distance3_squared(a.world, b.world);
                    else if (anchors)
                        cost = distance3_squared(a.anchor, b.anchor);
                    else
                        cost = static_cast<double>((static_cast<long long>(i) - static_cast<long long>(j)) *
                                                   (static_cast<long long>(i) - static_cast<long long>(j))) +
                               1e12;
                    candidates.push_back({cost, A[i], B[j]});
                }
            // Cheapest first (then by N's group, then P's), taken greedily: a heap
            // yields the same order as a full sort and stops once one side is used up.
            auto later = [](const Candidate& x, const Candidate& y) {
                // The comparison is reversed because the standard heap keeps its largest element
                // on top; this way the cheapest comes out first. The ties on n and p make the
                // result repeatable.
                if (x.cost != y.cost) return x.cost > y.cost;
                if (x.n != y.n) return x.n > y.n;
                return x.p > y.p;
            };
            std::make_heap(candidates.begin(), candidates.end(), later);
            // Indexed by group number within the frame, not by place in A or B, hence the full
            // sizes.
            std::vector<char> taken_n(N.groups.size()), taken_p(P.groups.size());
            const std::size_t wanted = std::min(A.size(), B.size());
            std::size_t made = 0;
            for (auto end = candidates.end(); end != candidates.begin() && made < wanted; --end) {
                // pop_heap moves the cheapest candidate to end - 1, and the loop then shrinks the
                // heap by one, also when the candidate is skipped.
                std::pop_heap(candidates.begin(), end, later);
                const Candidate& c = *(end - 1);
                if (taken_n[static_cast<std::size_t>(c.n)] || taken_p[static_cast<std::size_t>(c.p)]) continue;
                taken_n[static_cast<std::size_t>(c.n)] = taken_p[static_cast<std::size_t>(c.p)] = 1;
                proposals.emplace_back(c.n, c.p);
                ++made;
            }
        } else {
            // Too many combinations to weigh, so groups are matched in recorded order and the
            // surplus of the longer list stays unpaired.
            const std::size_t m = std::min(A.size(), B.size());
            for (std::size_t i = 0; i < m; ++i) proposals.emplace_back(A[i], B[i]);
        }
    }

    int paired = 0, teleported = 0, shape = 0;
    double moved = 0;
    const double tele = teleport_distance();
    for (const auto& [ni, pj] : proposals) {
        SmGroup& a = N.groups[static_cast<std::size_t>(ni)];
        const SmGroup& b = P.groups[static_cast<std::size_t>(pj)];
        // The key holds just a folded matrix hash, so the full hash and the count are compared
        // here. The equal count is also what lets the k-th commands be matched below.
        if (a.matrix_count != b.matrix_count || a.matrix_hash != b.matrix_hash) {
            ++shape;
            continue;
        }
        const bool worlds = a.has_world && b.has_world;
        // World positions are judged when both groups have one, otherwise the anchors with four
        // times the limit, 256 at the default of 64. Groups with neither pass.
        if (worlds ? distance3(a.world, b.world) > tele
                   : (a.anchor_kind != 0 && b.anchor_kind != 0 && distance3(a.anchor, b.anchor) > 4 * tele)) {
            ++teleported;
            continue;
        }
        a.partner = pj;
        ++paired;
        if (worlds) moved = std::max(moved, distance3(a.world, b.world));
    }

    // Values replay_entry acts on: an index into P's entries means blend, -1 means send as logged,
    // -2 means re-aim at the in-between camera.
    N.entry_match.assign(N.entries.size(), -1);
    for (const SmGroup& g : N.groups) {
        for (int k = 0; k < g.matrix_count; ++k) {
            const int entry = N.matrix_ops[static_cast<std::size_t>(g.first_matrix + k)];
            if (g.partner >= 0) {
                const SmGroup& partner = P.groups[static_cast<std::size_t>(g.partner)];
                N.entry_match[static_cast<std::size_t>(entry)] =
                    P.matrix_ops[static_cast<std::size_t>(partner.first_matrix + k)];
            } else {
                const SmEntry& e = N.entries[static_cast<std::size_t>(entry)];
                // An unpaired group has no earlier pose, but its loads in mode 1 or 2 contain the
                // current camera and would otherwise appear to slide against a blended scene.
                if (is_load(e) && (e.mode == 1 || e.mode == 2)) N.entry_match[static_cast<std::size_t>(entry)] = -2;
            }
        }
    }

    if (stats) {
        stats->groups = static_cast<int>(N.groups.size());
        stats->paired = paired;
        stats->unpaired = static_cast<int>(N.groups.size()) - paired;
        stats->teleported = teleported;
        stats->shape = shape;
        stats->moved = moved;
    }
}

// e(r): the view's rotation times its translation, / 4096^2.
void view_eye_product(const s32* v, double out[3]) {
    // For a pure rotation this is the eye position with its sign turned; smoothmotion_eye negates
    // the same product.
    for (int r = 0; r < 3; ++r)
        out[r] = (static_cast<double>(v[3 * r]) * v[9] + static_cast<double>(v[3 * r + 1]) * v[10] +
                  static_cast<double>(v[3 * r + 2]) * v[11]) /
                 (4096.0 * 4096.0);
}

double length3(const double* a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// Angle in degrees between the third columns of the two rotations (words 2, 5 and 8). A roll about
// that axis does not count as a turn.
double camera_turn(const s32* a, const s32* b) {
    const double ca[3] = {static_cast<double>(a[2]), static_cast<double>(a[5]), static_cast<double>(a[8])};
    const double cb[3] = {static_cast<double>(b[2]), static_cast<double>(b[5]), static_cast<double>(b[8])};
    const double la = length3(ca), lb = length3(cb);
    // A column of zero length gives a cosine of 1, that is no turn, instead of a division by zero.
    double c = la > 0 && lb > 0 ? (ca[0] * cb[0] + ca[1] * cb[1] + ca[2] * cb[2]) / (la * lb) : 1.0;
    // Rounding can push the cosine just past 1, for which acos would return NaN.
    c = std::clamp(c, -1.0, 1.0);
    return std::acos(c) * 57.29577951308232;
}

// The in-between view word k at alpha.
double between_word(const s32* previous, const s32* current, int k, double alpha) {
    // Rounded to a whole word, as blended matrix words are: 4096 and 8192 at alpha 0.25 give 5120.
    return static_cast<double>(std::llround(previous[k] * (1.0 - alpha) + current[k] * alpha));
}

// Re-aims an unpaired position load at the in-between camera.
void reaim(u32* w, bool four, const double* C, const double* I) {
    // Where the nine rotation words sit; in a 4x4 every fourth word is skipped and keeps its
    // logged value.
    const int rot[9] = {0, 1, 2, four ? 4 : 3, four ? 5 : 4, four ? 6 : 5, four ? 8 : 6, four ? 9 : 7, four ? 10 : 8};
    const int tr = four ? 12 : 9;
    double R[3][3], t[3], X[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) R[r][c] = word_value(w[rot[3 * r + c]]) / 4096.0;
        t[r] = word_value(w[tr + r]) / 4096.0;
    }
    // X = Cr^T x Ir.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) X[r][c] = C[0 * 3 + r] * I[0 * 3 + c] + C[1 * 3 + r] * I[1 * 3 + c] + C[2 * 3 + r] * I[2 * 3 + c];
    // The current camera is taken out and the in-between one put in. The transpose serves as the
    // inverse, which holds while the camera's 3x3 part is a pure rotation. If both cameras agree,
    // X is the identity and the words come back the same apart from rounding.
    double Rn[3][3], tn[3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Rn[r][c] = R[r][0] * X[0][c] + R[r][1] * X[1][c] + R[r][2] * X[2][c];
    // The translation is first made relative to the current camera's, then turned by X, then
    // shifted by the in-between camera's.
    const double d[3] = {t[0] - C[9], t[1] - C[10], t[2] - C[11]};
    for (int c = 0; c < 3; ++c) tn[c] = d[0] * X[0][c] + d[1] * X[1][c] + d[2] * X[2][c] + I[9 + c];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) w[rot[3 * r + c]] = round_word(Rn[r][c] * 4096.0);
        w[tr + r] = round_word(tn[r] * 4096.0);
    }
}

// Sends one logged entry to the live engine again, changing nothing but matrix words. Relies on
// smoothmotion_blend having set up the live state and both cameras.
void replay_entry(const SmoothMotionFrame& C, const SmoothMotionFrame& P, int index, double alpha) {
    Smooth& s = sm();
    const SmEntry& e = C.entries[static_cast<std::size_t>(index)];
    switch (e.kind) {
    case 0: {
        // These three opcodes are not sent again; texture state comes back through the kind 1
        // entries instead.
        if (e.opcode == 0x2A || e.opcode == 0x2B || e.opcode == 0x50) return;
        // An entry without words may have an offset equal to the size of the word list, so it must
        // not be indexed.
        const u32* logged = e.count ? &C.words[static_cast<std::size_t>(e.offset)] : nullptr;
        if (is_matrix_command(e) && e.count <= 32) {
            // A local copy, so the recorded frame stays unchanged and can be blended again at
            // another alpha.
            u32 w[32] = {};
            if (logged) std::memcpy(w, logged, sizeof(u32) * e.count);
            const int match = index < static_cast<int>(C.entry_match.size()) ? C.entry_match[static_cast<std::size_t>(index)] : -1;
            // Commands logged in mode 3 skip the mix and go out with the current tick's words.
            if (match >= 0 && e.mode != 3) {
                const SmEntry& partner = P.entries[static_cast<std::size_t>(match)];
                // Should the partner have fewer words, the rest keep the current tick's values.
                const int m = std::min<int>(e.count, partner.count);
                const u32* pw = &P.words[static_cast<std::size_t>(partner.offset)];
                for (int i = 0; i < m; ++i) w[i] = round_word(word_value(pw[i]) * (1.0 - alpha) + word_value(w[i]) * alpha);
            } else if (match == -2 && alpha < 1.0 && gx_is_perspective(gx_state().projection) &&
                       e.count >= (e.opcode == 0x16 ? 16 : 12)) {
                // Reached just under a perspective projection, read from the live state as
                // replayed so far. At alpha 1 the cameras are equal, and skipping the call sends
                // the logged words without a rounding trip.
                reaim(w, e.opcode == 0x16, s.camera_current, s.camera_between);
            }
            gx_geometry_command(e.opcode, w, e.count);
        } else {
            gx_geometry_command(e.opcode, logged, e.count);
        }
        return;
    }
    case 1: {
        if (e.offset < 0 || e.offset >= static_cast<int>(C.textures.size())) return;
        const SmTextureBind& b = C.textures[static_cast<std::size_t>(e.offset)];
        // The binding is written straight into the engine state, undoing nothing else, so later
        // geometry picks up the same picture and size as when it was recorded.
        GxEngineState& st = gx_state();
        st.tex_pixels = b.pixels;
        st.tex_width = b.width;
        st.tex_height = b.height;
        st.tex_wrap = b.wrap;
        st.tex_scale = b.scale;
        st.tex_card_id = b.card_id;
        gx_side().teximage_param = b.teximage_param;
        gx_side().pltt_base = b.pltt_base;
        return;
    }
    case 2: {
        if (e.count < 5) return;
        const u32* w = &C.words[static_cast<std::size_t>(e.offset)];
        float x, y, z;
        // Words 1 to 3 hold the bit patterns of floats; memcpy reads them without converting the
        // value.
        std::memcpy(&x, &w[1], 4);
        std::memcpy(&y, &w[2], 4);
        std::memcpy(&z, &w[3], 4);
        gx_set_host_light(static_cast<int>(w[0]), x, y, z, w[4]);
        return;
    }
    case 3:
        if (e.count >= 1) gx_set_light_mask(C.words[static_cast<std::size_t>(e.offset)]);
        return;
    default: return;
    }
}

}  // namespace

// ---- Switches and recorder hooks ----

void smoothmotion_set_enabled(int flag) {
    Smooth& s = sm();
    s.enabled = flag != 0;
    // Forgetting both frames makes blends return 0 until two more steps have gone through.
    if (!s.enabled) {
        s.recorder = false;
        s.current = s.previous = -1;
    }
}
void smoothmotion_enable(int flag) { smoothmotion_set_enabled(flag); }
bool smoothmotion_enabled() { return sm().enabled; }

bool smoothmotion_recorder_on() { return sm().recorder; }
bool smoothmotion_replaying() { return sm().replaying; }

void smoothmotion_log_command(int kind, int opcode, int count, const u32* words) {
    Smooth& s = sm();
    SmoothMotionFrame& f = s.ring[s.write];
    if (count < 0) count = 0;
    // The entry stores its count in a byte, so words past the 255th are dropped.
    if (count > 255) count = 255;
    SmEntry e{};
    e.kind = static_cast<u8>(kind);
    e.opcode = kind == 0 ? static_cast<u8>(opcode) : 0;
    e.count = static_cast<u8>(count);
    // The matrix mode at the moment of logging; grouping and replay choose by it later.
    e.mode = static_cast<u8>(gx_state().matrix_mode & 3);
    // Taken before the words are appended. An index stays valid when the vector grows, a pointer
    // would not.
    e.offset = static_cast<s32>(f.words.size());
    e.tag = kind == 0 ? gx_source_tag() : nullptr;
    // Null words are logged as zeros so that the count still matches the stored words.
    for (int i = 0; i < count; ++i) f.words.push_back(words ? words[i] : 0);
    f.entries.push_back(e);
}

void smoothmotion_log_texture() {
    Smooth& s = sm();
    SmoothMotionFrame& f = s.ring[s.write];
    const GxEngineState& st = gx_state();
    // Keeps the complete binding, because the commands that set it are skipped on replay.
    f.textures.push_back(SmTextureBind{st.tex_pixels, st.tex_width, st.tex_height, st.tex_wrap, st.tex_scale,
                                       st.tex_card_id, gx_side().teximage_param, gx_side().pltt_base});
    SmEntry e{};
    e.kind = 1;
    e.mode = static_cast<u8>(st.matrix_mode & 3);
    // For kind 1 the offset counts in textures, not in words, and the count stays 0.
    e.offset = static_cast<s32>(f.textures.size()) - 1;
    f.entries.push_back(e);
}

void smoothmotion_frame_start() {
    Smooth& s = sm();
    // During a blend the live state belongs to the replay and must not be taken as the start of a
    // tick.
    if (!s.enabled || s.blending) return;
    SmoothMotionFrame& f = s.ring[s.write];
    f.entries.clear();
    f.words.clear();
    f.textures.clear();
    f.closed = f.complete = 0;
    // The replay starts from this copy, so state set in earlier ticks is in force again. The
    // triangles are dropped because a blend supplies its own list.
    f.start = gx_state();
    f.start.triangles.clear();
    f.start_teximage = gx_side().teximage_param;
    f.start_pltt = gx_side().pltt_base;
    s.recorder = true;
}

void smoothmotion_record_close() {
    Smooth& s = sm();
    s.recorder = false;
    SmoothMotionFrame& f = s.ring[s.write];
    f.entry_count = static_cast<int>(f.entries.size());
    f.closed = 1;
    // Ties the logged texture bindings to the cache's generation; once it differs, the step test
    // and the blend turn the frame down.
    f.texture_generation = static_cast<int>(texcache_generation());
}

// ---- The step ----

int smoothmotion_step(const s32* view, int cut, SmStepStats* stats) {
    Smooth& s = sm();
    if (stats) *stats = SmStepStats{};
    if (!s.enabled) return 0;
    SmoothMotionFrame& N = s.ring[s.write];
    // Without a closed recording the two older frames no longer lead up to this tick, so both are
    // marked incomplete, blending stops and the ring does not turn.
    if (!N.closed) {
        if (s.current >= 0) s.ring[s.current].complete = 0;
        if (s.previous >= 0) s.ring[s.previous].complete = 0;
        if (stats) stats->status = 8;
        return 0;
    }
    // Must come before build_groups, which uses the view to find world positions.
    std::memcpy(N.view, view, sizeof N.view);
    build_groups(N);
    N.entry_match.assign(N.entries.size(), -1);
    N.complete = 1;

    int status;
    double distance = 0, turn = 0;
    SmoothMotionFrame* C = s.current >= 0 && s.ring[s.current].complete ? &s.ring[s.current] : nullptr;
    if (C) {
        // Status bits add up: 1 for a cut asked for by the caller, 2 for no usable earlier frame,
        // 4 for changed textures, 8 for no closed recording, 0x10 for a camera jump. Blending
        // needs 0.
        status = C->texture_generation == N.texture_generation ? 0 : 4;
        if (cut) status += 1;
        double ec[3], en[3], delta[3];
        view_eye_product(C->view, ec);
        view_eye_product(N.view, en);
        for (int k = 0; k < 3; ++k) delta[k] = ec[k] - en[k];
        distance = length3(delta);
        turn = camera_turn(C->view, N.view);
        const double last_length = length3(s.last.delta);
        // Cosine between this movement and the last; it stays 1 when either is practically nil and
        // has no direction.
        double agreement = 1.0;
        if (distance >= 1e-9 && last_length >= 1e-9)
            agreement = (delta[0] * s.last.delta[0] + delta[1] * s.last.delta[1] + delta[2] * s.last.delta[2]) /
                        (distance * last_length);
        const double CUT = cut_distance(), TURN = cut_turn();
        // A long step counts as a cut if it more than doubles the last one, changes direction by
        // over 60 degrees or exceeds ten times the limit. At the default of 40, a step of 50
        // passes after one of 30 in the same direction but not after one of 20.
        const bool distance_cut =
            distance > CUT && (distance > 2 * s.last.distance || agreement < 0.5 || distance > 10 * CUT);
        // With the default of 18 degrees, a turn of 30 passes after one of 16 but not after one of
        // 10.
        const bool turn_cut = turn > TURN && (turn > 2 * s.last.turn || turn > 60);
        if (distance_cut || turn_cut) status += 0x10;
        // Kept even after a camera jump, so motion that goes on at the new speed is accepted on
        // the next step.
        s.last.distance = distance;
        s.last.turn = turn;
        std::memcpy(s.last.delta, delta, sizeof delta);
    } else {
        status = 2 + (cut ? 1 : 0);
    }
    // After any other break the history says nothing about the next step, so it is cleared.
    if ((status & ~0x10) != 0) s.last = CameraStep{};
    N.status = status;
    if (C && status == 0) pair_groups(N, *C, stats);
    else if (stats) {
        stats->groups = static_cast<int>(N.groups.size());
        stats->unpaired = stats->groups;
    }
    if (stats) {
        stats->status = status;
        stats->eye_step = static_cast<float>(distance);
        stats->turn = static_cast<float>(turn);
    }

    // The current frame becomes the previous one and the slot in neither role is written next.
    // From a fresh start the write slot goes 0, 1, 2, 0.
    s.previous = s.current;
    s.current = s.write;
    for (int i = 0; i < 3; ++i)
        if (i != s.previous && i != s.current) {
            s.write = i;
            break;
        }
    // The slot still holds an older recording; without this, a step with nothing newly recorded
    // would take it for a new tick.
    s.ring[s.write].closed = 0;
    return status == 0 ? 1 : 0;
}

int smoothmotion_closed_entries() {
    const Smooth& s = sm();
    return s.ring[s.write].closed ? s.ring[s.write].entry_count : 0;
}

// Tells how the last step was judged. smoothmotion_blend asks for more: a complete previous frame
// and an unchanged texture generation.
bool smoothmotion_step_blendable() {
    const Smooth& s = sm();
    return s.current >= 0 && s.ring[s.current].complete && s.ring[s.current].status == 0;
}

// ---- Blend, restore and eye ----

int smoothmotion_blend(double alpha) {
    Smooth& s = sm();
    if (!s.enabled || s.blending || s.current < 0 || s.previous < 0) return 0;
    const SmoothMotionFrame& C = s.ring[s.current];
    const SmoothMotionFrame& P = s.ring[s.previous];
    if (!C.complete || !P.complete || C.status != 0 ||
        C.texture_generation != static_cast<int>(texcache_generation()))
        return 0;
    alpha = std::clamp(alpha, 0.0, 1.0);

    GxEngineState& live = gx_state();
    // Leaves the live state moved-from until the copy of the start state below fills it again.
    s.save.state = std::move(live);
    s.save.teximage = gx_side().teximage_param;
    s.save.pltt = gx_side().pltt_base;
    s.save.recorder = s.recorder;
    s.blending = true;
    // Keeps the replayed commands from being recorded as a new tick.
    s.recorder = false;

    live = C.start;
    // Clearing keeps the allocations, which the live state borrows until the restore.
    s.spare_vertices.clear();
    s.spare_records.clear();
    s.spare_triangles.clear();
    live.vertices = std::move(s.spare_vertices);
    live.smooth_records = std::move(s.spare_records);
    live.triangles = std::move(s.spare_triangles);
    gx_side().teximage_param = C.start_teximage;
    gx_side().pltt_base = C.start_pltt;

    for (int k = 0; k < 12; ++k) {
        s.camera_current[k] = C.view[k] / 4096.0;
        s.camera_between[k] = between_word(P.view, C.view, k, alpha) / 4096.0;
    }
    const std::size_t groups = C.groups.size();
    // Groups that draw nothing end up with an empty range.
    s.range_first.assign(groups, 0);
    s.range_end.assign(groups, 0);
    s.replaying = true;

    int previous_group = -1;
    const int n = std::min<int>(C.entry_count, static_cast<int>(C.entries.size()));
    for (int i = 0; i < n; ++i) {
        const int g = C.entry_group[static_cast<std::size_t>(i)];
        // Group numbers never return once left, so one range per group is enough: it opens at the
        // triangle count on entry and closes at the count when the next group begins.
        if (g != previous_group) {
            const int count = static_cast<int>(gx_state().triangles.size());
            if (previous_group >= 0) s.range_end[static_cast<std::size_t>(previous_group)] = count;
            if (g >= 0) s.range_first[static_cast<std::size_t>(g)] = count;
            previous_group = g;
        }
        replay_entry(C, P, i, alpha);
    }
    // No change of group follows the last one, so its range is closed here.
    if (previous_group >= 0)
        s.range_end[static_cast<std::size_t>(previous_group)] = static_cast<int>(gx_state().triangles.size());
    s.replaying = false;
    // blending stays set: the caller reads the triangles from the live state and then restores.
    return 1;
}

void smoothmotion_restore() {
    Smooth& s = sm();
    if (!s.blending) return;
    GxEngineState& live = gx_state();
    // The buffers must be taken back before the saved state is moved over them.
    s.spare_vertices = std::move(live.vertices);
    s.spare_records = std::move(live.smooth_records);
    s.spare_triangles = std::move(live.triangles);
    live = std::move(s.save.state);
    gx_side().teximage_param = s.save.teximage;
    gx_side().pltt_base = s.save.pltt;
    s.recorder = s.save.recorder;
    s.blending = false;
}

void smoothmotion_eye(double alpha, double eye[3]) {
    const Smooth& s = sm();
    eye[0] = eye[1] = eye[2] = 0;
    if (s.current < 0) return;
    alpha = std::clamp(alpha, 0.0, 1.0);
    const s32* c = s.ring[s.current].view;
    // With a single frame it stands in for both ends, so the eye does not depend on alpha.
    const s32* p = s.previous >= 0 ? s.ring[s.previous].view : c;
    double v[12];
    for (int k = 0; k < 12; ++k) v[k] = between_word(p, c, k, alpha);
    for (int r = 0; r < 3; ++r)
        eye[r] = 0.0 - (v[3 * r] * v[9] + v[3 * r + 1] * v[10] + v[3 * r + 2] * v[11]) / (4096.0 * 4096.0);  // never a negative zero
}

// ---- Groups ----

int smoothmotion_group_count() {
    const Smooth& s = sm();
    return s.current >= 0 ? static_cast<int>(s.ring[s.current].groups.size()) : 0;
}

// Gives the group's smallest x and y, then largest x and y, in the last blend, and returns its
// triangle count. A group without triangles gives 0 and a zeroed box.
int smoothmotion_group_bounds(int group, float box[4]) {
    const Smooth& s = sm();
    box[0] = box[1] = box[2] = box[3] = 0;
    if (group < 0 || group >= static_cast<int>(s.range_first.size())) return 0;
    const int first = s.range_first[static_cast<std::size_t>(group)], end = s.range_end[static_cast<std::size_t>(group)];
    // The blend's list is the live one until the restore, the spare one after it.
    const std::vector<FrameTriangle>& list = s.blending ? gx_state().triangles : s.spare_triangles;
    // The range may come from a blend whose list has since been replaced by a shorter one.
    if (first >= end || end > static_cast<int>(list.size())) return 0;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = first; i < end; ++i)
        for (const FrameVertex& v : list[static_cast<std::size_t>(i)].v) {
            x0 = std::min(x0, v.x);
            y0 = std::min(y0, v.y);
            x1 = std::max(x1, v.x);
            y1 = std::max(y1, v.y);
        }
    box[0] = x0;
    box[1] = y0;
    box[2] = x1;
    box[3] = y1;
    return end - first;
}

void smoothmotion_log_groups(std::FILE* stream, int frame) {
    const Smooth& s = sm();
    if (s.current < 0) return;
    const SmoothMotionFrame& C = s.ring[s.current];
    const SmoothMotionFrame* P = s.previous >= 0 ? &s.ring[s.previous] : nullptr;
    for (std::size_t i = 0; i < C.groups.size(); ++i) {
        const SmGroup& g = C.groups[i];
        // Stays -1 in the log when the group has no partner or either side lacks a world position.
        double moved = -1;
        if (P && g.partner >= 0 && g.partner < static_cast<int>(P->groups.size())) {
            const SmGroup& q = P->groups[static_cast<std::size_t>(g.partner)];
            if (g.has_world && q.has_world) moved = distance3(g.world, q.world);
        }
        int first_op = 0, first_mode = 0;
        if (g.matrix_count > 0) {
            const SmEntry& e = C.entries[static_cast<std::size_t>(C.matrix_ops[static_cast<std::size_t>(g.first_matrix)])];
            first_op = e.opcode;
            first_mode = e.mode;
        }
        std::fprintf(stream,
                     "[interpg] f%d g%zu key %010llx nmtx %d match %d pos %.1f %.1f %.1f moved %.2f first %02x/m%d rel %d %.2f %.2f %.2f\n",
                     frame, i, static_cast<unsigned long long>(g.key()), g.matrix_count, g.partner, g.world[0],
                     g.world[1], g.world[2], moved, first_op, first_mode, g.anchor_kind, g.anchor[0], g.anchor[1],
                     g.anchor[2]);
    }
}

// The pointer is to a ring slot, which two further steps make the write slot, so it should not be
// held across ticks.
const SmoothMotionFrame* smoothmotion_current() {
    const Smooth& s = sm();
    return s.current >= 0 ? &s.ring[s.current] : nullptr;
}
const SmoothMotionFrame* smoothmotion_previous() {
    const Smooth& s = sm();
    return s.previous >= 0 ? &s.ring[s.previous] : nullptr;
}

void smoothmotion_reset_for_test() {
    Smooth& s = sm();
    // Has to run while blending is still set, or the engine would not get its saved state back.
    smoothmotion_restore();
    for (SmoothMotionFrame& f : s.ring) f = SmoothMotionFrame{};
    s.write = 0;
    s.current = s.previous = -1;
    s.enabled = s.recorder = s.replaying = s.blending = false;
    s.last = CameraStep{};
    s.range_first.clear();
    s.range_end.clear();
}
