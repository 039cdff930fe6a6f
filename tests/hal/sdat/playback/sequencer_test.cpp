// The sequencer's commands, and a sequence played through the mixer.

#include <cmath>
#include <functional>
#include <vector>

#include "hal/sdat/playback/audio_out.h"
#include "hal/sdat/playback/mixer.h"
#include "hal/sdat/sseq.h"
#include "hal/sdat/playback/sseq_state.h"
#include "tests/hal/sdat/sound_fixture.h"

namespace {

// One 8-sample PCM16 wave at 32768 Hz looping from its start: a note at its
// root key plays one sample per output frame.
const s16 kWave[8] = {1000, -2000, 3001, -4003, 5005, 20011, -20021, 7};

// Lays the samples out low byte first, as PCM16 wave data is stored: -2000 is 0xF830 and becomes
// 0x30, 0xF8. The eight samples make 16 bytes.
Bytes wave_bytes() {
    Bytes b;
    for (s16 s : kWave) {
        b.push_back(static_cast<u8>(s & 0xFF));
        // The cast to u16 comes before the shift so that a negative sample gives its plain high
        // byte and not a sign-extended one.
        b.push_back(static_cast<u8>((static_cast<u16>(s) >> 8) & 0xFF));
    }
    return b;
}

// The standard archive with its first bank and its wave file replaced, so that a note of the bank
// reaches kWave. With `loop` false the wave ends after its eight samples, which the test of a note
// of length 0 depends on; with `loop` true it sounds until the note is released.
Bytes tone_archive(bool loop = true) {
    SdatBuilder s = standard_sdat_builder();
    // Key 60 (0x3C in the streams) is the root key, so that note plays the wave unshifted. Pan 64
    // is the centre.
    const NoteRegionSpec region{0, 0, 60, 127, 127, 127, 127, 64};
    s.set_file(SyntheticSdat::kBank0, make_sbnk({InstrumentSpec{1, {region}, 0, 0, {}}}));
    s.set_file(SyntheticSdat::kWaves, make_swar({make_swav(1, loop, 32768, 0, 4, wave_bytes())}));
    return s.build();
}

// Runs sequencer frames until `n` sequence ticks have passed at tempo 120.
void sequence_ticks(int n) {
    // At tempo 120 one sequence tick takes two sequencer frames, hence the factor. It only fits
    // that tempo: a stream that sets tempo 240 runs twice as many ticks in the same calls.
    for (int i = 0; i < 2 * n; ++i) sseq_tick();
}

// One row of the command table: `stream` is run from its first byte for `ticks`, then `field`
// reads the player and the result must equal `expected`.
struct OpcodeCase {
    const char* name;
    Bytes stream;
    // Counted in sequence ticks, not in sseq_tick calls. With 1, everything up to the first wait
    // or the track's end has run.
    int ticks;
    // Gives a single int, so a row that checks several fields packs them into decimal places.
    std::function<int(const SseqPlayer&)> field;
    int expected;
};

// Reads an int field of track 0 through a member pointer. Fields of another type do not bind to it
// and are read directly in their rows.
int track0(const SseqPlayer& p, int SseqTrack::*f) { return p.tracks[0].*f; }

}  // namespace

