// Proximity voice: the codec's round trip, the packet filter, the ring and
// its jitter start, the distance gain and staleness, the mixing hook, the
// test tone's pace, device choice on SDL's disk driver, an audio system
// without recording, and a peer's tone arriving in the disk driver's output
// file at the level its distance gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hal/online/comms_seam.h"
#include "hal/sdat/playback/audio_out.h"
#include "hal/sdat/playback/mixer.h"
#include "hal/voice/voice.h"
#include "host/settings/settings.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "tests/hal/online/sync_world.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

// The voice code's millisecond clock, moved by hand, so ages and rates are exact. Tests that
// advance it do not put it back; the tone test counts on it starting at 5000, as its loop to 7000
// is meant to be two seconds.
u32 g_ms = 5000;
u32 voice_clock() { return g_ms; }

// A 440 Hz sine in frames of 320 samples, the phase running on.
std::vector<s16> sine(int frames, double amplitude, double hz = 440) {
    // Sized for whole frames: two frames give 640 samples. The index runs over the full buffer, so
    // a frame boundary causes no jump in the wave.
    std::vector<s16> out(static_cast<std::size_t>(frames * kVoiceFrameSamples));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<s16>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / kVoiceRate));
    return out;
}

std::vector<u8> packet(int slot, u32 sequence, int count, const s16* pcm) {
    // Room for the largest packet, cut afterwards to the length the builder returns: 340 bytes for
    // two frames, 176 for one, the difference being one coded frame of 164 bytes (a 4-byte header
    // and 320 samples at 4 bits).
    std::vector<u8> p(kVoicePacketBytes);
    p.resize(static_cast<std::size_t>(voice_build_packet(p.data(), slot, sequence, pcm, count)));
    return p;
}

// This console in slot 0 and a peer in slot 1, each with a player record.
struct Listener {
    sync_test::World world;
    CommsTransport table;
    explicit Listener(s32 peer_x) {
        world.add(0);
        // Positions carry 12 fraction bits: 1254 << 12 comes back from the gain update as a
        // distance of 1254.
        world.add(1).x = peer_x;
        sync_test::g_world = &world;
        sync_test::g_rec = sync_test::Recorder{};
        sync_test::g_rec.slot = 0;
        table = sync_test::recorder_table();
        comms_install_transport(&table);
        // The voice state starts over on the hand-moved clock, so a peer's ring, sequence numbers
        // and age do not carry over from an earlier test.
        voice_reset_for_tests(voice_clock);
    }
    // Takes back both pointers before the members they point to are destroyed, so the seam and the
    // sync helpers are not left pointing into a dead listener.
    ~Listener() {
        comms_install_transport(nullptr);
        sync_test::g_world = nullptr;
    }
    // The peer's first frames of `pcm`, one a packet.
    void hear(const std::vector<s16>& pcm, u32 frames) {
        // The frame number doubles as the packet's sequence, starting at 0. The caller must pass
        // at least `frames` times 320 samples, and three frames are needed before the peer starts
        // to play.
        for (u32 f = 0; f < frames; ++f) {
            const std::vector<u8> p = packet(1, f, 1, &pcm[f * kVoiceFrameSamples]);
            voice_accept_packet(p.data(), static_cast<int>(p.size()), 1);
        }
    }
};

