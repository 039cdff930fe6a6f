// The game's sound command queue: node pool, pending list, batch ring and tags.
// The host consumer runs synchronously whenever the game asks how far the sound
// side has got, so every wait here ends after one question; a wait that gets no
// answer then can never get one (nothing else runs), and gives up with a line
// instead of spinning for ever.
#include "hal/sdat/snd_command.h"

#include <cstdio>
#include <cstring>

#include "hal/ipc/boot2_ipc.h"
#include "hal/sdat/snd_consumer.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/snd_stream.h"
#include "hal/threads/boot2_thread.h"
#include "src/system/pxi.h"

namespace {

SndCommandQueue g_queue = {};
SndStatusBlock g_status = {};

// A refused FIFO send is retried this many times before the word is given up;
// the consumer reads the ring directly, so the batch still reaches it.
constexpr int kSendAttempts = 64;

u32 ring_step(u32 index) { return index + 1 >= kSndRingSlots ? 0 : index + 1; }

void append_pending(SndCommand* node) {
    node->next = nullptr;
    if (g_queue.pending_tail) g_queue.pending_tail->next = node;
    else g_queue.pending_head = node;
    g_queue.pending_tail = node;
}

SndCommand* pop_free() {
    SndCommand* node = g_queue.free_head;
    if (!node) return nullptr;
    g_queue.free_head = node->next.get();
    if (!g_queue.free_head) g_queue.free_tail = nullptr;
    node->next = nullptr;
    return node;
}

// The word a flush or a wake-up sends: the FIFO's 26 data bits cannot hold a
// host address, and the consumer does not read it, so a batch sends the pool
// index of its first node.
u32 fifo_data_of(const SndCommand* head) {
    if (!head) return 0;
    return static_cast<u32>(head - g_queue.pool) & kPxiDataMask;
}

bool send_word(u32 data, bool wait) {
    for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
        if (PXI_SendFifoWord(kSndFifoTag, data, false) == 0) return true;
        if (!wait) return false;
    }
    static bool said = false;
    if (!said) {
        said = true;
        std::fprintf(stderr, "[snd] the sound FIFO refused tag %u %d times; the batch goes by the ring alone\n",
                     kSndFifoTag, kSendAttempts);
    }
    return true;
}

// Commands the pool had no node for: counted for the process, one line at the
// first drop of each run of them (a run ends when a command is queued again).
u32 g_dropped = 0;
bool g_dropping = false;

void report_drop(u32 kind) {
    ++g_dropped;
    if (g_dropping) return;
    g_dropping = true;
    const char* name = snd_command_name(kind);
    std::fprintf(stderr,
                 "[snd] no free sound command node (%u in flight, %u pending, the consumer cannot run now): %s "
                 "dropped, and every command until a node comes free (%u dropped so far)\n",
                 g_queue.in_flight, SndCmd::CountPending(), name ? name : "?", g_dropped);
}

void report_stuck_wait() {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr,
                 "[snd] the game waits for a sound batch that the consumer cannot run now (%u in flight, %u executed, "
                 "%u acknowledged) -- wait given up\n",
                 g_queue.in_flight, snd_queue_executed_count(), g_queue.acked_tag);
}

// RecvReply; a wait that can get no answer says so when `report` is set (the
// allocator reports the command it then drops instead).
SndCommand* take_back(bool wait, bool report) {
    if (snd_queue_executed() == g_queue.acked_tag) {
        if (!wait) return nullptr;
        // The consumer ran inside that question; asking again can only differ
        // when it could not run the first time.
        if (g_queue.in_flight == 0 || snd_queue_executed() == g_queue.acked_tag) {
            if (report) report_stuck_wait();
            return nullptr;
        }
    }
    if (g_queue.in_flight == 0) return nullptr;
    SndCommand* batch = g_queue.ring[g_queue.reply_index];
    g_queue.ring[g_queue.reply_index] = nullptr;
    g_queue.reply_index = ring_step(g_queue.reply_index);
    if (batch) {
        if (g_queue.free_tail) g_queue.free_tail->next = batch;
        else g_queue.free_head = batch;
        SndCommand* last = batch;
        for (u32 steps = 1; last->next && steps < kSndPoolNodes; ++steps) last = last->next;
        last->next = nullptr;
        g_queue.free_tail = last;
    }
    --g_queue.in_flight;
    ++g_queue.acked_tag;
    return batch;
}

}  // namespace

SndCommandQueue& snd_command_queue() { return g_queue; }
SndStatusBlock& snd_status_block() { return g_status; }

