// The sequencer: sixteen players of sixteen tracks running SSEQ command
// streams, driven by the mixer's 192 Hz frame. Every offset a track follows is
// checked against its sequence data: a counter that leaves it ends the track.

#include "hal/sdat/sseq.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hal/sdat/playback/sseq_state.h"
#include "hal/sdat/voice_trace.h"
#include "host/settings/env_switch.h"
#include "platform/env.h"

namespace {

SseqPlayer g_players[kSseqPlayers];
int g_frame;
// One generator for all players. Neither a player's start nor the reset seeds it again, so a draw
// depends on all the draws before it.
u32 g_random = 0x12345678;
// Limits the message about an unknown opcode to one per opcode value for the life of the process.
bool g_unimplemented_seen[256];
FILE* g_pitch_dump;
bool g_pitch_dump_opened;

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

bool trace_starts() {
    static const bool on = switch_present("PORT_SSEQ_TRACE");
    return on;
}

// Used for messages only; 0 also stands for an archive that is not loaded.
long sdat_offset_of(const void* p) {
    const u8* base = sdat_buffer();
    return base ? static_cast<long>(static_cast<const u8*>(p) - base) : 0;
}

// Wipes the track and sets its defaults. With wait at 0 it reads its first command as soon as
// sequence_tick reaches it.
void open_track(SseqTrack& t, u32 pc) {
    t = SseqTrack{};
    t.active = 1;
    t.pc = pc;
    t.volume = 127;
    t.expression = 127;
    t.pan = 64;
    t.bend_range = 2;
    t.priority = 64;
    t.port_key = 60;
    t.mod_speed = 16;
    t.mod_range = 1;
    t.attack = t.decay = t.sustain = t.release = 255;
    t.note_wait = 1;
}

void release_player(int player, const char* reason) {
    for (int t = 0; t < kSseqTracks; ++t) sseq_release_track(player, t, reason);
}

// One command's reading: arguments come from the stream, with the prefixes
// applying to the command's last argument.
struct Reader {
    SseqPlayer& p;
    SseqTrack& t;
    bool fault = false;

