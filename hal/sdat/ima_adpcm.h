// IMA ADPCM: the step table, the index moves and the decoding of one 4-bit
// code, shared by the wave archives' decoder and the voice codec.
#pragma once

#include "hosting/types.h"

inline constexpr s16 kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
inline constexpr int kImaIndexMoves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
inline constexpr int kImaLastIndex = 88;

inline int ima_clamp_index(int index) { return index < 0 ? 0 : index > kImaLastIndex ? kImaLastIndex : index; }
inline int ima_clamp_sample(int value) { return value < -32768 ? -32768 : value > 32767 ? 32767 : value; }

// Decodes one code: the predictor and the step index move on; the new sample.
inline int ima_decode_nibble(int nibble, int& predictor, int& index) {
    const int step = kImaSteps[index];
    int difference = step >> 3;
    if (nibble & 1) difference += step >> 2;
    if (nibble & 2) difference += step >> 1;
    if (nibble & 4) difference += step;
    predictor = ima_clamp_sample((nibble & 8) ? predictor - difference : predictor + difference);
    index = ima_clamp_index(index + kImaIndexMoves[nibble & 7]);
    return predictor;
}