const char* snd_command_name(u32 kind) {
    switch (kind) {
    case kSndStartSeq: return "START_SEQ";
    case kSndStopSeq: return "STOP_SEQ";
    case kSndPauseSeq: return "PAUSE_SEQ";
    case kSndPlayerParam: return "PLAYER_PARAM";
    case kSndTrackParam: return "TRACK_PARAM";
    case kSndMuteTracks: return "MUTE_TRACKS";
    case kSndSetupCapture: return "SETUP_CAPTURE";
    case kSndStartChannel: return "START_CHANNEL";
    case kSndChannelSetup: return "CHANNEL_SETUP";
    case kSndChannelFlags: return "CHANNEL_FLAGS";
    case kSndCallbackReg: return "CALLBACK_REG";
    case kSndSharedWork: return "SHARED_WORK";
    case kSndStopUnused: return "STOP_UNUSED";
    case kSndStrmSetup: return "STRM_SETUP";
    case kSndStrmParam: return "STRM_PARAM";
    case kSndStrmParam2: return "STRM_PARAM2";
    case kSndSetStatusBlock: return "SET_STATUS_BLOCK";
    case kSndLoadSeq: return "LOAD_SEQ";
    case kSndLoadBank: return "LOAD_BANK";
    case kSndLoadWaveArc: return "LOAD_WAVEARC";
    default: return nullptr;
    }
}

namespace SndCmd {

SndCommand* Issue(u32 kind, u32 a0, u32 a1, u32 a2, u32 a3) {
    SndCommand* node = AllocNode(true);
    if (!node) {
        report_drop(kind);
        return nullptr;
    }
    g_dropping = false;
    node->kind = kind;
    node->arg[0] = a0;
    node->arg[1] = a1;
    node->arg[2] = a2;
    node->arg[3] = a3;
    append_pending(node);
    return node;
}

SndCommand* AllocNode(bool wait) {
    if (SndCommand* node = pop_free()) return node;
    if (!wait) return nullptr;
    if (g_queue.in_flight == 0) {
        Flush(true);
    } else {
        while (RecvReply(false)) {
        }
        if (SndCommand* node = pop_free()) return node;
    }
    SendWakeup();
    for (;;) {
        if (!take_back(true, false)) return nullptr;
        if (SndCommand* node = pop_free()) return node;
    }
}

u32 Flush(bool wait) {
    if (!g_queue.pending_head) return 1;
    while (g_queue.in_flight >= kSndMaxInFlight) {
        if (!wait || !RecvReply(true)) return 0;
    }
    if (!send_word(fifo_data_of(g_queue.pending_head), wait)) return 0;
    g_queue.ring[g_queue.write_index] = g_queue.pending_head.get();
    g_queue.write_index = ring_step(g_queue.write_index);
    ++g_queue.in_flight;
    ++g_queue.next_tag;
    g_queue.pending_head = nullptr;
    g_queue.pending_tail = nullptr;
    return 1;
}

SndCommand* RecvReply(bool wait) { return take_back(wait, true); }

u32 CurrentTag() { return g_queue.pending_head ? g_queue.next_tag : g_queue.acked_tag; }

bool IsTagDone(u32 tag) { return static_cast<s32>(g_queue.acked_tag - tag) >= 0; }

void WaitForTag(u32 tag) {
    if (IsTagDone(tag)) return;
    while (RecvReply(false)) {
    }
    if (IsTagDone(tag)) return;
    SendWakeup();
    while (!IsTagDone(tag)) {
        if (!RecvReply(true)) return;
    }
}

void FlushAndWait() {
    const u32 tag = CurrentTag();
    Flush(true);
    WaitForTag(tag);
}

void SendWakeup() { send_word(0, true); }

u32 CountFree() {
    u32 count = 0;
    for (const SndCommand* n = g_queue.free_head; n && count <= kSndPoolNodes; n = n->next) ++count;
    return count;
}

u32 CountPending() {
    u32 count = 0;
    for (const SndCommand* n = g_queue.pending_head; n && count <= kSndPoolNodes; n = n->next) ++count;
    return count;
}

u32 CountInFlight() { return kSndPoolNodes - CountFree() - CountPending(); }

u32 CountDropped() { return g_dropped; }

SndCommand* StartSeq(u32 player, u32 sequence, u32 offset, u32 bank) {
    return Issue(kSndStartSeq, player, sequence, offset, bank);
}
SndCommand* StopSeq(u32 player) { return Issue(kSndStopSeq, player, 0, 0, 0); }
SndCommand* PlayerParam(u32 player, u32 parameter, u32 value, u32 size) {
    return Issue(kSndPlayerParam, player, parameter, value, size);
}
SndCommand* TrackParam(u32 player, u32 size, u32 track_mask, u32 parameter, u32 value) {
    return Issue(kSndTrackParam, (player & 0xFFFFFF) | (size << 24), track_mask, parameter, value);
}
SndCommand* StartChannel(u32 a0, u32 a1, u32 slot_mask, u32 a3) {
    for (u32 n = 0; n < 8; ++n)
        if (slot_mask & (1u << n)) ++g_queue.callbacks[n].counter;
    return Issue(kSndStartChannel, a0, a1, slot_mask, a3);
}
SndCommand* SharedWork(u32 channel_mask, u32 volume, u32 range) {
    return Issue(kSndSharedWork, channel_mask, volume, range, 0);
}
SndCommand* StrmSetup(u32 a0, u32 a1, u32 a2, u32 a3) { return Issue(kSndStrmSetup, a0, a1, a2, a3); }
SndCommand* StrmParam2(u32 mask) { return Issue(kSndStrmParam2, mask, 0, 0, 0); }
SndCommand* LoadSeq(u32 start, u32 end) { return Issue(kSndLoadSeq, start, end, 0, 0); }
SndCommand* LoadBank(u32 start, u32 end) { return Issue(kSndLoadBank, start, end, 0, 0); }
SndCommand* LoadWaveArc(u32 start, u32 end) { return Issue(kSndLoadWaveArc, start, end, 0, 0); }

}  // namespace SndCmd