// Runs every row on player 0 without a bank, so that notes are parsed and timed but get no
// channel. The rows share one child process, and a mismatch is gathered as text, so one run
// reports all the rows that fail.
TEST(Sequencer, EachCommandChangesTheStateItNames) {
    using T = SseqTrack;
    // Packed results read digit by digit: pan 32 with pan_set 1 is 32 * 10 + 1 = 321, and the
    // modulation row is 5 + 10 * 6 + 100 * 2 + 1000 * 3 + 10000 = 13265. Length arguments carry
    // seven bits a byte: 0x81, 0x05 is 1 * 128 + 5 = 133. Variable operands are signed 16-bit, low
    // byte first: (5 + 3 - 1) * -3 = -21. In the nested call row the stream calls itself: the add
    // runs once at the top and once in each of the four calls allowed, which makes 5.
    const std::vector<OpcodeCase> cases = {
        {"volume", {0xC1, 80, 0xFF}, 1, [](auto& p) { return track0(p, &T::volume); }, 80},
        {"pan sets pan-set", {0xC0, 32, 0xFF}, 1, [](auto& p) { return p.tracks[0].pan * 10 + p.tracks[0].pan_set; }, 321},
        {"player volume", {0xC2, 16, 0xFF}, 1, [](auto& p) { return p.volume; }, 16},
        {"transpose is signed", {0xC3, 0xFE, 0xFF}, 1, [](auto& p) { return track0(p, &T::transpose); }, -2},
        {"pitch bend is signed", {0xC4, 0x80, 0xFF}, 1, [](auto& p) { return track0(p, &T::bend); }, -128},
        {"bend range", {0xC5, 12, 0xFF}, 1, [](auto& p) { return track0(p, &T::bend_range); }, 12},
        {"track priority", {0xC6, 99, 0xFF}, 1, [](auto& p) { return track0(p, &T::priority); }, 99},
        {"modulation", {0xCA, 5, 0xCB, 6, 0xCC, 2, 0xCD, 3, 0xE0, 0x34, 0x12, 0xFF}, 1,
         [](auto& p) { const T& t = p.tracks[0]; return t.mod_depth + 10 * t.mod_speed + 100 * t.mod_type + 1000 * t.mod_range + (t.mod_delay == 0x1234 ? 10000 : 0); }, 13265},
        {"envelope", {0xD0, 1, 0xD1, 2, 0xD2, 3, 0xD3, 4, 0xFF}, 1,
         [](auto& p) { const T& t = p.tracks[0]; return t.attack * 1000 + t.decay * 100 + t.sustain * 10 + t.release; }, 1234},
        {"expression", {0xD5, 77, 0xFF}, 1, [](auto& p) { return track0(p, &T::expression); }, 77},
        {"portamento key adds the transpose", {0xC3, 2, 0xC9, 60, 0xFF}, 1,
         [](auto& p) { return p.tracks[0].port_key * 10 + p.tracks[0].port_on; }, 621},
        {"portamento switch and time", {0xCE, 3, 0xCF, 9, 0xFF}, 1, [](auto& p) { return p.tracks[0].port_on * 100 + p.tracks[0].port_time; }, 109},
        {"sweep pitch", {0xE3, 0x00, 0xFF, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.tracks[0].sweep_pitch); }, -256},
        {"tempo", {0xE1, 0xF0, 0x00, 0xFF}, 1, [](auto& p) { return p.tempo; }, 240},
        {"tempo 0 leaves it", {0xE1, 0x00, 0x00, 0xFF}, 1, [](auto& p) { return p.tempo; }, 120},
        {"program (length argument)", {0x81, 0x81, 0x05, 0xFF}, 1, [](auto& p) { return track0(p, &T::program); }, 133},
        {"wait holds the track", {0x80, 3, 0xC1, 9, 0xFF}, 2, [](auto& p) { return track0(p, &T::volume); }, 127},
        {"wait ends", {0x80, 3, 0xC1, 9, 0xFF}, 4, [](auto& p) { return track0(p, &T::volume); }, 9},
        {"note in note-wait mode waits its length", {0x3C, 100, 5, 0xC1, 1, 0xFF}, 1, [](auto& p) { return track0(p, &T::wait); }, 5},
        {"note without note-wait goes on", {0xC7, 0, 0x3C, 100, 5, 0xC1, 1, 0xFF}, 1, [](auto& p) { return track0(p, &T::volume); }, 1},
        // No bank: the note gets no channel, so nothing is the track's and the
        // wait for the note's end is over at once, in the same run.
        {"a note of length 0 without a channel does not hold the track", {0x3C, 100, 0, 0xC1, 7, 0xFF}, 1,
         [](auto& p) { return track0(p, &T::volume); }, 7},
        {"nor do two of them", {0x3C, 100, 0, 0x3E, 100, 0, 0xC1, 6, 0xFF}, 1, [](auto& p) { return track0(p, &T::volume); }, 6},
        // A track opened by 0x93 starts with modulation speed 16, range 1 and
        // delay 0 (a 16-bit field).
        {"a new track's modulation defaults", {0x93, 1, 6, 0, 0, 0xFF, 0x80, 9, 0xFF}, 1,
         [](auto& p) { const T& t = p.tracks[1]; return t.mod_speed * 10000 + t.mod_range * 1000 + t.mod_delay * 10 + t.mod_depth; }, 161000},
        {"the first track's too", {0xFF}, 1,
         [](auto& p) { const T& t = p.tracks[0]; return t.mod_speed * 10000 + t.mod_range * 1000 + t.mod_delay * 10 + t.mod_depth; }, 161000},
        {"skip two bytes", {0xFE, 0xC1, 0x05, 0xC1, 9, 0xFF}, 1, [](auto& p) { return track0(p, &T::volume); }, 9},
        {"variable set", {0xB0, 3, 0x34, 0x12, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.vars[3]); }, 0x1234},
        {"variable add/sub/mul", {0xB0, 0, 5, 0, 0xB1, 0, 3, 0, 0xB2, 0, 1, 0, 0xB3, 0, 0xFD, 0xFF, 0xFF}, 1,
         [](auto& p) { return static_cast<int>(p.vars[0]); }, -21},
        {"results keep 16 bits", {0xB0, 0, 0xFF, 0x7F, 0xB1, 0, 1, 0, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.vars[0]); }, -32768},
        {"divide", {0xB0, 0, 20, 0, 0xB4, 0, 0xFA, 0xFF, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.vars[0]); }, -3},
        {"divide by zero ignored", {0xB0, 0, 20, 0, 0xB4, 0, 0, 0, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.vars[0]); }, 20},
        {"shift left", {0xB0, 0, 3, 0, 0xB5, 0, 4, 0, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.vars[0]); }, 48},
        {"shift right by a negative amount", {0xB0, 0, 0x00, 0x40, 0xB5, 0, 0xF2, 0xFF, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.vars[0]); }, 1},
        {"shift left far saturates to 0", {0xB0, 0, 3, 0, 0xB5, 0, 40, 0, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.vars[0]); }, 0},
        {"shift right far keeps the sign", {0xB0, 0, 0, 0x80, 0xB5, 0, 0x9C, 0xFF, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.vars[0]); }, -1},
        {"random 0..0", {0xB0, 0, 9, 0, 0xB6, 0, 0, 0, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.vars[0]); }, 0},
        {"variable index takes 5 bits", {0xB0, 0x23, 7, 0, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.vars[3]); }, 7},
        {"compare true then conditional", {0xB0, 0, 5, 0, 0xB9, 0, 5, 0, 0xA2, 0xC1, 10, 0xFF}, 1, [](auto& p) { return track0(p, &T::volume); }, 10},
        {"compare false skips the command", {0xB0, 0, 5, 0, 0xBA, 0, 5, 0, 0xA2, 0xC1, 10, 0xC1, 11, 0xFF}, 1, [](auto& p) { return track0(p, &T::volume); }, 11},
        {"compares", {0xB0, 0, 5, 0, 0xBD, 0, 4, 0, 0xFF}, 1, [](auto& p) { return track0(p, &T::condition); }, 1},
        {"variable argument", {0xB0, 2, 42, 0, 0xA1, 0xC1, 2, 0xFF}, 1, [](auto& p) { return track0(p, &T::volume); }, 42},
        {"random argument", {0xA0, 0xC1, 5, 0, 5, 0, 0xFF}, 1, [](auto& p) { return track0(p, &T::volume); }, 5},
        {"loop of 3 plays the body 3 times", {0xD4, 3, 0xB1, 0, 1, 0, 0xFC, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.vars[0]); }, 3},
        {"loop of 1 plays it once", {0xD4, 1, 0xB1, 0, 1, 0, 0xFC, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.vars[0]); }, 1},
        {"loop of 0 loops for ever", {0xD4, 0, 0x80, 1, 0xB1, 0, 1, 0, 0xFC, 0xFF}, 10, [](auto& p) { return static_cast<int>(p.vars[0]); }, 9},
        {"call and return", {0x95, 5, 0, 0, 0xFF, 0xB1, 0, 1, 0, 0xFD}, 1, [](auto& p) { return static_cast<int>(p.vars[0]); }, 1},
        {"a fifth nested call is ignored", {0xB1, 0, 1, 0, 0x95, 0, 0, 0, 0xFF}, 1, [](auto& p) { return static_cast<int>(p.vars[0]); }, 5},
        {"return without a caller ends", {0xFD, 0xC1, 1}, 1, [](auto& p) { return track0(p, &T::volume) * 10 + track0(p, &T::active); }, 1270},
        {"jump", {0x94, 5, 0, 0, 0xFF, 0xC1, 4, 0xFF}, 1, [](auto& p) { return track0(p, &T::volume); }, 4},
        {"open track 1", {0x93, 1, 6, 0, 0, 0x80, 5, 0xC1, 3, 0xFF}, 1,
         [](auto& p) { return p.tracks[1].active * 1000 + p.tracks[1].volume; }, 1127},
        {"opening track 0 does nothing", {0x93, 0, 6, 0, 0, 0xFF, 0xC1, 3, 0xFF}, 1, [](auto& p) { return track0(p, &T::volume); }, 127},
        {"jump beyond the data ends the track", {0x94, 0xFF, 0xFF, 0x00, 0xC1, 3}, 1, [](auto& p) { return track0(p, &T::active) * 10 + (p.tracks[0].volume == 127); }, 1},
        {"running off the end ends the track", {0xC1, 3}, 1, [](auto& p) { return track0(p, &T::active) * 1000 + track0(p, &T::volume); }, 3},
        {"unknown opcode ends the track", {0x90, 0xC1, 3}, 1, [](auto& p) { return track0(p, &T::active) * 1000 + track0(p, &T::volume); }, 127},
    };
    SoundRecord r;
    ChildRun run = run_sound({}, r, [&](SoundRecord& out) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const OpcodeCase& c = cases[i];
            // Clears the channels and the pitch record that the row before may have left.
            snd_chan_trace_reset();
            snd_pitch_dump_reset();
            // The start has to bring back all defaults: rows expect volume 127 and tempo 120 after
            // others changed them, and the loop rows count up from 0 in a variable that earlier
            // rows set.
            sseq_start_player_sized(0, c.stream.data(), static_cast<u32>(c.stream.size()), 0, nullptr);
            sequence_ticks(c.ticks);
            // Most streams end within the ticks run, so the state of a finished player must stay
            // readable until the next start.
            const int got = c.field(sseq_player(0));
            // The text is carried back in the record and compared with the empty string in the
            // parent, which then shows each failing row by name.
            if (got != c.expected)
                append(out, std::string(c.name) + ": " + std::to_string(got) + " != " + std::to_string(c.expected) + "\n");
        }
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_STREQ(r.text, "");
    // Three rows end their track on an error and must also say so. These lines are expected output
    // of a passing run.
    EXPECT_THAT(run.err, testing::HasSubstr("[sseq] unimplemented opcode 0x90 (player 0 track 0, pc 0"));
    // The operand 0xFF, 0xFF, 0x00 is a 24-bit offset, low byte first: 65535, in a stream of 6
    // bytes.
    EXPECT_THAT(run.err, testing::HasSubstr("[sseq] player 0 track 0: jump to 65535 beyond the sequence data (6 bytes) -- track ended"));
    EXPECT_THAT(run.err, testing::HasSubstr("[sseq] player 0 track 0: pc 2 leaves the sequence data (2 bytes) -- track ended"));
}

