// Note start and channel ownership: a track's note becomes a mixer channel,
// and the owner record of every channel says which (player, track) it sounds for.

#include <cmath>
#include <cstdlib>

#include "hal/sdat/playback/sseq_state.h"
#include "hal/sdat/voice_trace.h"

namespace {

// Turns a track's note into a sounding mixer channel and keeps one owner record per channel, so
// later pitch, volume and release calls can find the player and track behind it. A note is
// resolved to a region and a wave, then to volume, pan and rate, and either retunes a channel the
// track already holds or allocates a new one. The refresh functions recompute values from the live
// player and track state and compare them with those cached in the record. A record outlives the
// release of its channel and is freed by the sweep once the mixer reports the channel ended.
SseqOwner g_owner[kMixerChannels];

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The four levels are added because they are already on a decibel scale, where multiplying gains
// becomes a sum. The floor of -723 is applied before any offset is added.
int volume_sum(const SseqPlayer& p, const SseqTrack& t, int velocity) {
    const int sum = sdat_decibel(p.volume) + sdat_decibel(t.expression) + sdat_decibel(t.volume) + sdat_decibel(velocity);
    return sum < -723 ? -723 : sum;
}

// Offsets are kept out of the cached sum, so they can change without recomputing it. The result
// stays within -723 to 0: a sum of -100 with offsets totalling 150 gives 0, not 50.
int channel_volume(const SseqPlayer& p, const SseqTrack& t, int sum) {
    int v = t.volume_offset + p.volume_offset + sum;
    if (v > 0) v = 0;
    return v < -723 ? -723 : v;
}

// Pitch units are 64 to the semitone, 768 to the octave. A bend of 64 with a range of 2 gives 128
// >> 1 = 64, one semitone up.
int pitch_units(const SseqTrack& t) { return static_cast<s16>(t.pitch_offset + ((t.bend_range * t.bend) >> 1)); }

// 255 marks a value the track does not override and is passed on as -1; with all four at 255 the
// mixer is not called at all.
void apply_overrides(int channel, const SseqTrack& t) {
    if (t.attack == 255 && t.decay == 255 && t.sustain == 255 && t.release == 255) return;
    mixer_chan_set_envelope(channel, t.attack == 255 ? -1 : t.attack, t.decay == 255 ? -1 : t.decay,
                            t.sustain == 255 ? -1 : t.sustain, t.release == 255 ? -1 : t.release);
}

void start_sweep(int channel, const SseqPlayer& p, const SseqTrack& t, int key, int length) {
    int sweep = t.sweep_pitch;
    // The glide begins at the distance from the new key back to port_key: from 60 to a new key of
    // 64 it is -4 * 64 = -256 units.
    if (t.port_on) sweep += (t.port_key - key) * 64;
    sweep = static_cast<s16>(sweep);
    int frames;
    // With a port_time the duration grows with its square and with the distance: 32 * 32 * 256 >>
    // 11 = 128 frames. Without one, the sweep spans the note's length, rounded up: length 48 at
    // tempo 120 gives 96 frames. The tempo test also guards the division.
    if (t.port_time != 0) frames = static_cast<int>((static_cast<s64>(t.port_time) * t.port_time * std::abs(sweep)) >> 11);
    else if (p.tempo > 0) frames = static_cast<int>((static_cast<s64>(length) * 240 + p.tempo - 1) / p.tempo);
    else frames = 0;
    mixer_chan_set_sweep(channel, sweep, frames);
}

}  // namespace

SseqOwner& sseq_owner(int channel) { return g_owner[channel & 15]; }

void sseq_owners_clear() {
    for (auto& o : g_owner) o = SseqOwner{};
}

// Until this runs, a channel that has ended still counts as owned by its track.
void sseq_owners_sweep() {
    for (int c = 0; c < kMixerChannels; ++c) {
        SseqOwner& o = g_owner[c];
        if (!o.active || mixer_chan_active(c)) continue;
        if (snd_pitch_dump_on()) snd_pitch_dump("end f=%d p=%d t=%d ch=%d\n", sseq_frame(), o.player, o.track, c);
        o = SseqOwner{};
    }
}