    // Past the end it returns 0 and sets fault, which stays set. A command therefore reads all its
    // arguments first and checks fault once, before it changes anything.
    int byte() {
        if (t.pc >= p.size) {
            fault = true;
            return 0;
        }
        return p.data[t.pc++];
    }
    // Low byte first: 0x34 0xFF is 0xFF34, or -204.
    int s16v() {
        const int lo = byte();
        const int hi = byte();
        return static_cast<s16>(lo | (hi << 8));
    }
    // Three separate reads, because the order of calls inside a single expression is not fixed.
    u32 u24() {
        const u32 a = static_cast<u32>(byte());
        const u32 b = static_cast<u32>(byte());
        const u32 c = static_cast<u32>(byte());
        return a | (b << 8) | (c << 16);
    }
    // Seven bits a byte, high part first, while the top bit is set: 0x81 0x40 is 1 x 128 + 64 =
    // 192. It stops after four bytes, so the value fits 28 bits and is never negative.
    int varlen() {
        u32 v = 0;
        for (int i = 0; i < 4; ++i) {
            const int b = byte();
            v = (v << 7) | static_cast<u32>(b & 0x7F);
            if (!(b & 0x80)) break;
        }
        return static_cast<int>(v);
    }
};

// Both bounds are included. The generator advances even when the bounds are reversed and lo is
// returned. The upper 16 bits are used, enough for the widest span of 65536 values.
int random_draw(int lo, int hi) {
    g_random = g_random * 1103515245u + 12345u;
    if (hi < lo) return lo;
    return lo + static_cast<int>((g_random >> 16) % static_cast<u32>(hi - lo + 1));
}

enum class ArgMode { kPlain, kRandom, kVariable };
enum class ArgKind { kByte, kS16, kLength };

// The mode decides how many bytes are taken: random reads two 16-bit bounds and variable reads one
// index, whatever the kind. Their results are not cut to a byte; only lengths are held at 0 or
// above.
int read_arg(Reader& r, ArgMode mode, ArgKind kind) {
    if (mode == ArgMode::kRandom) {
        const int lo = r.s16v();
        const int hi = r.s16v();
        const int v = random_draw(lo, hi);
        return kind == ArgKind::kLength && v < 0 ? 0 : v;
    }
    if (mode == ArgMode::kVariable) {
        const int v = r.p.vars[r.byte() & 0x1F];
        return kind == ArgKind::kLength && v < 0 ? 0 : v;
    }
    switch (kind) {
    case ArgKind::kByte: return r.byte();
    case ArgKind::kS16: return r.s16v();
    default: return r.varlen();
    }
}

// The release comes first, while the track is still marked active.
void end_track(int player, int track, const char* reason) {
    sseq_release_track(player, track, reason);
    g_players[player].tracks[track].active = 0;
}

// Shifts a sequence variable: left by a positive amount, right by a negative
// one; amounts of 16 and more give the value every larger amount gives.
int shift_var(int var, int amount) {
    // Shifting as unsigned keeps a negative variable well defined. By 16 the low half is empty, so
    // the stored 16-bit result is 0; to the right, 15 leaves 0 or -1.
    if (amount >= 0) return static_cast<int>(static_cast<u32>(var) << (amount > 16 ? 16 : amount));
    const int right = -amount > 15 ? 15 : -amount;
    return var >> right;
}

// Variables belong to the player and are shared by its tracks, while the condition belongs to the
// track. Sums are done in int and cut to 16 bits on storing, so 32767 + 1 becomes -32768. Dividing
// by 0 leaves the variable alone.
void var_op(SseqPlayer& p, SseqTrack& t, int op, int index, int value) {
    s16& v = p.vars[index & 0x1F];
    const int var = v;
    switch (op) {
    case 0xB0: v = static_cast<s16>(value); return;
    case 0xB1: v = static_cast<s16>(var + value); return;
    case 0xB2: v = static_cast<s16>(var - value); return;
    case 0xB3: v = static_cast<s16>(var * value); return;
    case 0xB4:
        if (value != 0) v = static_cast<s16>(var / value);
        return;
    case 0xB5: v = static_cast<s16>(shift_var(var, value)); return;
    case 0xB6: v = static_cast<s16>(value >= 0 ? random_draw(0, value) : random_draw(value, 0)); return;
    case 0xB7: return;
    case 0xB8: t.condition = var == value; return;
    case 0xB9: t.condition = var >= value; return;
    case 0xBA: t.condition = var > value; return;
    case 0xBB: t.condition = var <= value; return;
    case 0xBC: t.condition = var < value; return;
    case 0xBD: t.condition = var != value; return;
    default: return;
    }
}

// Runs one command; false when the track ended.
bool run_command(int player, int track) {
    SseqPlayer& p = g_players[player];
    SseqTrack& t = p.tracks[track];
    Reader r{p, t};
    ArgMode mode = ArgMode::kPlain;
    bool execute = true;
    const u32 command_pc = t.pc;
    int op = r.byte();
    // Prefixes may be stacked; of the two argument modes the last one counts. Past the end byte()
    // gives 0, which is no prefix, so the loop stops.
    for (;;) {
        if (op == 0xA0) mode = ArgMode::kRandom;
        else if (op == 0xA1) mode = ArgMode::kVariable;
        else if (op == 0xA2) execute = execute && t.condition;
        else break;
        op = r.byte();
    }
    // Reports where the command began, not where its reading ran out.
    auto desync = [&] {
        std::fprintf(stderr, "[sseq] player %d track %d: pc %u leaves the sequence data (%u bytes) -- track ended\n",
                     player, track, command_pc, p.size);
        end_track(player, track, "track died on a desynced stream");
        return false;
    };
    if (r.fault) return desync();
    auto in_data = [&](u32 target) { return target < p.size; };

    if (op < 0x80) {
        const int velocity = r.byte();
        const int length = read_arg(r, mode, ArgKind::kLength);
        if (r.fault) return desync();
        // A command switched off by its condition is still read in full, otherwise the track would
        // go on in the middle of its arguments.
        if (!execute) return true;
        sseq_note_on(player, track, op, velocity, length);
        // Set after the note has started, so sseq_note_on still finds the previous note's key in
        // port_key.
        t.port_key = clamp_int(op + t.transpose, 0, 127);
        if (t.note_wait) {
            t.wait = length;
            // A length of 0 gives no time to count, so the track is held until its channels are
            // done; see sseq_track_step.
            if (length == 0) t.wait_for_note = 1;
        }
        return true;
    }
    if (op >= 0xB0 && op <= 0xBD) {
        const int index = r.byte();
        const int value = read_arg(r, mode, ArgKind::kS16);
        if (r.fault) return desync();
        if (execute) var_op(p, t, op, index, value);
        return true;
    }
    if (op >= 0xC0 && op <= 0xD6) {
        const int v = read_arg(r, mode, ArgKind::kByte);
        if (r.fault) return desync();
        if (!execute) return true;
        switch (op) {
        case 0xC0: t.pan = v; t.pan_set = 1; break;
        case 0xC1: t.volume = v; break;
        case 0xC2: p.volume = v; break;
        // Signed byte: 0xF4 transposes down by 12.
        case 0xC3: t.transpose = static_cast<s8>(v); break;
        case 0xC4: t.bend = static_cast<s8>(v); break;
        case 0xC5: t.bend_range = v; break;
        case 0xC6: t.priority = v; break;
        case 0xC7: t.note_wait = v; break;
        case 0xC8: t.tie = v; sseq_release_track(player, track, "tie changed"); break;
        case 0xC9:
            t.port_key = (t.transpose + v) & 0xFF;
            t.port_on = 1;
            sseq_release_track(player, track, "portamento key set");
            break;
        case 0xCA: t.mod_depth = v; break;
        case 0xCB: t.mod_speed = v; break;
        case 0xCC: t.mod_type = v; break;
        case 0xCD: t.mod_range = v; break;
        case 0xCE: t.port_on = v & 1; sseq_release_track(player, track, "portamento switched"); break;
        case 0xCF: t.port_time = v; break;
        case 0xD0: t.attack = v; break;
        case 0xD1: t.decay = v; break;
        case 0xD2: t.sustain = v; break;
        case 0xD3: t.release = v; break;
        case 0xD4:
            // Remembers the first command of the loop body, just past the count. At most four
            // loops nest; a fifth start is skipped.
            if (t.loop_depth < 4) {
                t.loop_start[t.loop_depth] = t.pc;
                t.loop_count[t.loop_depth] = v;
                ++t.loop_depth;
            }
            break;
        case 0xD5: t.expression = v; break;
        default: break;  // 0xD6: read and ignored
        }
        return true;
    }
    switch (op) {
    case 0x80:
    case 0x81: {
        const int v = read_arg(r, mode, ArgKind::kLength);
        if (r.fault) return desync();
        if (execute) (op == 0x80 ? t.wait : t.program) = v;
        return true;
    }
    case 0x93: {
        const int n = r.byte();
        const u32 target = r.u24();
        if (r.fault) return desync();
        // Track 0 cannot be opened this way, and a running track is not restarted. A target
        // outside the data costs just this command, whereas a bad jump or call ends the track.
        if (execute && n >= 1 && n <= 15 && !p.tracks[n].active) {
            if (!in_data(target)) {
                std::fprintf(stderr, "[sseq] player %d track %d opens track %d at %u, beyond the sequence data (%u bytes) "
                             "-- ignored\n", player, track, n, target, p.size);
                return true;
            }
            open_track(p.tracks[n], target);
        }
        return true;
    }
    case 0x94:
    case 0x95: {
        const u32 target = r.u24();
        if (r.fault) return desync();
        if (!execute) return true;
        if (op == 0x95) {
            // With four calls pending another is skipped and the track goes on with the next
            // command. Otherwise the saved pc already lies past the target's three bytes.
            if (t.call_depth >= 4) return true;
            t.call_stack[t.call_depth++] = t.pc;
        }
        if (!in_data(target)) {
            std::fprintf(stderr, "[sseq] player %d track %d: %s to %u beyond the sequence data (%u bytes) -- track ended\n",
                         player, track, op == 0x94 ? "jump" : "call", target, p.size);
            end_track(player, track, "track died on a desynced stream");
            return false;
        }
        t.pc = target;
        return true;
    }
    case 0xE0:
    case 0xE1:
    case 0xE3: {
        const int v = read_arg(r, mode, ArgKind::kS16);
        if (r.fault) return desync();
        if (!execute) return true;
        if (op == 0xE0) t.mod_delay = v & 0xFFFF;
        else if (op == 0xE1) {
            // Zero and negative tempos are ignored, so the accumulator in sseq_tick always moves
            // forward.
            if (v > 0) p.tempo = v;
        } else t.sweep_pitch = static_cast<s16>(v);
        return true;
    }
    case 0xFC:
        if (!execute || t.loop_depth == 0) return true;
        {
            const int top = t.loop_depth - 1;
            // A count of 0 repeats forever, otherwise the body plays count times: with 2, the
            // first pass lowers it to 1 and jumps back, the second drops the loop and continues.
            if (t.loop_count[top] == 0) t.pc = t.loop_start[top];
            else if (t.loop_count[top] == 1) --t.loop_depth;
            else {
                --t.loop_count[top];
                t.pc = t.loop_start[top];
            }
        }
        return true;
    case 0xFD:
        if (!execute) return true;
        if (t.call_depth == 0) {
            end_track(player, track, "track ended (0xfd, no caller)");
            return false;
        }
        t.pc = t.call_stack[--t.call_depth];
        return true;
    case 0xFE:
        r.byte();
        r.byte();
        if (r.fault) return desync();
        return true;
    case 0xFF:
        if (!execute) return true;
        end_track(player, track, "track ended (0xff)");
        return false;
    default:
        // The length of an unknown command is unknown too, so nothing after it can be read
        // reliably. The track ends even if a condition had switched the command off.
        if (!g_unimplemented_seen[op]) {
            g_unimplemented_seen[op] = true;
            std::fprintf(stderr,
                         "[sseq] unimplemented opcode 0x%02x (player %d track %d, pc %u, seq %p = sdat+0x%lx) -- track ended; no stream parses here, suspect a stomped pc or seq pointer\n",
                         op, player, track, command_pc, static_cast<const void*>(p.data), sdat_offset_of(p.data));
        }
        end_track(player, track, "track died on a desynced stream");
        return false;
    }
}

// Runs commands until the track waits, ends or is held by its own note, all within one sequence
// tick.
void sseq_track_step(int player, int track) {
    SseqTrack& t = g_players[player].tracks[track];
    for (int count = 0; t.active; ++count) {
        // A note that waits for its end holds the track while any channel is
        // still the track's; a note that got none holds it not at all.
        if (t.wait_for_note) {
            if (sseq_track_owns(player, track)) return;
            t.wait_for_note = 0;
        }
        if (t.wait > 0) return;
        // A stream that jumps back to itself without a wait would otherwise never return, and
        // mixer_render is waiting for this call.
        if (count == 4096) {
            std::fprintf(stderr, "[sseq] player %d track %d ran 4096 commands without a wait -- stopped\n", player, track);
            end_track(player, track, "track ran away without a wait");
            return;
        }
        if (!run_command(player, track)) return;
    }
}

void sequence_tick(int player) {
    SseqPlayer& p = g_players[player];
    // Notes expire before the tracks move on. When a note and its track both count 48 ticks, the
    // old note is released first and the next one starts in the same tick.
    for (int c = 0; c < kMixerChannels; ++c) {
        SseqOwner& o = sseq_owner(c);
        if (!o.active || o.player != player || o.released || o.duration < 0) continue;
        if (--o.duration <= 0) sseq_release_channel(c, "note duration expired");
    }
    // Goes upward and tests active at each turn: a track opened by a lower-numbered one runs in
    // this same tick, one opened by a higher-numbered one in the next.
    for (int n = 0; n < kSseqTracks; ++n) {
        SseqTrack& t = p.tracks[n];
        if (!t.active) continue;
        // A wait of 1 drops to 0 and the track runs now. With no wait set it runs too, which is
        // how a track held by its note checks again each tick.
        if (t.wait > 0 && --t.wait != 0) continue;
        if (t.wait < 0) continue;
        sseq_track_step(player, n);
    }
}

bool any_track(const SseqPlayer& p) {
    for (const auto& t : p.tracks)
        if (t.active) return true;
    return false;
}

// Null for a number out of range or an idle player, so the setters below quietly do nothing then.
// They have to follow the start, which wipes earlier settings.
SseqPlayer* live(int player) {
    if (player < 0 || player >= kSseqPlayers || !g_players[player].active) return nullptr;
    return &g_players[player];
}

}  // namespace