TEST(VoiceCodec, TheRoundTripOfASineKeepsItsSignalToNoiseRatio) {
    voice_reset_for_tests(voice_clock);
    const std::vector<s16> in = sine(50, 8000);
    double signal = 0, error = 0;
    for (int f = 0; f < 50; ++f) {
        u8 coded[kVoiceCodedBytes];
        s16 out[kVoiceFrameSamples];
        voice_encode_frame(&in[static_cast<std::size_t>(f * kVoiceFrameSamples)], coded);
        // Byte 3 of a coded frame's header stays zero and byte 2 holds the step index. The IMA
        // step table has 89 entries, so 88 is the last valid index.
        EXPECT_EQ(coded[3], 0);
        EXPECT_LE(coded[2], 88);
        voice_decode_frame(coded, out);
        // The first frame is coded but not scored: an adaptive step needs some samples to grow to
        // the signal. That leaves 49 scored frames, the count the self-test's line also gives.
        if (f == 0) continue;
        for (int k = 0; k < kVoiceFrameSamples; ++k) {
            const double s = in[static_cast<std::size_t>(f * kVoiceFrameSamples + k)];
            signal += s * s;
            error += (s - out[k]) * (s - out[k]);
        }
    }
    // A ratio of energies, hence the factor 10: at 20 dB the error holds a hundredth of the
    // signal's energy.
    const double snr = 10 * std::log10(signal / error);
    EXPECT_GT(snr, 20.0) << "IMA ADPCM at 4 bits keeps a 440 Hz sine well above 20 dB";
    // The self-test measures the same and prints its line.
    StderrCapture err;
    const double self = voice_codec_selftest();
    EXPECT_GT(self, 20.0);
    // The upper bound makes an infinite ratio fail, which is what an error sum of zero would give.
    EXPECT_LT(self, 999.0);
    EXPECT_NE(err.text().find("[voice] codec selftest: 49 frames of 440 Hz at amplitude 8000 through the shipped IMA "
                              "ADPCM, SNR "),
              std::string::npos);
    // A header index past 88 decodes as 88, never past the table.
    u8 coded[kVoiceCodedBytes] = {};
    // Every 4-bit code is 7, the largest upward move, and the predictor starts at 0. At index 88
    // the step is 32767, so the output climbs at once to the 16-bit ceiling and must stay clamped
    // there instead of wrapping negative.
    coded[2] = 200;
    std::memset(coded + 4, 0x77, kVoiceCodedBytes - 4);
    s16 out[kVoiceFrameSamples];
    voice_decode_frame(coded, out);
    EXPECT_EQ(out[kVoiceFrameSamples - 1], 32767);
}

TEST(VoicePackets, GoodBadAndDuplicate) {
    voice_reset_for_tests(voice_clock);
    const std::vector<s16> pcm = sine(2, 4000);
    struct Case {
        const char* name;
        int slot;
        std::vector<u8> bytes;
        int want;
    };
    // All three start as the same valid two-frame packet and then have one header byte spoiled:
    // byte 6 is the frame count, byte 4 the version. A rejection can therefore be laid to that
    // byte alone.
    std::vector<u8> count0 = packet(2, 100, 2, pcm.data()), count3 = count0, v2 = count0;
    count0[6] = 0;
    count3[6] = 3;
    v2[4] = 2;
    std::vector<u8> short175 = packet(2, 200, 1, pcm.data());
    // One byte short of the 176 that a single frame needs; the cut below is likewise one byte
    // short of the 340 for two frames.
    short175.resize(175);
    std::vector<u8> cut = packet(2, 200, 2, pcm.data());
    cut.resize(339);
    // The order matters, since the cases share one filter state. The bad packets for slot 2 carry
    // sequences 100 and 200, yet sequence 10 is taken after them, so a rejected packet must not
    // advance the slot. Two frames at sequence 10 cover 10 and 11, which makes 11 a duplicate and
    // 12 new. Slot 4 may use 10 again because sequences are tracked by slot.
    const Case cases[] = {
        {"frame count 0", 2, count0, -1},
        {"frame count 3", 2, count3, -1},
        {"175 bytes", 2, short175, -1},
        {"two frames in 339 bytes", 2, cut, -1},
        {"version 2", 2, v2, -1},
        {"slot 16", 16, packet(2, 10, 2, pcm.data()), -1},
        {"sequence 10, two frames", 2, packet(2, 10, 2, pcm.data()), 1},
        {"sequence 10 again", 2, packet(2, 10, 2, pcm.data()), 0},
        {"sequence 11: the last accepted", 2, packet(2, 11, 1, pcm.data()), 0},
        {"sequence 12", 2, packet(2, 12, 1, pcm.data()), 1},
        {"one frame in 176 bytes", 3, packet(3, 0, 1, pcm.data()), 1},
        {"another slot's sequence 10", 4, packet(4, 10, 2, pcm.data()), 1},
    };
    // Running totals, compared after each case, so a packet that raised the wrong counter, or two
    // of them, is caught at its own name.
    u64 bad = 0, dup = 0, rx = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(voice_accept_packet(c.bytes.data(), static_cast<int>(c.bytes.size()), c.slot), c.want) << c.name;
        bad += c.want < 0;
        dup += c.want == 0;
        rx += c.want > 0;
        EXPECT_EQ(voice_counters().bad, bad) << c.name;
        EXPECT_EQ(voice_counters().dup, dup) << c.name;
        EXPECT_EQ(voice_counters().rx, rx) << c.name;
    }
    EXPECT_EQ(voice_peer(2)->last_sequence, 12u);
}

