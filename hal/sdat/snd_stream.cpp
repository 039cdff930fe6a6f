// Stream records, the streams' shared fade, the lock masks and the channel
// volume word.
#include "hal/sdat/snd_stream.h"

#include "hal/cartridge/fs_services.h"
#include "hal/sdat/snd_command.h"
#include "hal/threads/boot2_thread.h"
#include "hosting/romdata/game_data.h"

namespace {

// Runs streamed sounds frame by frame and turns their levels into sound commands, with all state
// in the one object g. SndStrm_Step takes each active record through its start, its fade and its
// stop, and sends a changed level through SndStrm_SetVolume and SndChannelVolume as one command
// per channel. SndStrm_Main separately runs the single fade that the streams share. Stopping a
// stream frees its bit in the first lock mask; closing it gives back its file and its queued
// requests.
SndStreamState g = {};

// Byte i of the game's channel-volume table; 0 without the table.
u32 channel_volume_byte(s32 i) {
    const DataTable<const u8> table = data_table<const u8>("sound.channel_volume_table");
    return i >= 0 && static_cast<u32>(i) < table.count ? table[static_cast<u32>(i)] : 0;
}

void release_third_mask(u32 mask) {
    g.lock[2] &= ~mask;
    SndCmd::StrmParam2(mask);
}

}  // namespace

SndStreamState& snd_streams() { return g; }

void Snd_ClearLockState() {
    g.lock[0] = g.lock[1] = g.lock[2] = 0;
    g.fade.active = 0;
    g.fade.busy = 0;
}

// The table is indexed by level + 723. A level of -100 reads byte 623 and, being below -60 but not
// below -120, gets range 1, so the word is that byte plus 0x100. Anything under -723 takes byte 0
// with range 3; anything above 0 takes byte 723 with range 0.
u32 SndChannelVolume(s32 tenths_db) {
    u32 word;
    if (tenths_db < -723) {
        word = channel_volume_byte(0) | 3u << 8;
    } else if (tenths_db > 0) {
        word = channel_volume_byte(723);
    } else {
        const u32 range = tenths_db < -240 ? 3 : tenths_db < -120 ? 2 : tenths_db < -60 ? 1 : 0;
        word = channel_volume_byte(tenths_db + 723) | range << 8;
    }
    if (narrowret_armed())
        narrowret_audit(static_cast<u32>(tenths_db), word, 3, "func_0205b63c", __builtin_return_address(0));
    return word;
}

void SndStrm_Main() {
    SndStrmFade& f = g.fade;
    if (!f.active || f.busy) return;
    snd_fade_step(f.fade);
    // Reaching the target ends the fade only when stop_at_end is set. Otherwise it stays active
    // and sends a command just when the whole volume step changes (0x7F00 >> 8 is 127).
    if (!(f.stop_at_end && snd_fade_done(f.fade))) {
        const s32 volume = snd_fade_value(f.fade) >> 8;
        if (volume != f.last_volume) {
            SndCmd::SharedWork(f.channel_mask, static_cast<u32>(volume), 0);
            f.last_volume = volume;
        }
        return;
    }
    if (f.capture < 0) {
        SndCmd::StartChannel(f.channel_mask, f.start_data, 0, 0);
    } else {
        SndCmd::StartChannel(f.channel_mask, f.start_data, 1u << (f.capture & 7), 0);
        SndCmd::FlushAndWait();
        u32 message = 0;
        // Flag 0 makes an empty queue return 0 and end the loop; the bound of 1024 ends it even if
        // messages keep arriving.
        for (int drained = 0; f.queue && drained < 1024 && MsgQueue_Receive(f.queue, &message, 0); ++drained) {
        }
    }
    g.lock[1] &= ~f.release_mask[0];
    if (f.release_mask[1]) release_third_mask(f.release_mask[1]);
    if (f.busy == 1) SndCmd::StrmSetup(0, 0, 0, 0);
    f.active = 0;
}

void SndStrm_SetVolume(SndStrmRecord* stream, s32 tenths_db) {
    const u32 count = stream->channel_count < kSndStrmChannels ? stream->channel_count : kSndStrmChannels;
    for (u32 i = 0; i < count; ++i) {
        const u32 channel = stream->channels[i] & 31;
        const u32 word = SndChannelVolume(stream->base_volume[i] + tenths_db);
        SndCmd::SharedWork(1u << channel, word & 0xFF, word >> 8);
    }
}

void SndStrm_Stop(SndStrmRecord* stream) {
    if (stream->flags & kSndStrmStarted) {
        SndCmd::StartChannel(stream->channel_mask, 0, 1u << (stream->channel & 31), 0);
        stream->flags &= ~kSndStrmStarted;
        // The wait comes before the channel's lock bit is cleared, so the channel is not offered
        // again while its stop is still queued.
        SndCmd::FlushAndWait();
    }
    g.lock[0] &= ~(1u << (stream->channel & 31));
    if (stream->flags & kSndStrmActive) List::Remove(&g.streams, stream);
    stream->flags &= ~(kSndStrmActive | kSndStrmStarted);
}

void SndStrm_Close(SndStrmRecord* stream) {
    if (u32* slot = stream->owner_slot) *slot = 0;
    stream->owner_slot = nullptr;
    if (stream->countdown > 0 && --stream->countdown == 0) release_third_mask(stream->channel_mask);
    if (stream->file_flags & kSndStrmFileOpen) {
        myFS_CloseFile(&stream->file);
        stream->file_flags &= ~kSndStrmFileOpen;
    }
    const u32 saved = irq_flag_disable();
    for (void* item = List::GetNext(&g.requests, nullptr); item;) {
        // Read before the item moves, because Append rewrites the link this walk follows.
        void* next = List::GetNext(&g.requests, item);
        if (static_cast<SndStrmRequest*>(item)->owner == stream->owner) {
            List::Remove(&g.requests, item);
            List::Append(&g.free_requests, item);
        }
        item = next;
    }
    irq_flag_restore(saved);
    stream->flags &= ~7u;
}

void SndStrm_Step() {
    // Walks the array rather than the stream list, so SndStrm_Stop can unlink a record in
    // mid-loop. A stop request wins over a pending start.
    for (SndStrmRecord& s : g.records) {
        if (!(s.flags & kSndStrmActive)) continue;
        if (s.stop_request) {
            s.stop_request = 0;
            SndStrm_Stop(&s);
            continue;
        }
        if ((s.flags & kSndStrmStartPending) && s.ready) {
            SndCmd_SetupCapture(s.channel_mask, 0, 1u << (s.channel & 31), 0);
            s.flags |= kSndStrmStarted;
            s.flags &= ~kSndStrmStartPending;
        }
        if (!(s.flags & kSndStrmStarted)) continue;
        snd_fade_step(s.fade);
        const s32 volume = snd_volume_db(static_cast<int>(s.volume_index)) + snd_volume_db(snd_fade_value(s.fade) >> 8);
        if (volume != s.last_volume) {
            SndStrm_SetVolume(&s, volume);
            s.last_volume = volume;
        }
        if ((s.flags & kSndStrmStopWhenFaded) && snd_fade_done(s.fade)) SndStrm_Stop(&s);
    }
}

void snd_streams_reset_for_tests() { g = SndStreamState{}; }