// A note of length 0 in note-wait mode that does get a channel holds the track
// while the channel is the track's: it has no duration, so it sounds until its
// wave (8 samples, not looping) ends; once the mixer has let the channel go the
// track goes on.
TEST(SequencerAndMixer, ANoteOfLengthZeroHoldsTheTrackUntilItsChannelEnds) {
    // The wave must not loop here: a looping one would keep the channel sounding, and the track
    // would stay held until the render limit below is reached.
    ArchiveFile archive(tone_archive(false));
    SoundRecord r;
    static s16 pcm[342 * 2];
    ChildRun run = run_sound(archive.env({{"VORNAX_VOLUME", "100"}}), r, [&](SoundRecord& out) {
        out.values[5] = static_cast<u64>(sdat_open());
        u8* bank = sdat_file_data(SyntheticSdat::kBank0);
        // The bank must be linked to its wave archives before the sequence starts, or the note
        // finds no wave and gets no channel; the track would then go on at once.
        sdat_bank_link_wavearcs(bank);
        // Key 60 at velocity 127 with length 0, then volume 9 as the mark that the track went on.
        const Bytes stream = {0x3C, 127, 0, 0xC1, 9, 0xFF};
        snd_chan_trace_reset();
        snd_pitch_dump_reset();
        sseq_start_player_sized(0, stream.data(), static_cast<u32>(stream.size()), 0, bank);
        // Ticks the sequencer alone. Nothing has been rendered yet, so the wave has not advanced
        // and the channel is certain to be still the track's when the two values below are read.
        sequence_ticks(1);
        out.values[0] = static_cast<u64>(sseq_player(0).tracks[0].volume);
        out.values[1] = static_cast<u64>(sseq_track_owns(0, 0));
        // Frames until the channel has gone and the track has run on.
        int frames = 0;
        // From here the mixer drives the sequencer while it renders. 342 frames are just over two
        // 192 Hz frames (341.33), which is one sequence tick; `frames` counts in 192 Hz frames, so
        // the limit of 768 is about four seconds. It keeps a track that is never let go from
        // hanging the child.
        while (sseq_player(0).tracks[0].volume != 9 && frames < 192 * 4) {
            mixer_render(pcm, 342);
            frames += 2;
        }
        out.values[2] = static_cast<u64>(sseq_player(0).tracks[0].volume);
        out.values[3] = static_cast<u64>(sseq_track_owns(0, 0));
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[0], 127u) << "held while its channel sounds";
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 9u) << "went on once the channel ended";
    EXPECT_EQ(r.values[3], 0u);
}