TEST(VoicePlayback, TheRingKeepsTwelveFramesAndPlaysFromTheThird) {
    voice_reset_for_tests(voice_clock);
    // Each frame a constant of its own number, so the ring shows which are left.
    std::vector<s16> pcm(kVoiceFrameSamples);
    // Thirteen frames go into a ring of twelve, with values 1000 to 13000; the last one has to
    // push out the frame of 1000.
    for (u32 f = 0; f < 13; ++f) {
        for (s16& s : pcm) s = static_cast<s16>(1000 * (f + 1));
        const std::vector<u8> p = packet(1, f, 1, pcm.data());
        ASSERT_EQ(voice_accept_packet(p.data(), static_cast<int>(p.size()), 1), 1);
        // Playback is held back until the third frame, so 960 samples, 60 ms at 16000 Hz, are in
        // hand to cover uneven arrival.
        EXPECT_EQ(voice_peer(1)->playing, f >= 2) << "after frame " << f + 1;
    }
    const VoicePeer* p = voice_peer(1);
    EXPECT_EQ(p->fill, kVoiceRingSamples);
    // The oldest left is the second frame (value about 2000).
    EXPECT_NEAR(p->ring[p->read + 100], 2000, 200);
}

TEST(VoiceGains, DistanceGainAndStaleness) {
    // The arguments are distance, volume in percent, near and far. Up to near the gain is the
    // volume; beyond it the gain falls as ln(far / distance) / ln(far / near), reaching 0 at far.
    // For 1254 that is ln(2.45) / ln(6), about 0.896 / 1.792 = 0.5.
    EXPECT_FLOAT_EQ(voice_distance_gain(512, 80, 512, 3072), 0.8f);
    EXPECT_FLOAT_EQ(voice_distance_gain(3072, 80, 512, 3072), 0.0f);
    EXPECT_NEAR(voice_distance_gain(1254, 100, 512, 3072), 0.5, 0.01) << "about half at 1,254 units";
    // With near equal to far the logarithm of their ratio is 0, so the far limit has to be settled
    // before dividing. The next case has near beyond far, and there near wins: 1000 lies within
    // 2000 and gets the full gain.
    EXPECT_FLOAT_EQ(voice_distance_gain(1000, 100, 600, 600), 0.0f);
    EXPECT_FLOAT_EQ(voice_distance_gain(1000, 100, 2000, 600), 1.0f) << "near covers it";

    // Through the players' records: the local player in slot 0, the peer in 1.
    Listener l(1254 << 12);
    l.hear(sine(3, 4000), 3);
    voice_update_gains();
    EXPECT_EQ(voice_peer(1)->distance, 1254);
    // The default volume of 80 scales the half gain at 1254 units to about 0.4.
    EXPECT_NEAR(voice_peer(1)->target_gain, 0.8 * std::log(3072.0 / 1254) / std::log(6.0), 1e-4);
    EXPECT_EQ(voice_peer(0)->distance, -1) << "the local slot";
    // The clock has stood still since the packets were heard, so the peer's age is exactly 400
    // here and 401 after the next step. The limit itself still counts as fresh.
    g_ms += 400;
    voice_update_gains();
    EXPECT_TRUE(voice_peer(1)->playing) << "400 ms of silence keeps the peer";
    g_ms += 1;
    voice_update_gains();
    EXPECT_FALSE(voice_peer(1)->playing) << "401 ms resets it";
    EXPECT_EQ(voice_peer(1)->fill, 0);
}

