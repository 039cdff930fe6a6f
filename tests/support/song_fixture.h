// Songs for the custom-song tests and the fuzz seeds, written with libsndfile:
// a 440 Hz tone in any format libsndfile writes.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

// Writes `frames` frames of a 440 Hz tone (channel 1 inverted when `invert`)
// at `rate` to `path`; false when the format is not writable or the write fails.
inline bool write_song(const std::string& path, int format, int rate, int channels, int frames, bool invert = true) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info)) return false;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<short> pcm(static_cast<std::size_t>(frames) * channels);
    std::vector<float> pcm_float(pcm.size());
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const std::size_t at = static_cast<std::size_t>(i) * channels + c;
            pcm[at] = static_cast<short>((c && invert ? -1 : 1) * 8000 * std::sin(2 * M_PI * 440 * i / rate));
            pcm_float[at] = pcm[at] / 32768.0f;
        }
    // The MP3 encoder takes floating-point samples.
    const bool ok = (format & SF_FORMAT_MPEG) ? sf_writef_float(f, pcm_float.data(), frames) == frames
                                              : sf_writef_short(f, pcm.data(), frames) == frames;
    return sf_close(f) == 0 && ok;
}