SseqPlayer& sseq_player(int player) { return g_players[player & 15]; }

int sseq_frame() { return g_frame; }

bool snd_pitch_dump_on() { return g_pitch_dump != nullptr; }

void snd_pitch_dump(const char* format, ...) {
    if (!g_pitch_dump) return;
    char line[512];
    va_list args;
    va_start(args, format);
    // Longer lines are cut to 511 characters, including their line break.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(g_pitch_dump, "[pd] %s", line);
    // Flushed line by line so that the dump is complete up to the last line if the process dies.
    std::fflush(g_pitch_dump);
}

// Resets far more than the dump: players, channel owners and the frame counter go back to the
// start. The mixer's channels are not touched here. The dump's target is looked up once per
// process.
void snd_pitch_dump_reset() {
    for (auto& p : g_players) p = SseqPlayer{};
    sseq_owners_clear();
    g_frame = 0;
    if (g_pitch_dump_opened) return;
    g_pitch_dump_opened = true;
    const char* target = env_get("VORNAX_PITCH_DUMP");
    if (!target || !*target) return;
    if (!std::strcmp(target, "1") || !std::strcmp(target, "-")) g_pitch_dump = stderr;
    else if (!(g_pitch_dump = std::fopen(target, "w")))
        std::fprintf(stderr, "[pd] cannot open %s -- pitch dump off\n", target);
    if (g_pitch_dump)
        std::fprintf(g_pitch_dump,
                     "[pd] units are 1/64 of a semitone, 768 to the octave. pu = (bend * (range << 6)) >> 7 + ext, the ROM's TrackUpdateChannel. rate is sample frames per output frame at %d Hz.\n",
                     kMixerRate);
}