TEST(VoiceMix, TheHookAddsTheRampedVoiceAndStopsWhenTheRingRunsDry) {
    Listener l(0);
    // Three frames, the fewest that start playback, of a constant level, so the mixed output shows
    // the gain directly. Both players stand at the same place, which gives the full volume of 0.8.
    l.hear(std::vector<s16>(3 * kVoiceFrameSamples, 10000), 3);
    voice_update_gains();
    ASSERT_FLOAT_EQ(voice_peer(1)->target_gain, 0.8f);
    // 960 samples at 32000/65536 a frame last about 1,966 output frames.
    std::vector<s16> out(2 * 4096, 100);
    // The gain moves from 0 to its target across this call's 1024 frames. At frame 1000 it is 0.8
    // * 1000 / 1024, about 0.78, so the voice adds about 7812 to the 100 already in the buffer.
    // Samples are interleaved stereo, hence the index 2 * 1000.
    voice_mix_hook(out.data(), 1024);
    EXPECT_EQ(out[0], 100) << "the gain ramps up from 0";
    EXPECT_NEAR(out[2 * 1000], 100 + 0.8 * 1000 / 1024 * 10000, 700);
    EXPECT_EQ(out[2 * 1000], out[2 * 1000 + 1]) << "both channels";
    EXPECT_FLOAT_EQ(voice_peer(1)->applied_gain, 0.8f);
    // The offset of 2048 samples is the 1024 stereo frames already mixed. The ring lasts to about
    // output frame 1966, so it empties within this call, and the rest of the buffer must keep its
    // 100.
    voice_mix_hook(out.data() + 2048, 3072);
    EXPECT_FALSE(voice_peer(1)->playing) << "ran dry";
    EXPECT_EQ(out[2 * 4000], 100) << "nothing past the end";
    std::vector<s16> loud(2, 32000);
    voice_peer(1)->playing = true;
    voice_peer(1)->fill = 100;
    voice_mix_hook(loud.data(), 1);
    EXPECT_LE(loud[0], 32767);
}

// A fresh process with voice switched on in its settings.
void voice_on(const TempDir& dir, const std::string& extra = "") {
    // `extra` is pasted in before the closing brace, so it must bring its own leading comma, as
    // the volume setting in the output test does.
    dir.write("settings.json", "{\"VoiceEnabled\": true" + extra + "}");
    set_current_dir(dir.path());
    // Reads the settings again after the file is in place; before that, the voice switch would not
    // be found.
    settings_reset_for_test(dir.path().c_str());
}