// Released channels count too, since releasing one leaves its record active until the sweep.
int sseq_track_owns(int player, int track) {
    for (const auto& o : g_owner)
        if (o.active && o.player == player && o.track == track) return 1;
    return 0;
}

void sseq_release_channel(int channel, const char* reason) {
    if (channel < 0 || channel >= kMixerChannels) return;
    SseqOwner& o = g_owner[channel];
    // A second release is ignored, so the mixer is told once and the first reason stands.
    if (o.released) return;
    o.released = 1;
    if (snd_pitch_dump_on())
        snd_pitch_dump("rel f=%d p=%d t=%d ch=%d rate=%d ticks=%d why=%s\n", sseq_frame(), o.player, o.track, channel,
                       mixer_chan_release_rate(channel), mixer_chan_frames_to_silence(channel), reason);
    mixer_chan_release(channel, reason);
}

// Unlike a single channel release, this drops ownership at once, so the track owns nothing even
// while its channels fade. The release must precede the clearing, because it reads the record's
// released flag, player and track.
void sseq_release_track(int player, int track, const char* reason) {
    for (int c = 0; c < kMixerChannels; ++c) {
        SseqOwner& o = g_owner[c];
        if (!o.active || o.player != player || o.track != track) continue;
        sseq_release_channel(c, reason);
        o = SseqOwner{};
    }
}

void sseq_refresh_pitch(int channel) {
    SseqOwner& o = g_owner[channel & 15];
    if (!o.active || o.released) return;
    const SseqTrack& t = sseq_player(o.player).tracks[o.track];
    const int pu = pitch_units(t);
    if (pu != o.pitch_units) {
        if (snd_pitch_dump_on())
            snd_pitch_dump("pit f=%d p=%d t=%d ch=%d bend=%d range=%d ext=%d pu=%d was=%d rate=%.9f\n", sseq_frame(),
                           o.player, o.track, channel, t.bend, t.bend_range, t.pitch_offset, pu, o.pitch_units,
                           o.base_rate * std::pow(2.0, pu / 768.0));
        o.pitch_units = pu;
    }
    // Sent on every call, even when the units are unchanged; only the trace and the cached value
    // depend on a change.
    mixer_chan_set_pitch(channel, pu);
}

// Uses the cached sum with the current offsets, and also reaches released channels that are still
// owned.
void sseq_apply_volume(int channel) {
    const SseqOwner& o = g_owner[channel & 15];
    if (!o.active) return;
    const SseqPlayer& p = sseq_player(o.player);
    mixer_chan_set_volume(channel, channel_volume(p, p.tracks[o.track], o.volume_sum));
}

void sseq_refresh_volume(int channel) {
    SseqOwner& o = g_owner[channel & 15];
    if (!o.active || o.released) return;
    const SseqPlayer& p = sseq_player(o.player);
    const int sum = volume_sum(p, p.tracks[o.track], o.velocity);
    // Offsets are not part of this sum, so a change in them alone ends here; sseq_apply_volume is
    // the call that picks it up.
    if (sum == o.volume_sum) return;
    o.volume_sum = sum;
    sseq_apply_volume(channel);
}

