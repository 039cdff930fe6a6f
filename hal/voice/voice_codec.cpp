// The voice codec: IMA ADPCM, one 164-byte block per 20 ms frame (the first
// sample as predictor, the step index, then 320 four-bit codes), and its
// self-test.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "hal/sdat/ima_adpcm.h"
#include "hal/voice/voice.h"

namespace {

// Carried from one encoded frame to the next, so quantising resumes at the step size the signal
// had reached. Byte 2 of each block repeats it, which lets a block decode without the ones before
// it.
int g_encoder_index = 0;

// The predictor moves by e, the amount the code bits rebuild, not by the true difference, so the
// encoder tracks what the decoder will hold and errors don't pile up. With step 16 and a
// difference of -30, the code goes 8, 12, 14, 15 while e goes 2, 18, 26, 30, and p falls by 30.
int encode_sample(int s, int& p, int& i) {
    const int step = kImaSteps[i];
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
    p = ima_clamp_sample(code & 8 ? p - e : p + e);
    i = ima_clamp_index(i + kImaIndexMoves[code & 7]);
    return code;
}

}  // namespace

int voice_encoder_index() { return g_encoder_index; }
void voice_encoder_index_set(int index) { g_encoder_index = ima_clamp_index(index); }

void voice_encode_frame(const s16* samples, u8* out) {
    int p = samples[0];
    int i = ima_clamp_index(g_encoder_index);
    out[0] = static_cast<u8>(p & 0xFF);
    out[1] = static_cast<u8>((p >> 8) & 0xFF);
    out[2] = static_cast<u8>(i);
    out[3] = 0;
    // The codes are ORed in below, so the bytes must start at zero. Even samples take the low half
    // of a byte and odd samples the high half.
    std::memset(out + 4, 0, kVoiceCodedBytes - 4);
    for (int k = 0; k < kVoiceFrameSamples; ++k) {
        const int code = encode_sample(samples[k], p, i);
        out[4 + k / 2] |= static_cast<u8>(k & 1 ? code << 4 : code);
    }
    g_encoder_index = i;
}

void voice_decode_frame(const u8* in, s16* samples) {
    int p = static_cast<s16>(static_cast<u16>(in[0] | (in[1] << 8)));
    // The step table ends at index 88 but a received byte can hold up to 255, so it is limited
    // before use.
    int i = in[2] > 88 ? 88 : in[2];
    for (int k = 0; k < kVoiceFrameSamples; ++k) {
        const u8 byte = in[4 + k / 2];
        samples[k] = static_cast<s16>(ima_decode_nibble(k & 1 ? byte >> 4 : byte & 15, p, i));
    }
}

// Returns the signal-to-noise ratio in dB, or 999 when either sum is zero. It encodes through the
// shared step index, so that is saved first and put back afterwards.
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
        // The first frame starts from index 0, the smallest step, and is left out while the step
        // size catches up with the tone.
        if (f == 0) continue;
        for (int k = 0; k < kVoiceFrameSamples; ++k) {
            signal += double(in[k]) * in[k];
            error += double(in[k] - out[k]) * (in[k] - out[k]);
        }
    }
    g_encoder_index = saved;
    const double snr = signal == 0 || error == 0 ? 999.0 : 10.0 * std::log10(signal / error);
    std::fprintf(stderr,
                 "[voice] codec selftest: %d frames of 440 Hz at amplitude 8000 through the shipped IMA ADPCM, SNR %.1f dB\n",
                 49, snr);
    return snr;
}