TEST(VoiceFrame, TheTestToneMakesFiftyFramesASecondAndSendsTwoAPacket) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        voice_on(dir);
        env_set("VORNAX_VOICE_TEST_TONE", "1");
        env_set("VORNAX_VOICE_REPORT", "1");
        sync_test::g_rec = sync_test::Recorder{};
        sync_test::g_rec.slot = 2;
        CommsTransport table = sync_test::recorder_table();
        comms_install_transport(&table);
        voice_reset_for_tests(voice_clock);
        StderrCapture err;
        // Frames at uneven intervals over two seconds of the voice clock.
        const int steps[] = {3, 17, 40, 1, 25, 9};
        for (int i = 0; g_ms < 7000; ++i) {
            voice_frame();
            g_ms += static_cast<u32>(steps[i % 6]);
        }
        voice_frame();
        const VoiceCounters& n = voice_counters();
        // 2000 ms at 20 ms a frame is 100; one fewer is allowed for the remainder at the end.
        c.expect(n.cap >= 99 && n.cap <= 100, "two seconds of the tone: about 100 frames, got " + std::to_string(n.cap));
        // Integer division: with 99 frames made, 49 packets have gone and the odd frame waits for
        // a partner.
        c.eq(n.tx, n.cap / 2, "two frames a packet");
        c.eq(sync_test::g_rec.sent.size(), static_cast<std::size_t>(n.tx), "packets sent");
        if (!sync_test::g_rec.sent.empty()) {
            const std::vector<u8>& p = sync_test::g_rec.sent.back();
            c.eq(p.size(), static_cast<std::size_t>(kVoicePacketBytes), "340 bytes");
            c.eq(int{p[5]}, 2, "the sender's slot");
            c.eq(int{p[6]}, 2, "two frames");
        }
        c.contains(err.text(), "[voice] VoiceEnabled -> ON\n", "enable line");
        c.contains(err.text(), "a generated 440 Hz tone replaces the microphone and NO recording device is opened",
                   "tone line");
        c.expect(err.text().find("capture open") == std::string::npos, "no device opened");
        // The first report comes before any frame is made, so its counters are all zero. Volume,
        // near and far are the defaults, as the settings file sets the voice switch alone.
        c.contains(err.text(), "[voice] 1s: on=1 tone=1 dev=-1 cap=0 tx=0 rx=0 bad=0 dup=0 vol=80 near=512 far=3072\n",
                   "the first report line");
        const std::string t = err.text();
        std::size_t lines = 0;
        for (std::size_t at = t.find("[voice] 1s:"); at != std::string::npos; at = t.find("[voice] 1s:", at + 1)) ++lines;
        // The uneven steps do not land on whole seconds, so the report due at the end of the two
        // seconds may or may not fall inside the run.
        c.expect(lines == 2 || lines == 3, "one report a second, got " + std::to_string(lines));
        // A session with one player sends nothing but keeps reading.
        sync_test::g_rec.players = 1;
        // Saved as values before the next frame, because `n` is a reference and may follow the
        // counters as they move. The 200 ms added below are worth ten frames, enough to send if
        // sending were allowed.
        const u64 cap = n.cap, tx = n.tx;
        g_ms += 200;
        voice_frame();
        c.eq(voice_counters().tx, tx, "nothing sent alone");
        c.expect(voice_counters().cap > cap, "the source is still read");
        comms_install_transport(nullptr);
    });
}

TEST(VoiceDevices, ChoiceByIndexNameAndDefaultOnTheDiskDriver) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("SDL_AUDIODRIVER", "disk");
        env_set("SDL_DISKAUDIOFILEIN", dir.file("mic.raw").c_str());
        // 64000 zero bytes are two seconds of 16-bit mono silence at 16000 Hz for the disk driver
        // to record from.
        dir.write("mic.raw", std::string(64000, '\0'));
        voice_reset_for_tests(nullptr);
        StderrCapture err;
        // An index of -1 means none was given, so the name decides; as a result it stands for the
        // system's default device. An index of 0 or more is returned without checking that such a
        // device exists, so a wrong one shows up at opening.
        c.eq(voice_select_device("DEFAULT", -1), -1, "DEFAULT");
        c.eq(voice_select_device("USB", -1), -1, "no device has USB in its name");
        c.eq(voice_select_device("", 3), 3, "an index is used verbatim");
        c.eq(voice_capture_open("", 3), 0, "device 3 does not open");
        c.eq(voice_capture_open("", 3), 0, "nor is it tried again");
        c.eq(voice_capture_open("DEFAULT", -1), 1, "the default device opens");
        c.expect(voice_capture_is_open(), "open");
        // The selection is compared as it was written: `default` differs from `DEFAULT`, so the
        // open device is closed and opened again.
        c.eq(voice_capture_open("default", -1), 1, "another selection");
        // Taken before the final close, so the `capture closed` line looked for below can come
        // from the change of selection alone.
        const std::string t = err.text();
        c.contains(t, "[voice] VoiceMicDevice 'DEFAULT' -- the Windows default recording device, no auto-pick scan\n",
                   "default line");
        c.contains(t, "[voice] no recording device matches VoiceMicDevice 'USB'", "no match line");
        c.contains(t, "[voice] VoiceMicIndex 3 selects device 3 '(no such recording device)' -- used verbatim",
                   "index line");
        c.contains(t, "[voice] waveInOpen failed at 16000 Hz mono on device 3 -- no capture until the device or the "
                      "setting changes\n",
                   "failed open line");
        // First and last occurrence coincide, so the failure line was printed once for two
        // attempts.
        c.expect(t.find("on device 3") == t.rfind("on device 3"), "a failed selection is not tried again");
        c.contains(t, "[voice] capture open: 16000 Hz mono, 8 x 320 samples (160 ms), device -1 '(the Windows default "
                      "device)' (asked for DEFAULT)\n",
                   "open line");
        c.contains(t, "[voice] capture closed\n", "a new selection closes the old device");
        voice_capture_close();
    });
}

