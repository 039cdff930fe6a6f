// The band renderer's four lanes of SSE2, the instruction set every x86-64
// processor has.
#include "render/raster/raster_band_lanes.h"

namespace band_sse2 {
namespace {

using namespace band_lanes;

// Draws bands and smooths edges four pixels at a time with SSE2 alone. A table of lane masks is
// built at compile time, V wraps the instructions under the names the shared row loop uses, and
// the loop is included after V so that it compiles against these four lanes. The functions at the
// end pass their arguments straight to it. Where SSE2 lacks an instruction, such as a floor, a
// blend, a gather or a 32-bit minimum, V builds the result from comparisons, bit operations or
// single loads.
struct LaneMasks {
    // The alignment makes each 16-byte row a valid address for the aligned load in lane_mask.
    alignas(16) s32 m[16][4];
    constexpr LaneMasks() : m{} {
        // Row i spells out the bits of i, lowest bit first: row 5 is -1, 0, -1, 0.
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 4; ++k) m[i][k] = (i >> k & 1) ? -1 : 0;
    }
};
inline constexpr LaneMasks kLaneMasks{};

// Comparisons here already give lanes of all ones or all zeros, and the bitwise selects below
// depend on that: a partly set lane would mix bits of both inputs.
struct V {
    static constexpr int N = 4;
    using F = __m128;
    using I = __m128i;
    static F set1(float v) { return _mm_set1_ps(v); }
    static I set1i(int v) { return _mm_set1_epi32(v); }
    static I lanes() { return _mm_set_epi32(3, 2, 1, 0); }
    // mask indexes the table directly and must lie in 0..15.
    static F lane_mask(int mask) { return _mm_load_ps(reinterpret_cast<const float*>(kLaneMasks.m[mask])); }
    static F add(F a, F b) { return _mm_add_ps(a, b); }
    static F sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F div(F a, F b) { return _mm_div_ps(a, b); }
    static F cmpge(F a, F b) { return _mm_cmpge_ps(a, b); }
    static F cmple(F a, F b) { return _mm_cmple_ps(a, b); }
    static F cmplt(F a, F b) { return _mm_cmplt_ps(a, b); }
    static F cmpgt(F a, F b) { return _mm_cmpgt_ps(a, b); }
    static F and_(F a, F b) { return _mm_and_ps(a, b); }
    static F or_(F a, F b) { return _mm_or_ps(a, b); }
    static F andnot(F a, F b) { return _mm_andnot_ps(a, b); }
    static int movemask(F a) { return _mm_movemask_ps(a); }
    static F cvt(I a) { return _mm_cvtepi32_ps(a); }
    static I cvtt(F a) { return _mm_cvttps_epi32(a); }
    // floor of lanes in integer range, as the whole part less one where it lies above.
    static I floor_int(F a) {
        // A true comparison is all ones, which is -1 as an integer, so adding it subtracts one.
        // For -1.25 the cut gives -1, which lies above, and the sum is -2; 2.0 stays 2.
        const I i = _mm_cvttps_epi32(a);
        return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), a)));
    }
    static F cast(I a) { return _mm_castsi128_ps(a); }
    static I casti(F a) { return _mm_castps_si128(a); }
    // load, loadi, store and storei need an address that is a multiple of 16 and fault on others;
    // the forms with a u take any address.
    static F load(const float* p) { return _mm_load_ps(p); }
    static F loadu(const float* p) { return _mm_loadu_ps(p); }
    static I loadi(const u32* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(float* p, F a) { _mm_store_ps(p, a); }
    static void storeu(float* p, F a) { _mm_storeu_ps(p, a); }
    static void storei(u32* p, I a) { _mm_store_si128(reinterpret_cast<__m128i*>(p), a); }
    static void storeui(u32* p, I a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a); }
    // Writes the lanes of m (all ones or all zeros each).
    static void store_lanes(u32* p, I a, I m) {
        // Unselected words are read and written back unchanged, so all four must be accessible
        // even when m selects fewer.
        const I old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, old)));
    }
    // Sets the bytes of the lanes of `mask` to v, keeping the others.
    static void merge_bytes(u8* p, u8 v, int mask) {
        u32 word, lanes = 0;
        std::memcpy(&word, p, 4);
        for (int i = 0; i < 4; ++i)
            if (mask >> i & 1) lanes |= 0xFFu << (8 * i);
        // The product repeats v in all four bytes. With mask 5 and v 7, lanes is 0x00FF00FF, so
        // bytes 0 and 2 become 7 and the other two keep their value.
        word = (word & ~lanes) | (v * 0x01010101u & lanes);
        std::memcpy(p, &word, 4);
    }
    static I iand(I a, I b) { return _mm_and_si128(a, b); }
    static I ior(I a, I b) { return _mm_or_si128(a, b); }
    static I ixor(I a, I b) { return _mm_xor_si128(a, b); }
    static I iandnot(I a, I b) { return _mm_andnot_si128(a, b); }
    static I iadd(I a, I b) { return _mm_add_epi32(a, b); }
    static I isrli(I a, int n) { return _mm_srli_epi32(a, n); }
    static I icmpeq(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static I icmpgt(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    // The lane bits of a comparison, as movemask of its lanes.
    static int ge_bits(F a, F b) { return movemask(cmpge(a, b)); }
    static int le_bits(F a, F b) { return movemask(cmple(a, b)); }
    static int lt_bits(F a, F b) { return movemask(cmplt(a, b)); }
    static int gt_bits(F a, F b) { return movemask(cmpgt(a, b)); }
    // The cast keeps the bits as they are; it lets the float movemask collect the integer lanes'
    // sign bits.
    static int ieq_bits(I a, I b) { return movemask(cast(icmpeq(a, b))); }
    static int igt_bits(I a, I b) { return movemask(cast(icmpgt(a, b))); }
    static F channel_factor(I texel, int shift) {
        const F c = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(texel, shift), _mm_set1_epi32(0xFF)));
        return _mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(kInv255Head)), _mm_mul_ps(c, _mm_set1_ps(kInv255Tail)));
    }
    // 0xFF000000 | r << 16 | g << 8 | b with each channel limited to 0..255
    // (the saturating packs).
    static I pack_argb(I a, I r, I g, I b) {
        // Narrowing to signed 16 bits and then to unsigned 8 does the limiting: 300 ends as 255
        // and -5 as 0. The bytes now lie as four b, four g, four r and four a.
        const I bytes = _mm_packus_epi16(_mm_packs_epi32(b, g), _mm_packs_epi32(r, a));
        // The first interleave pairs b with r and g with a; the second brings them to b, g, r, a
        // per pixel, which is a in the top byte of a little-endian word.
        const I mixed = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 8));
        return _mm_unpacklo_epi8(mixed, _mm_srli_si128(mixed, 8));
    }
    static I pack_pixels(I r, I g, I b) { return pack_argb(_mm_set1_epi32(255), r, g, b); }
    static F max(F a, F b) { return _mm_max_ps(a, b); }
    static F min(F a, F b) { return _mm_min_ps(a, b); }
    static I loadui(const u32* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static I select_i(I m, I a, I b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
    // Limits to 0..255 (no 32-bit min and max in SSE2).
    static I clamp255(I v) {
        // Negative lanes are cleared first; the comparison with 255 then finds those still too
        // large.
        v = _mm_andnot_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), v), v);
        const I over = _mm_cmpgt_epi32(v, _mm_set1_epi32(255));
        return _mm_or_si128(_mm_and_si128(over, _mm_set1_epi32(255)), _mm_andnot_si128(over, v));
    }
    // Lanes whose byte is v.
    static int bytes_equal(const u8* p, u8 v) {
        u32 word;
        std::memcpy(&word, p, 4);
        const I eq = _mm_cmpeq_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_set1_epi8(static_cast<char>(v)));
        // The twelve bytes above the loaded word are zero and would match a v of 0, so just the
        // low four bits are kept.
        return _mm_movemask_epi8(eq) & 0xF;
    }
    static int coverage_lanes(const u8* p) { return bytes_equal(p, 1); }
    // Limits to 0..hi.
    static I clamp_to(I v, int hi) {
        v = _mm_andnot_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), v), v);
        // Works as clamp255 does, with hi as the upper limit; hi must be 0 or more.
        const I over = _mm_cmpgt_epi32(v, _mm_set1_epi32(hi));
        return _mm_or_si128(_mm_and_si128(over, _mm_set1_epi32(hi)), _mm_andnot_si128(over, v));
    }
    // words[y x width + x]; built in registers (a vector load of four single
    // stores would stall).
    static I gather(const u32* words, I x, I y, int width) {
        alignas(16) s32 xs[4], ys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), y);
        const std::size_t w = static_cast<std::size_t>(width);
        // The index is formed in std::size_t, one lane at a time. All four lanes are read, so each
        // needs coordinates inside the image, including lanes that are not drawn.
        auto at = [&](int i) {
            return static_cast<int>(words[static_cast<std::size_t>(ys[i]) * w + static_cast<std::size_t>(xs[i])]);
        };
        return _mm_set_epi32(at(3), at(2), at(1), at(0));
    }
    // (v >> shift) & 0xFF of each lane.
    static I byte_of(I v, int shift) { return _mm_and_si128(_mm_srli_epi32(v, shift), _mm_set1_epi32(0xFF)); }
    // The count travels in a register, so n may be a run-time value; 32 or more clears the lanes.
    static I isll(I a, int n) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    // words[index] of each lane.
    // words[index] of every lane (the lanes of the mask among them).
    static I gather_index_lanes(const u32* words, I index, int) { return gather_index(words, index); }
    static I gather_index(const u32* words, I index) {
        alignas(16) u32 at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
        // The arguments run from lane 3 down to lane 0, as _mm_set_epi32 takes the highest lane
        // first.
        return _mm_set_epi32(static_cast<int>(words[at[3]]), static_cast<int>(words[at[2]]),
                             static_cast<int>(words[at[1]]), static_cast<int>(words[at[0]]));
    }
};

#define BAND_LANES_NEAREST
#define BAND_LANES_FILTERED
#include "render/raster/raster_band_simd.inc"

}  // namespace

// The linkable entry points that raster_band_lanes.h declares; the namespace name keeps them apart
// from the same functions of the wider sets.
void band_nearest(int band) { draw_nearest(band); }
void band_bilinear(int band) { draw_bilinear(band); }
void band_trilinear(int band) { draw_trilinear(band); }
int smooth_lanes(const SmoothRow& r, int x, int end, u64* changed) { return smooth_row(r, x, end, changed); }

}  // namespace band_sse2