void SndCmd_PauseSeq(u32 player, u32 flag) { SndCmd::Issue(kSndPauseSeq, player, flag, 0, 0); }
void SndCmd_SetupCapture(u32 a0, u32 a1, u32 a2, u32 a3) { SndCmd::Issue(kSndSetupCapture, a0, a1, a2, a3); }
void SndCmd_MuteTracks(u32 player, u32 track_mask, u32 flag) {
    SndCmd::Issue(kSndMuteTracks, player, track_mask, flag, 0);
}
void SndCmd_StopUnused(u32 counter) { SndCmd::Issue(kSndStopUnused, counter, 0, 0, 0); }

void snd_fifo_callback(u32, u32 data, bool no_handler) {
    if (no_handler) return;
    const u32 slot = data & 0xFF;
    if (slot > 7) return;
    const u32 saved = irq_flag_disable();
    const SndCallbackSlot& s = g_queue.callbacks[slot];
    if (((data >> 8) & 0xFF) == s.counter && s.callback) s.callback(p32_widen<void>(s.argument));
    irq_flag_restore(saved);
}

void snd_pool_seed() {
    PXI::SetFifoCallback(kSndFifoTag, &snd_fifo_callback);
    // The modelled second processor marks its tags when it is brought up; on
    // this single thread a tag not marked now would never be.
    if (!PXI_IsRemoteReady(kSndFifoTag, 1)) {
        static bool said = false;
        if (!said) {
            said = true;
            std::fprintf(stderr, "[snd] the sound side has not registered FIFO tag %u; going on without it\n",
                         kSndFifoTag);
        }
    }
    for (u32 i = 0; i < kSndPoolNodes; ++i) {
        g_queue.pool[i] = SndCommand{};
        g_queue.pool[i].next = i + 1 < kSndPoolNodes ? &g_queue.pool[i + 1] : nullptr;
    }
    g_queue.free_head = &g_queue.pool[0];
    g_queue.free_tail = &g_queue.pool[kSndPoolNodes - 1];
    g_queue.pending_head = nullptr;
    g_queue.pending_tail = nullptr;
    for (auto& slot : g_queue.ring) slot = nullptr;
    g_queue.in_flight = 0;
    g_queue.write_index = 0;
    g_queue.reply_index = 0;
    g_queue.next_tag = 1;
    g_queue.acked_tag = 0;
    g_dropping = false;

    g_queue.status = &g_status;
    g_status.executed = 0;
    g_status.active_players = 0;
    g_status.word8 = 0;
    for (SndStatusRecord& record : g_status.records) {
        for (int w = 0; w < 8; ++w) record.words[w] = 0xFFFFFFFFu;
        record.words[8] = 0;
    }
    for (u32& word : g_status.tail) word = 0xFFFFFFFFu;

    SndCommand* node = pop_free();
    node->kind = kSndSetStatusBlock;
    node->arg[0] = p32_narrow(&g_status);
    node->arg[1] = node->arg[2] = node->arg[3] = 0;
    append_pending(node);
    SndCmd::Flush(true);
}

void SND_Init() {
    if (g_queue.init_done) return;
    g_queue.init_done = 1;
    if (!g_queue.pool_done) {
        g_queue.pool_done = 1;
        snd_pool_seed();
        for (SndCallbackSlot& slot : g_queue.callbacks) slot = SndCallbackSlot{};
    }
    Snd_ClearLockState();
    SndPlayer_InitLists();
}

void snd_command_reset_for_tests() {
    g_queue = SndCommandQueue{};
    g_status = SndStatusBlock{};
    g_dropped = 0;
    g_dropping = false;
}