int sseq_start_player_sized(int player, const u8* sequence, u32 size, u32 offset, const u8* bank) {
    if (player < 0 || player >= kSseqPlayers || !sequence) return 0;
    if (trace_starts())
        std::fprintf(stderr, "[sseq] start player %d seq %p + 0x%lx (sdat+0x%lx)\n", player,
                     static_cast<const void*>(sequence), static_cast<unsigned long>(offset), sdat_offset_of(sequence));
    SseqPlayer& p = g_players[player];
    snd_voice_trace("play %2d start\n", player);
    if (p.active) snd_voice_trace("play %2d stop\n", player);
    // The old notes are released before the player is wiped.
    release_player(player, "player stopped out from under the note");
    p = SseqPlayer{};
    p.active = 1;
    p.data = sequence;
    p.size = size;
    p.bank = bank;
    p.tempo = 120;
    p.volume = 127;
    p.pan = 64;
    p.priority = sdat_seq_priority(sequence, offset);
    open_track(p.tracks[0], offset);
    // Still counts as started and returns 1. With no active track, the player goes idle at its
    // first sequence tick.
    if (offset >= size) {
        std::fprintf(stderr, "[sseq] player %d: start offset %u beyond the sequence data (%u bytes) -- nothing plays\n",
                     player, offset, size);
        p.tracks[0].active = 0;
    }
    return 1;
}

