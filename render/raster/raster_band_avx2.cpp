// The band renderer's eight lanes of AVX2, used when the processor has it.
// Every function of this namespace is compiled for AVX2 and only these: the
// inline functions of the headers stay SSE2, so none is built with
// instructions an older processor lacks. GCC and clang each have their own
// form of the region.
#include "render/raster/raster_band_lanes.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace band_avx2 {
namespace {

using namespace band_lanes;

struct LaneMasks {
    alignas(32) s32 m[256][8];
    constexpr LaneMasks() : m{} {
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < 8; ++k) m[i][k] = (i >> k & 1) ? -1 : 0;
    }
};
inline constexpr LaneMasks kLaneMasks{};

// The bytes of the lanes of an 8-bit mask.
struct ByteLanes {
    u64 m[256];
    constexpr ByteLanes() : m{} {
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < 8; ++k)
                if (i >> k & 1) m[i] |= u64{0xFF} << (8 * k);
    }
};
inline constexpr ByteLanes kByteLanes{};

struct V {
    static constexpr int N = 8;
    using F = __m256;
    using I = __m256i;
    static F set1(float v) { return _mm256_set1_ps(v); }
    static I set1i(int v) { return _mm256_set1_epi32(v); }
    static I lanes() { return _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0); }
    static F lane_mask(int mask) { return _mm256_load_ps(reinterpret_cast<const float*>(kLaneMasks.m[mask])); }
    static F add(F a, F b) { return _mm256_add_ps(a, b); }
    static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F div(F a, F b) { return _mm256_div_ps(a, b); }
    static F cmpge(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
    static F cmple(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
    static F cmplt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
    static F cmpgt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
    static F and_(F a, F b) { return _mm256_and_ps(a, b); }
    static F or_(F a, F b) { return _mm256_or_ps(a, b); }
    static F andnot(F a, F b) { return _mm256_andnot_ps(a, b); }
    static int movemask(F a) { return _mm256_movemask_ps(a); }
    static F cvt(I a) { return _mm256_cvtepi32_ps(a); }
    static I cvtt(F a) { return _mm256_cvttps_epi32(a); }
    // floor of lanes in integer range.
    static I floor_int(F a) { return _mm256_cvttps_epi32(_mm256_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)); }
    static F cast(I a) { return _mm256_castsi256_ps(a); }
    static I casti(F a) { return _mm256_castps_si256(a); }
    static F load(const float* p) { return _mm256_load_ps(p); }
    static F loadu(const float* p) { return _mm256_loadu_ps(p); }
    static I loadi(const u32* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(float* p, F a) { _mm256_store_ps(p, a); }
    static void storeu(float* p, F a) { _mm256_storeu_ps(p, a); }
    static void storei(u32* p, I a) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), a); }
    static void storeui(u32* p, I a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a); }
    // A blend of what is there (the masked store is slow on some processors;
    // the row is this lane's alone).
    static void store_lanes(u32* p, I a, I m) {
        const I old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(old, a, m));
    }
    static void merge_bytes(u8* p, u8 v, int mask) {
        u64 word;
        std::memcpy(&word, p, 8);
        const u64 lanes = kByteLanes.m[mask];
        word = (word & ~lanes) | (v * 0x0101010101010101ull & lanes);
        std::memcpy(p, &word, 8);
    }
    static I iand(I a, I b) { return _mm256_and_si256(a, b); }
    static I ior(I a, I b) { return _mm256_or_si256(a, b); }
    static I ixor(I a, I b) { return _mm256_xor_si256(a, b); }
    static I iandnot(I a, I b) { return _mm256_andnot_si256(a, b); }
    static I iadd(I a, I b) { return _mm256_add_epi32(a, b); }
    static I isrli(I a, int n) { return _mm256_srli_epi32(a, n); }
    static I icmpeq(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static I icmpgt(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    // (v >> shift) & 0xFF of each lane, shift a whole byte: one shuffle.
    static I byte_of(I v, int shift) {
        const char b = static_cast<char>(shift / 8), z = static_cast<char>(0x80);
        const char b4 = static_cast<char>(b + 4), b8 = static_cast<char>(b + 8), b12 = static_cast<char>(b + 12);
        return _mm256_shuffle_epi8(v, _mm256_setr_epi8(b, z, z, z, b4, z, z, z, b8, z, z, z, b12, z, z, z, b, z, z, z, b4,
                                                       z, z, z, b8, z, z, z, b12, z, z, z));
    }
    static F channel_factor(I texel, int shift) {
        const F c = _mm256_cvtepi32_ps(byte_of(texel, shift));
        return _mm256_add_ps(_mm256_mul_ps(c, _mm256_set1_ps(kInv255Head)), _mm256_mul_ps(c, _mm256_set1_ps(kInv255Tail)));
    }
    static I clamp_byte(I v) {
        return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
    }
    // a << 24 | r << 16 | g << 8 | b with each channel limited to 0..255: the
    // saturating packs leave, in each half, the four blues, greens, reds and
    // alphas in turn, and one shuffle puts every pixel's four together.
    static I pack_argb(I a, I r, I g, I b) {
        const I bytes = _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, a));
        const I order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13, 2,
                                         6, 10, 14, 3, 7, 11, 15);
        return _mm256_shuffle_epi8(bytes, order);
    }
    static I pack_pixels(I r, I g, I b) { return pack_argb(_mm256_set1_epi32(255), r, g, b); }
    static F max(F a, F b) { return _mm256_max_ps(a, b); }
    static F min(F a, F b) { return _mm256_min_ps(a, b); }
    static I loadui(const u32* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static I select_i(I m, I a, I b) { return _mm256_blendv_epi8(b, a, m); }
    static I clamp255(I v) { return clamp_byte(v); }
    static int bytes_equal(const u8* p, u8 v) {
        u64 word;
        std::memcpy(&word, p, 8);
        const __m128i eq =
            _mm_cmpeq_epi8(_mm_cvtsi64_si128(static_cast<long long>(word)), _mm_set1_epi8(static_cast<char>(v)));
        return _mm_movemask_epi8(eq) & 0xFF;
    }
    static int coverage_lanes(const u8* p) { return bytes_equal(p, 1); }
    static I clamp_to(I v, int hi) {
        return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(hi));
    }
    // words[y x width + x] by eight single loads, which on some processors
    // (the first Zen generations among them) take about half the time of the
    // gather instruction. A width that is a power of two (every wrapping
    // one) takes a shift for the multiply.
    static I gather(const u32* words, I x, I y, int width) {
        const I row = (width & (width - 1)) == 0
                          ? _mm256_sll_epi32(y, _mm_cvtsi32_si128(__builtin_ctz(static_cast<unsigned>(width))))
                          : _mm256_mullo_epi32(y, _mm256_set1_epi32(width));
        return gather_index(words, _mm256_add_epi32(row, x));
    }
    static I isll(I a, int n) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    // words[index] of each lane, as gather does.
    static I gather_index(const u32* words, I index) {
        alignas(32) u32 at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
        return _mm256_setr_epi32(static_cast<int>(words[at[0]]), static_cast<int>(words[at[1]]),
                                 static_cast<int>(words[at[2]]), static_cast<int>(words[at[3]]),
                                 static_cast<int>(words[at[4]]), static_cast<int>(words[at[5]]),
                                 static_cast<int>(words[at[6]]), static_cast<int>(words[at[7]]));
    }
};

#include "render/raster/raster_band_simd.inc"

}  // namespace

void band_nearest(int band) { draw_nearest(band); }
void band_bilinear(int band) { draw_bilinear(band); }
void band_trilinear(int band) { draw_trilinear(band); }
int smooth_lanes(const SmoothRow& r, int x, int end, u64* changed) { return smooth_row(r, x, end, changed); }

}  // namespace band_avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