TEST(Sequencer, ARunawayLoopIsStoppedAndOtherTracksGoOn) {
    SoundRecord r;
    ChildRun run = run_sound({}, r, [&](SoundRecord& out) {
        // Track 1 is opened at offset 9, the 0xC1 after the first 0xFF. Track 0 goes on at offset
        // 5 into an endless loop with no wait in its body, so a single tick would never come to an
        // end without the command limit.
        const Bytes stream = {0x93, 1, 9, 0, 0, 0xD4, 0, 0xFC, 0xFF, 0xC1, 5, 0x80, 1, 0xC1, 6, 0xFF};
        snd_pitch_dump_reset();
        sseq_start_player_sized(0, stream.data(), static_cast<u32>(stream.size()), 0, nullptr);
        // In this one tick track 0 is stopped at the limit, and track 1 still gets its turn: it
        // sets volume 5 and waits one tick.
        sequence_ticks(1);
        out.values[0] = static_cast<u64>(sseq_player(0).tracks[0].active);
        out.values[1] = static_cast<u64>(sseq_player(0).tracks[1].volume);
        // The wait is over: track 1 sets volume 6 and reaches its end.
        sequence_ticks(1);
        out.values[2] = static_cast<u64>(sseq_player(0).tracks[1].volume);
        out.values[3] = sseq_active_players();
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 5u);
    EXPECT_EQ(r.values[2], 6u);
    EXPECT_EQ(r.values[3], 0u);  // both tracks ended: the player is finished
    EXPECT_THAT(run.err, testing::HasSubstr("[sseq] player 0 track 0 ran 4096 commands without a wait -- stopped"));
}

// A note at the root key, full volume and centre pan through the mixer: the
// output is the wave itself scaled by the pan's gains, from the first frame
// after the 192 Hz frame that started it until the note's duration ends.
TEST(SequencerAndMixer, ANotePlaysTheWaveForItsLengthThenFades) {
    ArchiveFile archive(tone_archive());
    SoundRecord r;
    static s16 pcm[20000 * 2];
    ChildRun run = run_sound(archive.env({{"VORNAX_VOLUME", "100"}}), r, [&](SoundRecord& out) {
        out.values[5] = static_cast<u64>(sdat_open());
        u8* bank = sdat_file_data(SyntheticSdat::kBank0);
        out.values[6] = static_cast<u64>(sdat_bank_link_wavearcs(bank));
        // Key 60 at velocity 127 for 48 ticks. The track ends after the note's wait, but the
        // player's last state is only read after the whole render.
        const Bytes stream = {0x3C, 127, 48, 0xFF};
        snd_chan_trace_reset();
        snd_pitch_dump_reset();
        sseq_start_player_sized(3, stream.data(), static_cast<u32>(stream.size()), 0, bank);
        // One call renders about 117 of the 192 Hz frames, and the mixer ticks the sequencer at
        // each of them. That reaches well past frame 16896, where silence is due.
        mixer_render(pcm, 20000);
        out.values[0] = sseq_active_players();
        // A 192 Hz frame is 170.67 output frames, so these bounds are rounded up to the first
        // whole output frame: 2 * 32768 / 192 = 341.33 gives 342.
        const int first = 342;                               // two 192 Hz frames: the first sequence tick
        // 98 frames of 192 Hz are sequence tick 49, which is 48 ticks after tick 1 started the
        // note: 16725.33 rounds up to 16726.
        const int release = (98 * 32768 + 191) / 192;         // 49 sequence ticks later the duration expires
        const int silent = (99 * 32768 + 191) / 192;          // the release reaches silence a frame after
        // Running hashes of the expected and the rendered frames. They cover the whole held part
        // of the note, while only its first 16 frames are compared one by one for a readable
        // message.
        u64 ref = 0, got = 0;
        for (int f = 0; f < 20000; ++f) {
            const int l = pcm[2 * f], rr = pcm[2 * f + 1];
            if (f < first || f >= silent) {
                // Silence is exact on both sides of the note. The loop leaves at the first fault,
                // so a long run of bad frames adds one line and not thousands.
                if (l || rr) { append(out, "frame " + std::to_string(f) + " not silent\n"); break; }
                continue;
            }
            if (f >= release) {
                // While the release falls only a bound is checked, since the exact level there
                // depends on the envelope's steps.
                if (std::abs(l) > 100 || std::abs(rr) > 100) { append(out, "tail too loud at " + std::to_string(f) + "\n"); break; }
                continue;
            }
            // One sample a frame from `first` on, wrapping every eight: frame 350 is sample 0
            // again.
            const int s = kWave[(f - first) % 8];
            // Pan 64 of 127 gives the right side 64 parts and the left 63. Each product is divided
            // last and truncated toward zero: sample 1000 gives 63000 / 127 = 496 on the left and
            // 64000 / 127 = 503 on the right.
            const int el = s * 63 / 127, er = s * 64 / 127;
            // Packs left and right into one value, so that swapped sides or a shift by one frame
            // change the hash as well.
            ref = ref * 31 + static_cast<u32>(el * 65536 + er);
            got = got * 31 + static_cast<u32>(l * 65536 + rr);
            if (f < first + 16 && (l != el || rr != er))
                append(out, "frame " + std::to_string(f) + ": " + std::to_string(l) + "," + std::to_string(rr) + "\n");
        }
        out.values[1] = ref;
        out.values[2] = got;
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_STREQ(r.text, "");
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[6], 1u);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], r.values[2]) << run.err;
}