TEST(VoiceDevices, AnAudioSystemWithoutRecordingIsSaidOnceAndNothingOpens) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // SDL finds no driver of this name, so its audio system cannot start at all, unlike a
        // single device that fails to open.
        env_set("SDL_AUDIODRIVER", "no-such-audio-driver");
        voice_reset_for_tests(nullptr);
        StderrCapture err;
        c.eq(voice_capture_open("", -1), 0, "the default device");
        // A different selection, so the memory of a failed one cannot be what keeps the audio
        // system's line from being printed twice. The probe then meets the same missing system by
        // another route.
        c.eq(voice_capture_open("", 2), 0, "another selection");
        c.expect(!voice_capture_is_open(), "nothing is open");
        voice_mic_probe();
        const std::string t = err.text();
        const std::string missing = "[voice] winmm.dll not available -- no capture\n";
        c.contains(t, missing, "the audio system's line");
        c.expect(t.find(missing) == t.rfind(missing), "said once");
        c.contains(t, "[voice] waveInOpen failed at 16000 Hz mono on device -1 -- no capture until the device or the "
                      "setting changes\n",
                   "a failed open");
        c.contains(t, "[voice-probe] FAILED: winmm unavailable\n", "the probe");
        c.expect(t.find("[voice-probe] SUCCESS") == std::string::npos, "the probe opened nothing");
    });
}

// A recording for the disk driver's capture: mono 16-bit samples of one value.
std::string recording(s16 value, int samples) {
    std::string bytes(static_cast<std::size_t>(samples) * 2, '\0');
    // Copies the value's bytes in the host's order, which avoids writing 16-bit samples through a
    // pointer into a string.
    for (int i = 0; i < samples; ++i) std::memcpy(&bytes[static_cast<std::size_t>(i) * 2], &value, 2);
    return bytes;
}

TEST(VoiceDevices, TheAutoPickMeasuresTheDeviceAndFramesAreReadFromIt) {
    struct Case {
        const char* name;
        s16 level;
        const char* line;
    } cases[] = {
        {"a live device", 1234, "[voice] auto-pick: CHOSE device 0 '"},
        {"a silent device", 20, "read SILENT (loudest was device 0 '"},
    };
    // Each level gets its own process, because a pick is kept once made and the second case would
    // otherwise inherit the first one's device.
    for (const Case& k : cases) {
        EXPECT_IN_FRESH_PROCESS([&k](Checks& c) {
            TempDir dir;
            env_set("SDL_AUDIODRIVER", "disk");
            env_set("SDL_DISKAUDIOFILEIN", dir.file("mic.raw").c_str());
            // Four seconds of sound, well beyond the 150 ms the measurement may take, so samples
            // remain for the frame read afterwards.
            dir.write("mic.raw", recording(k.level, 16000 * 4));
            voice_reset_for_tests(nullptr);
            StderrCapture err;
            const int device = voice_select_device("auto", -1);
            // The levels lie on either side of the silence floor of 32: 1234 picks device 0, while
            // 20 picks none and falls back to the default, -1.
            c.eq(device, k.level > 32 ? 0 : -1, std::string(k.name) + ": the pick");
            c.contains(err.text(), "[voice] auto-pick: measuring 1 recording device at 16000 Hz mono, up to 150 ms each, "
                                   "silence floor 32/32767\n",
                       k.name);
            c.contains(err.text(), k.line, k.name);
            c.eq(voice_select_device("", -1), device, std::string(k.name) + ": the pick is kept");
            c.expect(err.text().find("measuring") == err.text().rfind("measuring"), "measured once");
            c.eq(voice_capture_open("", -1), 1, "opened on the pick");
            s16 frame[kVoiceFrameSamples] = {};
            bool got = false;
            // Recording fills in real time, so a read may find no whole frame yet. The wait is
            // bounded at 200 tries of 2 ms, about 400 ms.
            for (int i = 0; i < 200 && !got; ++i) {
                got = voice_capture_read(frame) == 1;
                if (!got) sleep_ms(2);
            }
            c.expect(got, "a frame was read");
            c.eq(int{frame[kVoiceFrameSamples - 1]}, int{k.level}, "the recording's samples");
            voice_capture_close();
        });
    }
}

