// The band renderer's sixteen lanes of AVX-512 (with its double-word, byte-word and short-vector
// sets), used when the processor has them; compiled apart as the AVX2 lanes
// are. Lane masks are the instruction set's own mask registers, widened to
// full lanes where the shared row loop wants a vector.
#include "render/raster/raster_band_lanes.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512bw,avx512vl")
#endif
namespace band_avx512 {
namespace {

using namespace band_lanes;

// Gives the shared row loop its vector operations, sixteen pixels at a time. The loop is included
// after V inside the same unnamed namespace, and the functions at the end pass a band or a
// smoothing row to it. AVX-512 comparisons yield one bit per lane, so they are widened here to
// lanes of all ones or all zeros; and_, or_, iand and the like can then combine them as ordinary
// vectors. Operations that need a mask register turn such a vector back into bits.
struct V {
    static constexpr int N = 16;
    using F = __m512;
    using I = __m512i;
    // Bit i of m becomes lane i: 0x0005 sets lanes 0 and 2 to all ones and the rest to zero.
    static F from_mask(__mmask16 m) { return _mm512_castsi512_ps(_mm512_movm_epi32(m)); }
    static I from_mask_i(__mmask16 m) { return _mm512_movm_epi32(m); }
    // Reads just the sign bit of each lane, which is enough to undo from_mask_i.
    static __mmask16 to_mask(I m) { return _mm512_movepi32_mask(m); }
    static F set1(float v) { return _mm512_set1_ps(v); }
    static I set1i(int v) { return _mm512_set1_epi32(v); }
    static I lanes() { return _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0); }
    static F lane_mask(int mask) { return from_mask(static_cast<__mmask16>(mask)); }
    static F add(F a, F b) { return _mm512_add_ps(a, b); }
    static F sub(F a, F b) { return _mm512_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm512_mul_ps(a, b); }
    static F div(F a, F b) { return _mm512_div_ps(a, b); }
    // The float comparisons are ordered, so a lane with a NaN in either operand comes out false.
    static F cmpge(F a, F b) { return from_mask(_mm512_cmp_ps_mask(a, b, _CMP_GE_OS)); }
    static F cmple(F a, F b) { return from_mask(_mm512_cmp_ps_mask(a, b, _CMP_LE_OS)); }
    static F cmplt(F a, F b) { return from_mask(_mm512_cmp_ps_mask(a, b, _CMP_LT_OS)); }
    static F cmpgt(F a, F b) { return from_mask(_mm512_cmp_ps_mask(a, b, _CMP_GT_OS)); }
    static F and_(F a, F b) { return _mm512_and_ps(a, b); }
    static F or_(F a, F b) { return _mm512_or_ps(a, b); }
    // The first operand is the one inverted: ~a & b.
    static F andnot(F a, F b) { return _mm512_andnot_ps(a, b); }
    static int movemask(F a) { return static_cast<int>(to_mask(_mm512_castps_si512(a))); }
    static F cvt(I a) { return _mm512_cvtepi32_ps(a); }
    static I cvtt(F a) { return _mm512_cvttps_epi32(a); }
    // floor of lanes in integer range.
    static I floor_int(F a) {
        // Rounds down before converting because the conversion alone cuts towards zero: -1.25
        // becomes -2.0 and then -2, where a bare conversion would give -1.
        return _mm512_cvttps_epi32(_mm512_roundscale_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    }
    static F cast(I a) { return _mm512_castsi512_ps(a); }
    static I casti(F a) { return _mm512_castps_si512(a); }
    // The row loop's stack arrays are aligned for eight lanes only: every
    // load and store here takes any address.
    static F load(const float* p) { return _mm512_loadu_ps(p); }
    static F loadu(const float* p) { return _mm512_loadu_ps(p); }
    static I loadi(const u32* p) { return _mm512_loadu_si512(p); }
    static void store(float* p, F a) { _mm512_storeu_ps(p, a); }
    static void storeu(float* p, F a) { _mm512_storeu_ps(p, a); }
    static void storei(u32* p, I a) { _mm512_storeu_si512(p, a); }
    static void storeui(u32* p, I a) { _mm512_storeu_si512(p, a); }
    // The masked store leaves the words of unselected lanes untouched in memory, rather than
    // rewriting their old values.
    static void store_lanes(u32* p, I a, I m) { _mm512_mask_storeu_epi32(p, to_mask(m), a); }
    // Bit i of mask selects p[i], so 0x0003 changes p[0] and p[1]. Sixteen bytes are read and
    // written back whatever the mask, so all of them must be accessible and no other thread may be
    // writing them meanwhile.
    static void merge_bytes(u8* p, u8 v, int mask) {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i now = _mm_mask_blend_epi8(static_cast<__mmask16>(mask), old, _mm_set1_epi8(static_cast<char>(v)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), now);
    }
    static I iand(I a, I b) { return _mm512_and_si512(a, b); }
    static I ior(I a, I b) { return _mm512_or_si512(a, b); }
    static I ixor(I a, I b) { return _mm512_xor_si512(a, b); }
    static I iandnot(I a, I b) { return _mm512_andnot_si512(a, b); }
    static I iadd(I a, I b) { return _mm512_add_epi32(a, b); }
    static I isrli(I a, int n) { return _mm512_srli_epi32(a, static_cast<unsigned>(n)); }
    static I icmpeq(I a, I b) { return from_mask_i(_mm512_cmpeq_epi32_mask(a, b)); }
    static I icmpgt(I a, I b) { return from_mask_i(_mm512_cmpgt_epi32_mask(a, b)); }
    // Yields the byte at `shift` divided by 255 through the head and tail products, whose sum is
    // checked against the division in raster_band_lanes.h. A byte of 255 gives exactly 1.
    static F channel_factor(I texel, int shift) {
        const F c = _mm512_cvtepi32_ps(_mm512_and_si512(isrli(texel, shift), _mm512_set1_epi32(0xFF)));
        return _mm512_add_ps(_mm512_mul_ps(c, _mm512_set1_ps(kInv255Head)), _mm512_mul_ps(c, _mm512_set1_ps(kInv255Tail)));
    }
    static I clamp_byte(I v) {
        return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), _mm512_set1_epi32(255));
    }
    // Each channel is limited before its shift; a green of 256 would otherwise spill into red's
    // bits.
    static I pack_argb(I a, I r, I g, I b) {
        return _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(clamp_byte(a), 24), _mm512_slli_epi32(clamp_byte(r), 16)),
                               _mm512_or_si512(_mm512_slli_epi32(clamp_byte(g), 8), clamp_byte(b)));
    }
    static I pack_pixels(I r, I g, I b) {
        return _mm512_or_si512(
            _mm512_or_si512(_mm512_set1_epi32(static_cast<int>(0xFF000000u)), _mm512_slli_epi32(clamp_byte(r), 16)),
            _mm512_or_si512(_mm512_slli_epi32(clamp_byte(g), 8), clamp_byte(b)));
    }
    static F max(F a, F b) { return _mm512_max_ps(a, b); }
    static F min(F a, F b) { return _mm512_min_ps(a, b); }
    static I loadui(const u32* p) { return _mm512_loadu_si512(p); }
    // Takes a where m is set and b elsewhere; the blend instruction wants them in the opposite
    // order.
    static I select_i(I m, I a, I b) { return _mm512_mask_blend_epi32(to_mask(m), b, a); }
    static I clamp255(I v) { return clamp_byte(v); }
    static int bytes_equal(const u8* p, u8 v) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return static_cast<int>(_mm_cmpeq_epi8_mask(bytes, _mm_set1_epi8(static_cast<char>(v))));
    }
    static int coverage_lanes(const u8* p) { return bytes_equal(p, 1); }
    // hi must not be negative, since the upper limit is applied last and would then win over the
    // zero.
    static I clamp_to(I v, int hi) {
        return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), _mm512_set1_epi32(hi));
    }
    static I gather(const u32* words, I x, I y, int width) {
        // The index is y x width + x in 32 bits: x 3, y 2 and width 64 give 131. The gather has no
        // mask, so even lanes whose result is later dropped need coordinates inside the image.
        const I index = _mm512_add_epi32(_mm512_mullo_epi32(y, _mm512_set1_epi32(width)), x);
        return _mm512_i32gather_epi32(index, words, 4);
    }
    // (v >> shift) & 0xFF of each lane.
    static I byte_of(I v, int shift) { return _mm512_and_si512(_mm512_srli_epi32(v, shift), _mm512_set1_epi32(0xFF)); }
    static I isll(I a, int n) { return _mm512_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    // words[index] of each lane.
    static I gather_index(const u32* words, I index) { return _mm512_i32gather_epi32(index, words, 4); }
};

#include "render/raster/raster_band_simd.inc"

}  // namespace

// These functions stand outside the unnamed namespace so that other units can link to them. V and
// the row loop stay inside it, because every instruction set compiles its own under the same
// names.
void band_nearest(int band) { draw_nearest(band); }
void band_bilinear(int band) { draw_bilinear(band); }
void band_trilinear(int band) { draw_trilinear(band); }
int smooth_lanes(const SmoothRow& r, int x, int end, u64* changed) { return smooth_row(r, x, end, changed); }

}  // namespace band_avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