namespace {
// Every sample is the same, so the output shows the gain alone, whatever the rate or the position
// in the wave.
const s16 kFlat[4] = {100, 100, 100, 100};
// The wave has 4 samples, so a loop start of 4 already lies past its end.
SdatWave flat_wave(bool loop, u32 loop_start) { return SdatWave{kFlat, 4, loop, loop_start, 32768}; }
}  // namespace

// Fills all 16 channels so that an allocation has to take one from a sounding voice, then changes
// one condition at a time: the asker's priority, the loudness, a released voice, and at last no
// voices at all.
TEST(Mixer, AllocationStealsTheQuietestOfTheLowestPriority) {
    SoundRecord r;
    ChildRun run = run_sound({}, r, [&](SoundRecord& out) {
        const SdatWave w = flat_wave(true, 0);
        snd_chan_trace_reset();
        // All have priority 64; channel 9 alone is quieter, and stands late enough that a search
        // that ignored loudness would not pick it by being first.
        for (int c = 0; c < 16; ++c) mixer_chan_start(c, &w, nullptr, c == 9 ? -100 : -10, 64, 1.0, 64);
        // Priority 63 is below every voice's, so the answer is -1. The 1 added makes that 0 in the
        // unsigned record.
        out.values[0] = static_cast<u64>(mixer_chan_alloc(63) + 1);
        // An equal priority is enough to take a channel.
        out.values[1] = static_cast<u64>(mixer_chan_alloc(64));
        // Starts all of them again at one level, which also refills the channel just taken.
        for (int c = 0; c < 16; ++c) mixer_chan_start(c, &w, nullptr, -10, 64, 1.0, 64);
        // The search order does not begin at channel 0: the first candidate is 4.
        out.values[2] = static_cast<u64>(mixer_chan_alloc(64));  // equally quiet: first in the order
        mixer_chan_start(4, &w, nullptr, -10, 64, 1.0, 64);  // the taken one sounds again
        mixer_chan_release(11, "test");
        out.values[3] = static_cast<u64>(mixer_chan_alloc(64));  // released ones go first
        // With every channel free even priority 0 gets one, and again it is 4.
        snd_chan_trace_reset();
        out.values[4] = static_cast<u64>(mixer_chan_alloc(0));
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 9u);
    EXPECT_EQ(r.values[2], 4u);
    EXPECT_EQ(r.values[3], 11u);
    EXPECT_EQ(r.values[4], 4u);
}

// Follows the right output of a constant wave of 100 panned fully right. With the master volume at
// 100 the output is the sample itself, so the later values read directly as the percentage
// applied.
TEST(Mixer, LoopsRatesMasterVolumeAndMuting) {
    SoundRecord r;
    static s16 pcm[512 * 2];
    ChildRun run = run_sound({{"VORNAX_VOLUME", "100"}}, r, [&](SoundRecord& out) {
        snd_chan_trace_reset();
        snd_pitch_dump_reset();
        // Marked as looping, but with its loop start at the sample count, so there is nothing to
        // loop over.
        const SdatWave bad_loop = flat_wave(true, 4);
        mixer_chan_start(0, &bad_loop, nullptr, 0, 127, 1.0, 64);
        // 200 frames reach past the first 192 Hz frame (171 output frames) by more than the four
        // samples the wave has.
        mixer_render(pcm, 200);  // the envelope lifts after the first 192 Hz frame
        out.values[0] = static_cast<u64>(mixer_chan_active(0));  // ended like a one-shot
        const SdatWave loop = flat_wave(true, 0);
        mixer_chan_start(1, &loop, nullptr, 0, 127, 1.0, 64);
        mixer_chan_set_volume_pan_rate(1, 0, 127, 2.0);
        mixer_chan_set_base_rate(1, 2.0, 0);
        // 768 pitch units are an octave, so this asks for 2.0 * 2^7 = 256. The rate must stay at
        // 2.0.
        mixer_chan_set_pitch(1, 768 * 7);  // rate 256: ignored
        // Scaled by 100 so that a small deviation of the rate is not lost in the cast to an
        // integer.
        out.values[1] = static_cast<u64>(mixer_channel(1).rate * 100);
        // 512 frames are three 192 Hz frames, long enough for the envelope to be up in the last
        // frame, which is the one read.
        mixer_render(pcm, 512);
        // The cast to u16 keeps a negative sample from being sign-extended to 64 bits: -1 would be
        // recorded as 65535.
        out.values[2] = static_cast<u64>(static_cast<u16>(pcm[2 * 511 + 1]));  // full right: 100
        out.values[3] = static_cast<u64>(static_cast<u16>(pcm[2 * 511]));
        audio_set_master_volume(0);
        mixer_render(pcm, 16);
        // Reads the right side of the very first frame, so a new master volume has to hold from
        // the start of the next render.
        out.values[4] = static_cast<u64>(static_cast<u16>(pcm[1]));
        audio_set_master_volume(50);
        mixer_render(pcm, 16);
        out.values[5] = static_cast<u64>(static_cast<u16>(pcm[1]));
        // The master volume is still 50 here, so the silence comes from the muting alone.
        mixer_set_muted(1);
        mixer_render(pcm, 16);
        out.values[6] = static_cast<u64>(static_cast<u16>(pcm[1]));
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 200u);
    EXPECT_EQ(r.values[2], 100u);
    EXPECT_EQ(r.values[3], 0u);
    EXPECT_EQ(r.values[4], 0u);
    EXPECT_EQ(r.values[5], 50u);
    EXPECT_EQ(r.values[6], 0u);
    EXPECT_THAT(run.err, testing::HasSubstr("[audio] master volume now 0% (silent)"));
}

// These maps take a parameter and return a value without any mixer state, so they are checked in
// this process without a child.
TEST(Mixer, ParameterMaps) {
    EXPECT_EQ(mixer_attack_coefficient(0), 255);
    // Up to 108 the value is 255 minus the parameter: 255 - 108 = 147. From 109 on it falls faster
    // than that, down to 0 at 127.
    EXPECT_EQ(mixer_attack_coefficient(108), 147);
    EXPECT_EQ(mixer_attack_coefficient(109), 143);
    EXPECT_EQ(mixer_attack_coefficient(127), 0);
    EXPECT_EQ(mixer_decay_rate(127), 65535);
    // 126 and 127 have values of their own; the division that fits 50 to 125 would divide by zero
    // at 126.
    EXPECT_EQ(mixer_decay_rate(126), 15360);
    EXPECT_EQ(mixer_decay_rate(125), 7680);
    // From 50 to 125 the expected values fit 7680 / (126 - p), truncated: 7680 / 76 = 101. Below
    // 50 they fit 2 * p + 1: 99 at 49, and 1 at 0, so the rate is not zero even there.
    EXPECT_EQ(mixer_decay_rate(50), 101);
    EXPECT_EQ(mixer_decay_rate(49), 99);
    EXPECT_EQ(mixer_decay_rate(0), 1);
}
