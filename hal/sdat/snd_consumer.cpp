// The command consumer: the batch ring read in the game's order and one effect
// per command kind.
#include "hal/sdat/snd_consumer.h"

#include <cstdio>

#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/snd_command.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sseq.h"
#include "hal/sdat/voice_trace.h"
#include "hosting/p32.h"

namespace {

// Value-initialised at process start, which also leaves the trace off and every one-time message
// still to be printed.
struct Consumer {
    // Number of batches run, also the tag of the last one. It may wrap, since snd_queue_run
    // compares it by signed difference.
    u32 executed;
    // Ring slot of the next batch, kept below kSndRingSlots. It moves in step with executed, so
    // snd_queue_reset clears both together.
    u32 read_index;
    SndStatusBlock* status;
    bool kind_said[256];
    bool player_param_said[256];
    bool track_param_said[256];
    // Set while snd_queue_executed runs the queue, so a nested request for the count returns
    // without starting a second run.
    bool running;
    bool trace;
};
Consumer g = {};

// The format must take the kind, the name and four arguments in that order; the flag is set before
// printing, so each flag yields one message.
void say_once(bool& said, const char* format, u32 kind, const SndCommand* node, const char* name) {
    if (said) return;
    said = true;
    std::fprintf(stderr, format, kind, name ? name : "?", node->arg[0], node->arg[1], node->arg[2], node->arg[3]);
}

// Parameters of 256 and above have no flag in the table and are dropped without a message.
void parameter_not_implemented(bool* said, u32 kind, u32 parameter) {
    if (parameter >= 256 || said[parameter]) return;
    said[parameter] = true;
    std::fprintf(stderr, "[snd] command 0x%02x parameter 0x%02x not implemented -- ignored\n", kind, parameter);
}

// Gives -1 for a null address, a missing archive or an address outside the buffer; the byte just
// past the end already counts as outside.
long offset_in_archive(const u8* address) {
    const u8* base = sdat_buffer();
    if (!base || !address || address < base || address >= base + sdat_buffer_size()) return -1;
    return static_cast<long>(address - base);
}

}  // namespace

void snd_consumer_set_trace(bool on) { g.trace = on; }