int sseq_start_player(int player, const u8* sequence, u32 offset, const u8* bank) {
    if (!sequence) return 0;
    // The counters may address the rest of the archive file that holds the data.
    const u8* file = nullptr;
    u32 file_size = 0;
    u32 size = 0;
    // From the sequence to the end of its file: 100 bytes into a file of 500 leaves 400. If the
    // file is not found the size stays 0, and the start refuses the offset.
    if (sdat_file_span(sequence, &file, &file_size)) size = static_cast<u32>(file + file_size - sequence);
    return sseq_start_player_sized(player, sequence, size, offset, bank);
}

void sseq_stop_player(int player) {
    if (player < 0 || player >= kSseqPlayers) return;
    if (g_players[player].active) snd_voice_trace("play %2d stop\n", player);
    release_player(player, "player stopped out from under the note");
    g_players[player] = SseqPlayer{};
}

// The tracks keep their place and go on from there when the flag is cleared, but notes cut by the
// pause are not started again.
void sseq_pause_player(int player, int flag) {
    if (player < 0 || player >= kSseqPlayers) return;
    SseqPlayer& p = g_players[player];
    p.paused = flag;
    if (!flag || !p.active) return;
    snd_voice_trace("play %2d pause\n", player);
    for (int t = 0; t < kSseqTracks; ++t)
        for (int c = 0; c < kMixerChannels; ++c) {
            SseqOwner& o = sseq_owner(c);
            if (!o.active || o.player != player || o.track != t) continue;
            // Release 127 maps to rate 65535, so a note falls silent within two updates instead of
            // ringing on through the pause.
            mixer_chan_set_envelope(c, -1, -1, -1, 127);
            sseq_release_channel(c, "sequence paused");
        }
}

