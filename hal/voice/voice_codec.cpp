// The voice codec: IMA ADPCM, one 164-byte block per 20 ms frame (the first
// sample as predictor, the step index, then 320 four-bit codes), and its
// self-test.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "hal/voice/voice.h"

namespace {

constexpr s16 kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kIndexStep[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int g_encoder_index = 0;

int clamp_index(int i) { return i < 0 ? 0 : i > 88 ? 88 : i; }
int clamp_sample(int p) { return p < -32768 ? -32768 : p > 32767 ? 32767 : p; }

int decode_code(int code, int& p, int& i) {
    const int step = kSteps[i];
    int diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    p = clamp_sample(code & 8 ? p - diff : p + diff);
    i = clamp_index(i + kIndexStep[code & 7]);
    return p;
}

int encode_sample(int s, int& p, int& i) {
    const int step = kSteps[i];
    int d = s - p;
    int code = 0;
    if (d < 0) {
        code = 8;
        d = -d;
    }
    int e = step >> 3;
    if (d >= step) {
        code |= 4;
        d -= step;
        e += step;
    }
    if (d >= step >> 1) {
        code |= 2;
        d -= step >> 1;
        e += step >> 1;
    }
    if (d >= step >> 2) {
        code |= 1;
        e += step >> 2;
    }
    p = clamp_sample(code & 8 ? p - e : p + e);
    i = clamp_index(i + kIndexStep[code & 7]);
    return code;
}

}  // namespace

int voice_encoder_index() { return g_encoder_index; }
void voice_encoder_index_set(int index) { g_encoder_index = clamp_index(index); }

void voice_encode_frame(const s16* samples, u8* out) {
    int p = samples[0];
    int i = clamp_index(g_encoder_index);
    out[0] = static_cast<u8>(p & 0xFF);
    out[1] = static_cast<u8>((p >> 8) & 0xFF);
    out[2] = static_cast<u8>(i);
    out[3] = 0;
    std::memset(out + 4, 0, kVoiceCodedBytes - 4);
    for (int k = 0; k < kVoiceFrameSamples; ++k) {
        const int code = encode_sample(samples[k], p, i);
        out[4 + k / 2] |= static_cast<u8>(k & 1 ? code << 4 : code);
    }
    g_encoder_index = i;
}

void voice_decode_frame(const u8* in, s16* samples) {
    int p = static_cast<s16>(static_cast<u16>(in[0] | (in[1] << 8)));
    int i = in[2] > 88 ? 88 : in[2];
    for (int k = 0; k < kVoiceFrameSamples; ++k) {
        const u8 byte = in[4 + k / 2];
        samples[k] = static_cast<s16>(decode_code(k & 1 ? byte >> 4 : byte & 15, p, i));
    }
}

double voice_codec_selftest() {
    const int saved = g_encoder_index;
    g_encoder_index = 0;
    const double step = 2.0 * M_PI * 440.0 / kVoiceRate;
    double phase = 0, signal = 0, error = 0;
    for (int f = 0; f < 50; ++f) {
        s16 in[kVoiceFrameSamples], out[kVoiceFrameSamples];
        for (s16& s : in) {
            s = static_cast<s16>(8000.0 * std::sin(phase));
            phase += step;
            if (phase >= 2.0 * M_PI) phase -= 2.0 * M_PI;
        }
        u8 coded[kVoiceCodedBytes];
        voice_encode_frame(in, coded);
        voice_decode_frame(coded, out);
        if (f == 0) continue;
        for (int k = 0; k < kVoiceFrameSamples; ++k) {
            signal += double(in[k]) * in[k];
            error += double(in[k] - out[k]) * (in[k] - out[k]);
        }
    }
    g_encoder_index = saved;
    const double snr = signal == 0 || error == 0 ? 999.0 : 10.0 * std::log10(signal / error);
    std::fprintf(stderr,
                 "[voice] codec selftest: %d frames of 440 Hz at amplitude 8000 through the shipped IMA ADPCM, SNR "
                 "%.1f dB\n",
                 49, snr);
    return snr;
}