TEST(VoiceOutput, APeersToneArrivesInTheDiskDriversFileAtItsLevel) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        voice_on(dir, ", \"VoiceVolume\": 50");
        env_set("SDL_AUDIODRIVER", "disk");
        env_set("SDL_DISKAUDIOFILE", dir.file("out.raw").c_str());
        env_set("VORNAX_AUDIO_OPEN_SYNC", "1");
        env_set("VORNAX_VOICE_TEST_TONE", "1");
        sync_test::World world;
        world.add(0);
        world.add(1).x = 100 << 12;  // within the near radius
        sync_test::g_world = &world;
        // Slot 1's console makes the tone and sends it.
        sync_test::g_rec = sync_test::Recorder{};
        // One process plays both consoles in turn: as slot 1 it makes and sends the tone, then it
        // becomes slot 0 and hears those packets as a peer's.
        sync_test::g_rec.slot = 1;
        CommsTransport table = sync_test::recorder_table();
        comms_install_transport(&table);
        voice_reset_for_tests(voice_clock);
        // The last of the 40 calls comes 390 ms after the first: 19 frames of 20 ms, or nine full
        // packets, which is the least accepted below.
        for (int i = 0; i < 40; ++i) {
            voice_frame();
            g_ms += 10;
        }
        std::vector<std::vector<u8>> packets = sync_test::g_rec.sent;
        c.expect(packets.size() >= 9, "the tone was sent");
        // Slot 0's console receives them and plays them through the output.
        sync_test::g_rec.slot = 0;
        // Static so that the receive callback can reach it without a capture; a lambda that
        // captures nothing can be passed as a plain function pointer.
        static std::vector<std::vector<u8>> queue;
        queue = packets;
        voice_receive_from([](void* b, int n, int* s) {
            // Zero reports that nothing is waiting and lets the receive loop end.
            if (queue.empty()) return 0;
            std::vector<u8> p = queue.front();
            queue.erase(queue.begin());
            std::memcpy(b, p.data(), p.size() < static_cast<std::size_t>(n) ? p.size() : static_cast<std::size_t>(n));
            *s = 1;
            return static_cast<int>(p.size());
        });
        // Sets the gain from the distance before any mixing. The clock has not moved since the
        // tone was made, so the peer is not stale.
        voice_update_gains();
        c.expect(voice_peer(1)->playing, "the peer plays");
        snd_set_sample_hook(voice_mix_hook);
        // Thirty pushes 10 ms apart give the output about 300 ms, more than the 240 ms that a full
        // ring of twelve frames holds.
        for (int i = 0; i < 30; ++i) {
            audio_push();
            sleep_ms(10);
        }
        // Closes the output before the file is opened for reading, so that the driver has finished
        // writing it.
        audio_close_for_exit();
        std::FILE* f = std::fopen(dir.file("out.raw").c_str(), "rb");
        c.expect(f != nullptr, "the driver's file");
        if (!f) return;
        std::vector<s16> s(1 << 20);
        const std::size_t got = std::fread(s.data(), 2, s.size(), f);
        std::fclose(f);
        int peak = 0;
        // Steps by two to read one channel of the interleaved stereo, widening to int first so
        // that the absolute value of -32768 fits.
        for (std::size_t i = 0; i < got; i += 2) peak = std::max(peak, std::abs(int{s[i]}));
        // The tone's amplitude 16000 at VoiceVolume 50.
        c.expect(peak > 7200 && peak < 8800, "peak " + std::to_string(peak) + " near 8000");
        comms_install_transport(nullptr);
        sync_test::g_world = nullptr;
    });
}

}  // namespace