void snd_command_consume(const SndCommand* node) {
    const u32 kind = node->kind;
    const char* name = snd_command_name(kind);
    const u32 a0 = node->arg[0], a1 = node->arg[1], a2 = node->arg[2], a3 = node->arg[3];
    if (g.trace)
        std::fprintf(stderr, "[snd] op %02x %-16s a=%08x b=%08x c=%08x d=%08x\n", kind, name ? name : "?", a0, a1, a2,
                     a3);
    // Five bits limit the player to 0..31; the higher bits of the word are ignored here.
    const int player = static_cast<int>(a0 & 0x1F);
    switch (kind) {
    case kSndStartSeq: {
        // A start without a sequence or a bank is dropped before anything is linked, and what the
        // player is doing stays as it is.
        if (!a1 || !a3) return;
        const u8* sequence = p32_widen<const u8>(a1);
        const u8* bank = p32_widen<const u8>(a3);
        // The bank is linked to its wave archives before the sequencer is handed it to play from.
        sdat_bank_link_wavearcs(bank);
        if (snd_voice_trace_on()) {
            // A start outside the archive buffer shows its offset as -1.
            const long offset = offset_in_archive(sequence + a2);
            const char* over = snd_voice_is_active(player) ? "  (over a player still sounding)" : "";
            if (offset < 0) snd_voice_trace("cmd  START player %2d seq sdat+-1%s\n", player, over);
            else snd_voice_trace("cmd  START player %2d seq sdat+0x%lx%s\n", player,
                                 static_cast<unsigned long>(offset), over);
        }
        sseq_start_player(player, sequence, a2, bank);
        return;
    }
    case kSndStopSeq:
        if (snd_voice_trace_on())
            snd_voice_trace("cmd  STOP  player %2d%s\n", player,
                            snd_voice_is_active(player) ? "  (CUTS a player still sounding)" : "");
        sseq_stop_player(player);
        return;
    case kSndPauseSeq:
        snd_voice_trace("cmd  PAUSE player %2d flag %d\n", player, static_cast<int>(a1));
        sseq_pause_player(player, static_cast<int>(a1));
        return;
    case kSndPlayerParam:
        // The volume is a signed 16-bit offset: the sender's -723 arrives as 0xFFFFFD2D, is cut to
        // 0xFD2D and read back as -723. The priority is an unsigned byte.
        if (a1 == kSndPlayerParamPriority) sseq_set_player_priority(player, static_cast<int>(a2 & 0xFF));
        else if (a1 == kSndPlayerParamVolume) sseq_set_player_volume_offset(player, static_cast<s16>(a2 & 0xFFFF));
        else parameter_not_implemented(g.player_param_said, kind, a1);
        return;
    case kSndTrackParam:
        switch (a2) {
        // Pan arrives as a signed byte around the centre: 0xC0 is -64 and gives 0, 0 gives 64, and
        // 0x3F gives 127.
        case kSndTrackParamPan: sseq_set_player_pan(player, static_cast<s8>(a3 & 0xFF) + 64); return;
        case kSndTrackParamVolume: sseq_set_track_volume_offset(player, a1, static_cast<s16>(a3 & 0xFFFF)); return;
        case kSndTrackParamPitch: sseq_set_track_pitch_offset(player, a1, static_cast<s16>(a3 & 0xFFFF)); return;
        case kSndTrackParamModSpeed: sseq_set_track_mod_speed(player, a1, static_cast<int>(a3 & 0xFF)); return;
        case kSndTrackParamModDepth: sseq_set_track_mod_depth(player, a1, static_cast<int>(a3 & 0xFF)); return;
        default: parameter_not_implemented(g.track_param_said, kind, a2); return;
        }
    case kSndSharedWork:
    case kSndStrmSetup:
    case kSndStrmParam:
    case kSndStrmParam2:
        // The mask keeps the index inside the table, so kinds with the same low byte share one
        // message.
        say_once(g.kind_said[kind & 0xFF],
                 "[snd] STRM command 0x%02x %s RECORDED, not sounded: this consumer has no streamed-sound player (a=%08x b=%08x c=%08x d=%08x)\n",
                 kind, node, name);
        return;
    case kSndSetStatusBlock:
        // The address is kept, and snd_queue_run writes the executed count through it after each
        // later batch.
        g.status = p32_widen<SndStatusBlock>(a0);
        if (g.trace) std::fprintf(stderr, "[snd] status block published at %p by the ROM's own SND_Init\n",
                                  static_cast<void*>(g.status));
        return;
    // Accepted with no effect; listing them here keeps them out of the "not implemented" message
    // below.
    case kSndLoadSeq:
    case kSndLoadBank:
    case kSndLoadWaveArc:
        return;
    default:
        say_once(g.kind_said[kind & 0xFF],
                 "[snd] command 0x%02x %s not implemented (a=%08x b=%08x c=%08x d=%08x) -- skipped\n", kind, node, name);
        return;
    }
}

void snd_queue_run() {
    SndCommandQueue& q = snd_command_queue();
    // At most a ring's worth per run: the game never has more in flight.
    for (u32 batches = 0; batches < kSndRingSlots; ++batches) {
        // The newest batch that may run has tag next_tag - 1. With next_tag 5 and executed 3 the
        // difference is 1, so one batch is due. The signed test holds across a wrap: next_tag 1
        // and executed 0xFFFFFFFF also give 1.
        if (static_cast<s32>((q.next_tag - 1) - g.executed) <= 0) return;
        const SndCommand* node = q.ring[g.read_index];
        g.read_index = g.read_index + 1 >= kSndRingSlots ? 0 : g.read_index + 1;
        // The pool size bounds the walk, so a list linked into a circle still ends. An empty slot
        // runs nothing but counts as a batch, which keeps the count in line with the tags.
        for (u32 count = 0; node && count < kSndPoolNodes; ++count, node = node->next) snd_command_consume(node);
        ++g.executed;
        // Published after the whole batch, so a waiting caller doesn't see a batch as done too
        // early. A batch that sets the status block is itself included in the first count written
        // there.
        if (g.status) g.status->executed = g.executed;
    }
}

u32 snd_queue_executed() {
    sound_init_hosted();
    if (!g.running) {
        g.running = true;
        snd_queue_run();
        g.running = false;
    }
    // Read from the block, not from g.executed, so before a block is published the answer is 0
    // even if batches have run.
    return g.status ? g.status->executed : 0;
}

u32 snd_queue_executed_count() { return g.executed; }

SndStatusBlock* snd_queue_status_block() { return g.status; }

// The trace switch and the one-time message flags survive this reset.
void snd_queue_reset() {
    g.executed = 0;
    g.read_index = 0;
    g.status = nullptr;
    snd_pool_seed();
}

void snd_consumer_reset_for_tests() { g = Consumer{}; }

void snd_consumer_set_executed_for_tests(u32 executed) {
    // Block and counter are set together, because snd_queue_executed reads the block while
    // snd_queue_run compares the counter.
    g.executed = executed;
    if (g.status) g.status->executed = executed;
}