void sseq_set_player_priority(int player, int priority) {
    if (SseqPlayer* p = live(player)) p->priority = priority & 0xFF;
}

namespace {
// Brings sounding notes in line at once; bit n of the mask stands for track n.
void reapply_volumes(int player, u32 track_mask) {
    for (int c = 0; c < kMixerChannels; ++c) {
        const SseqOwner& o = sseq_owner(c);
        if (o.active && o.player == player && (track_mask >> o.track) & 1) sseq_apply_volume(c);
    }
}
}  // namespace

void sseq_set_player_volume_offset(int player, int tenths_db) {
    SseqPlayer* p = live(player);
    if (!p) return;
    p->volume_offset = clamp_int(tenths_db, -723, 0);
    reapply_volumes(player, 0xFFFF);
}

void sseq_set_player_pan(int player, int pan) {
    SseqPlayer* p = live(player);
    if (!p) return;
    p->pan = clamp_int(pan, 0, 127);
    for (int c = 0; c < kMixerChannels; ++c) {
        const SseqOwner& o = sseq_owner(c);
        // Both pans are centred on 64, so one centre is taken off: player 64 and note 100 give
        // 100, player 32 and note 64 give 32.
        if (o.active && o.player == player) mixer_chan_set_pan(c, clamp_int(p->pan + o.note_pan - 64, 0, 127));
    }
}