// Every lookup and range check comes before a channel is touched, so a note dropped by them leaves
// the sounding channels as they were.
void sseq_note_on(int player, int track, int key, int velocity, int length) {
    const SseqPlayer& p = sseq_player(player);
    const SseqTrack& t = p.tracks[track & 15];
    if (!p.bank) {
        snd_voice_trace("note p%d t%d key %d DROPPED: player has no bank\n", player, track, key);
        return;
    }
    const int note = key;
    key = clamp_int(key + t.transpose, 0, 127);
    SdatNoteRegion region{};
    const u8* swar = nullptr;
    if (!sdat_find_region(p.bank, t.program, key, &region, &swar)) {
        snd_voice_trace("note p%d t%d key %d DROPPED: program %d has no note there\n", player, track, key, t.program);
        return;
    }
    SdatWave wave{};
    if (!sdat_wave(swar, region.wave, &wave)) {
        snd_voice_trace("note p%d t%d key %d DROPPED: wave %d unresolvable\n", player, track, key, region.wave);
        return;
    }
    const int sum = volume_sum(p, t, velocity);
    const int volume = channel_volume(p, t, sum);
    const int note_pan = t.pan_set ? t.pan : region.pan;
    // Both pans are centred on 64, so one centre is subtracted: 100 and 80 give 116.
    const int pan = clamp_int(p.pan + note_pan - 64, 0, 127);
    // The base rate leaves out bend and offset, so later pitch changes can be applied to it
    // afresh. A key 12 above the root doubles it.
    const double base = std::pow(2.0, (key - region.root_key) / 12.0) * wave.rate / kMixerRate;
    const int pu = ((t.bend_range * t.bend) >> 1) + t.pitch_offset;
    const double rate = base * std::pow(2.0, pu / 768.0);
    const int prio = p.priority + t.priority;
    // Written as a negation so that NaN is rejected along with zero and negative rates.
    if (!(rate > 0) || rate > 64) {
        snd_voice_trace("note p%d t%d key %d DROPPED: playback rate %.3f out of range\n", player, track, key, rate);
        if (snd_pitch_dump_on())
            snd_pitch_dump("off f=%d p=%d t=%d ch=-1 key=%d prio=%d why=rate rate=%.9f\n", sseq_frame(), player, track,
                           key, prio, rate);
        return;
    }
    snd_voice_trace("note p%d t%d key %d: %+.2f semitones off base %d (transpose %d, bend %d, range %d, track pitch %d units) -> rate %.4f\n",
                    player, track, key, (key - region.root_key) + pu / 64.0, region.root_key, t.transpose, t.bend,
                    t.bend_range, t.pitch_offset, rate);
    // A tied note takes over the first channel the track owns and returns. If it owns none, the
    // note falls through and starts a new voice.
    if (t.tie) {
        for (int c = 0; c < kMixerChannels; ++c) {
            SseqOwner& o = g_owner[c];
            if (!o.active || o.player != player || o.track != track) continue;
            o.note_pan = note_pan;
            o.volume_sum = sum;
            o.velocity = velocity;
            o.base_rate = base;
            o.pitch_units = pu;
            o.duration = -1;
            o.released = 0;
            mixer_chan_set_volume_pan_rate(c, volume, pan, rate);
            mixer_chan_set_base_rate(c, base, pu);
            apply_overrides(c, t);
            start_sweep(c, p, t, key, length);
            snd_voice_trace("note p%d t%d key %d TIED onto chan %d (no new voice)\n", player, track, key, c);
            if (snd_pitch_dump_on()) snd_pitch_dump("tie f=%d p=%d t=%d ch=%d key=%d\n", sseq_frame(), player, track, c, key);
            return;
        }
    }
    const int c = mixer_chan_alloc(prio);
    if (c < 0) {
        snd_voice_trace("note p%d t%d key %d DROPPED: no mixer channel free\n", player, track, key);
        if (snd_pitch_dump_on())
            snd_pitch_dump("off f=%d p=%d t=%d ch=-1 key=%d prio=%d why=nochan\n", sseq_frame(), player, track, key, prio);
        return;
    }
    SseqOwner& o = g_owner[c];
    if (o.active) snd_voice_trace("chan %2d taken from player %d track %d\n", c, o.player, o.track);
    if (!mixer_chan_start(c, &wave, &region, volume, pan, rate, prio)) {
        // The record is cleared on failure so the channel is not left credited to its former
        // owner.
        o = SseqOwner{};
        return;
    }
    mixer_chan_set_base_rate(c, base, pu);
    apply_overrides(c, t);
    start_sweep(c, p, t, key, length);
    // Written only after the start succeeded, replacing any former owner's record whole. Tied
    // notes and lengths below 1 store a duration of -1 in place of a count.
    o = SseqOwner{1, 0, player, track, (t.tie || length < 1) ? -1 : length, note_pan, sum, velocity, base, pu};
    if (snd_pitch_dump_on())
        snd_pitch_dump("on f=%d p=%d t=%d ch=%d prog=%d note=%d transpose=%d key=%d root=%d bend=%d range=%d ext=%d pu=%d srate=%u rate=%.9f\n",
                       sseq_frame(), player, track, c, t.program, note, t.transpose, key,
                       region.root_key, t.bend, t.bend_range, t.pitch_offset, pu, wave.rate, rate);
}