void sseq_set_player_volume(int player, int value) {
    // Just stores the value. Command 0xC2 writes the same field, so the sequence may replace it
    // later.
    if (SseqPlayer* p = live(player)) p->volume = clamp_int(value, 0, 127);
}

void sseq_set_track_volume_offset(int player, u32 track_mask, int tenths_db) {
    SseqPlayer* p = live(player);
    if (!p) return;
    // An offset can only make a track quieter; positive values count as 0.
    const int v = clamp_int(tenths_db < 0 ? tenths_db : 0, -723, 0);
    for (int t = 0; t < kSseqTracks; ++t)
        if ((track_mask >> t) & 1) p->tracks[t].volume_offset = v;
    reapply_volumes(player, track_mask);
}

void sseq_set_track_pitch_offset(int player, u32 track_mask, int pitch) {
    SseqPlayer* p = live(player);
    if (!p) return;
    for (int t = 0; t < kSseqTracks; ++t)
        if ((track_mask >> t) & 1) p->tracks[t].pitch_offset = static_cast<s16>(pitch);
    for (int c = 0; c < kMixerChannels; ++c) {
        const SseqOwner& o = sseq_owner(c);
        if (o.active && o.player == player && (track_mask >> o.track) & 1) sseq_refresh_pitch(c);
    }
}

void sseq_set_track_mod_speed(int player, u32 track_mask, int speed) {
    if (SseqPlayer* p = live(player))
        for (int t = 0; t < kSseqTracks; ++t)
            if ((track_mask >> t) & 1) p->tracks[t].mod_speed = speed & 0xFF;
}

void sseq_set_track_mod_depth(int player, u32 track_mask, int depth) {
    if (SseqPlayer* p = live(player))
        for (int t = 0; t < kSseqTracks; ++t)
            if ((track_mask >> t) & 1) p->tracks[t].mod_depth = depth & 0xFF;
}

u32 sseq_active_players() {
    u32 bits = 0;
    for (int n = 0; n < kSseqPlayers; ++n)
        if (g_players[n].active) bits |= 1u << n;
    return bits;
}

// Stricter than the bit from sseq_active_players: the player must also have a running track.
// Released notes that are still fading do not count.
int snd_voice_is_active(int player) {
    if (player < 0 || player >= kSseqPlayers || !g_players[player].active) return 0;
    return any_track(g_players[player]) ? 1 : 0;
}

// One 192 Hz step, called by mixer_render just before frame_update, so settings made here take
// effect in the same frame.
void sseq_tick() {
    sseq_owners_sweep();
    ++g_frame;
    for (int n = 0; n < kSseqPlayers; ++n) {
        SseqPlayer& p = g_players[n];
        if (!p.active) continue;
        if (!p.paused) {
            // The tempo is added every frame and each 240 makes a sequence tick: 120 ticks every
            // second frame, or 96 a second; 300 gives 1, 1, 1, then 2 ticks, with nothing lost.
            p.tempo_acc += p.tempo;
            while (p.tempo_acc >= 240) {
                p.tempo_acc -= 240;
                sequence_tick(n);
                if (!any_track(p)) {
                    snd_voice_trace("play %2d finished: sequence ended, tails detached\n", n);
                    // The player is free for a new start while its released notes fade out on
                    // their own.
                    p.active = 0;
                    break;
                }
                if (p.paused) break;
            }
        }
        // Hands the track's present settings to the notes it still holds, so a command given in
        // the middle of a note is heard. Released notes are skipped and keep their last settings.
        for (int c = 0; c < kMixerChannels; ++c) {
            const SseqOwner& o = sseq_owner(c);
            if (!o.active || o.released || o.player != n) continue;
            const SseqTrack& t = p.tracks[o.track];
            sseq_refresh_pitch(c);
            mixer_chan_set_osc(c, t.mod_type, t.mod_speed, t.mod_depth, t.mod_range, t.mod_delay);
            sseq_refresh_volume(c);
        }
    }
}
