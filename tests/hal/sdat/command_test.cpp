// The game's command queue and the host's consumer: pool seeding and the status
// block, a full pool, a full ring, tags across their wrap, the FIFO callback
// slots, what every command kind does to the sequencer, and the traces.
#include <string>

#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_consumer.h"
#include "hal/sdat/sound.h"
#include "sound_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The search goes on one character after each hit, so overlapping occurrences count too.
int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The state is read twice, before and after the first reply is fetched, because the start sends
// its batch without waiting for the consumer.
TEST(CommandQueue, PoolSeedingPublishesTheStatusBlockInItsFirstBatch) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        SndCommandQueue& q = snd_command_queue();
        out.values[0] = SndCmd::CountFree();
        out.values[1] = SndCmd::CountInFlight();
        // The start's batch took tag 1, so 2 is the next to hand out, while nothing has been
        // acknowledged yet.
        out.values[2] = q.next_tag;
        out.values[3] = q.acked_tag;
        out.values[4] = snd_queue_status_block() == nullptr;
        // Fetching the reply makes the consumer run the batch. Its node goes back to the pool, and
        // the status block is published on the way.
        out.values[5] = SndCmd::RecvReply(false) != nullptr;
        out.values[6] = SndCmd::CountFree();
        out.values[7] = q.acked_tag;
        out.values[8] = snd_queue_status_block() == &snd_status_block();
        const SndStatusBlock& s = snd_status_block();
        // A fresh block has all bits set in the first eight words of a record and in the tail, and
        // 0 in a record's ninth word.
        bool records = true;
        for (const SndStatusRecord& rec : s.records) {
            for (int w = 0; w < 8; ++w) records = records && rec.words[w] == 0xFFFFFFFFu;
            records = records && rec.words[8] == 0;
        }
        bool tail = true;
        for (u32 w : s.tail) tail = tail && w == 0xFFFFFFFFu;
        out.values[9] = records && tail && s.word8 == 0;
        out.values[10] = s.executed;
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 255u);  // one node carries SET_STATUS_BLOCK
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 2u);
    EXPECT_EQ(r.values[3], 0u);
    EXPECT_EQ(r.values[4], 1u);    // not published until the consumer runs
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[6], 256u);
    EXPECT_EQ(r.values[7], 1u);
    EXPECT_EQ(r.values[8], 1u);
    EXPECT_EQ(r.values[9], 1u);
    EXPECT_EQ(r.values[10], 1u);
}

// The pool has 256 nodes. When a further command finds none, the pending batch has to be sent,
// executed and taken back within that one call.
TEST(CommandQueue, The257thCommandOfAFrameFlushesAndTakesItsBatchBack) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        // Fetches the start's batch, so that all 256 nodes are free for the count below.
        while (SndCmd::RecvReply(false)) {
        }
        for (u32 i = 0; i < 256; ++i) SndCmd_StopUnused(i);
        out.values[0] = SndCmd::CountFree();
        out.values[1] = SndCmd::CountPending();
        // The old batch comes back whole and one node goes to this command, which leaves 1 pending
        // and 255 free.
        SndCommand* node = SndCmd::Issue(kSndStopUnused, 256, 0, 0, 0);
        out.values[2] = node != nullptr;
        out.values[3] = SndCmd::CountPending();
        out.values[4] = SndCmd::CountFree();
        out.values[5] = snd_command_queue().acked_tag;
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 256u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_EQ(r.values[4], 255u);
    // Tag 1 was the start's batch and tag 2 the one that this command forced out.
    EXPECT_EQ(r.values[5], 2u);
    // 256 of these commands were executed, yet the line appears once, with the arguments of the
    // first.
    EXPECT_EQ(count_of(run.err, "[snd] command 0x13 STOP_UNUSED not implemented (a=00000000 b=00000000 c=00000000 "
                                "d=00000000) -- skipped\n"),
              1);
}

// While the consumer runs a batch it cannot run the next, so the nodes that
// batch holds and the ones issued meanwhile are all the game can have: once the
// pool is used up, commands are dropped, counted and told once per run of them,
// and queued again as soon as a node comes back.
TEST(CommandQueue, CommandsThatFindNoFreeNodeAreDroppedCountedAndToldOncePerRun) {
    struct Run {
        int player;  // the STOP_SEQ whose execution fills the pool
        int drops;
        const char* line;
    };
    // The second line says 4 because the count runs on: 3 drops from the first run and the first
    // drop of the second.
    const Run runs[] = {
        {9, 3,
         "[snd] no free sound command node (1 in flight, 255 pending, the consumer cannot run now): STOP_SEQ "
         "dropped, and every command until a node comes free (1 dropped so far)\n"},
        {10, 2,
         "[snd] no free sound command node (1 in flight, 255 pending, the consumer cannot run now): STOP_SEQ "
         "dropped, and every command until a node comes free (4 dropped so far)\n"},
    };
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        while (SndCmd::RecvReply(false)) {
        }
        u64* v = out.values;
        // A round stores ten values through the moving pointer, and the loop in the parent reads
        // them back in the same order.
        for (const Run& each : runs) {
            const std::string trigger = "stop " + std::to_string(each.player);
            // The hook runs inside the consumer, while it executes the batch with the trigger,
            // which is the one time when it cannot take another batch.
            fake_sequencer_hook() = [&](const std::string& call) {
                if (call != trigger) return;
                *v++ = SndCmd::CountFree();  // the running batch holds the one other node
                // The bound ends the loop if the free count should not fall; 255 commands are
                // enough.
                for (u32 i = 0; SndCmd::CountFree() > 0 && i < 1000; ++i) SndCmd_StopUnused(i);
                *v++ = SndCmd::CountPending();
                // A dropped command shows to its caller as a null node.
                u32 refused = 0;
                for (int i = 0; i < each.drops; ++i) refused += SndCmd::StopSeq(1) == nullptr;
                *v++ = refused;
                *v++ = SndCmd::AllocNode(false) == nullptr;  // no wait, no drop
                *v++ = SndCmd::CountDropped();
            };
            // This command's node is the one in flight when the hook fills the other 255.
            SndCmd::StopSeq(static_cast<u32>(each.player));
            SndCmd::FlushAndWait();
            // The hook refers to this round's trigger and row, so it must go before they do.
            fake_sequencer_hook() = nullptr;
            // The batch came back: its node takes the next command.
            *v++ = SndCmd::CountFree();
            *v++ = SndCmd::StopSeq(2) != nullptr;
            *v++ = SndCmd::CountPending();
            // Empties the queue, so the next round starts with all 256 nodes free, as this one
            // did.
            SndCmd::FlushAndWait();
            *v++ = SndCmd::CountFree();
            *v++ = SndCmd::CountDropped();
        }
    });
    EXPECT_SOUND_RAN(run, r);
    const u64* v = r.values;
    // Drops add up over both runs: 3 after the first, 5 after the second.
    int total = 0;
    for (const Run& each : runs) {
        SCOPED_TRACE(each.player);
        total += each.drops;
        EXPECT_EQ(*v++, 255u);
        EXPECT_EQ(*v++, 255u);
        EXPECT_EQ(*v++, static_cast<u64>(each.drops));
        EXPECT_EQ(*v++, 1u);
        EXPECT_EQ(*v++, static_cast<u64>(total));
        EXPECT_EQ(*v++, 1u);
        EXPECT_EQ(*v++, 1u);
        EXPECT_EQ(*v++, 256u);
        EXPECT_EQ(*v++, 256u);
        EXPECT_EQ(*v++, static_cast<u64>(total));
        EXPECT_EQ(count_of(run.err, each.line), 1);
    }
    // Five drops give two lines, one for each run of them.
    EXPECT_EQ(count_of(run.err, "[snd] no free sound command node"), 2);
    // The drops must come from seeing that the consumer is busy, not from a wait that ended
    // without result.
    EXPECT_THAT(run.err, Not(HasSubstr("wait given up")));
}

// At most eight batches can be in flight, fewer than the pool has nodes, so here the ring is the
// limit and free nodes do not help.
TEST(CommandQueue, ANinthFlushWaitsForAReplyOrReturnsZeroWithoutWaiting) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        while (SndCmd::RecvReply(false)) {
        }
        // Eight batches of one command fill the ring without any reply being fetched, and none of
        // these flushes has to wait.
        for (int batch = 0; batch < 8; ++batch) {
            SndCmd::StopSeq(1);
            out.values[batch] = SndCmd::Flush(false);
        }
        SndCommandQueue& q = snd_command_queue();
        out.values[10] = q.in_flight;
        SndCmd::StopSeq(2);
        // With the ring full and no wait allowed, the flush returns 0 and the command stays
        // pending, ready for the next try.
        out.values[11] = SndCmd::Flush(false);
        out.values[12] = SndCmd::CountPending();
        // The same command now goes out, because waiting for a reply frees a place in the ring.
        out.values[13] = SndCmd::Flush(true);
        out.values[14] = q.in_flight;
        out.values[15] = q.acked_tag;
        out.values[16] = SndCmd::CountPending();
    });
    EXPECT_SOUND_RAN(run, r);
    for (int batch = 0; batch < 8; ++batch) EXPECT_EQ(r.values[batch], 1u) << batch;
    EXPECT_EQ(r.values[10], 8u);
    EXPECT_EQ(r.values[11], 0u);
    EXPECT_EQ(r.values[12], 1u);
    EXPECT_EQ(r.values[13], 1u);
    EXPECT_EQ(r.values[14], 8u);  // one came back, the ninth went out
    // The start's batch had tag 1, so the oldest of the eight, tag 2, is the one acknowledged.
    EXPECT_EQ(r.values[15], 2u);
    EXPECT_EQ(r.values[16], 0u);
}

// The bring-ups' drain: what is pending goes out and is executed before the
// drain returns; with nothing pending it returns at once.
TEST(CommandQueue, TheDrainSendsWhatIsPendingAndWaitsForItsExecution) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        while (SndCmd::RecvReply(false)) {
        }
        SndCommandQueue& q = snd_command_queue();
        // The start's own batch has been counted already, so the check below uses the difference.
        const u32 executed = snd_queue_executed_count();
        SndCmd::StopSeq(1);
        SndCmd::StopSeq(2);
        // Both commands are still pending and share the tag under which they will go out.
        const u32 tag = SndCmd::CurrentTag();
        out.values[0] = SndCmd::CountPending();
        snd_queue_drain();
        out.values[1] = SndCmd::CountPending();
        out.values[2] = SndCmd::CountInFlight();
        out.values[3] = SndCmd::IsTagDone(tag);
        // The counter goes up by batches, so two commands sent together add 1.
        out.values[4] = snd_queue_executed_count() - executed;
        out.values[5] = SndCmd::CountFree();
        const u32 acked = q.acked_tag;
        snd_queue_drain();
        // The acknowledged tag must not move, which shows that a drain with nothing pending sends
        // no empty batch.
        out.values[6] = q.acked_tag - acked;
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 2u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 0u);
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_EQ(r.values[4], 1u);  // one batch of two
    EXPECT_EQ(r.values[5], 256u);
    EXPECT_EQ(r.values[6], 0u);
}

// Tags are 32-bit counters that wrap, so "done" has to be judged by distance. The test moves the
// counters close to the end and sends three batches across it.
TEST(CommandQueue, TagsWithNothingPendingAndAcrossTheirWrap) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        while (SndCmd::RecvReply(false)) {
        }
        SndCommandQueue& q = snd_command_queue();
        // With nothing pending the current tag is the last acknowledged one, so waiting for it
        // ends at once; with a command pending it is the tag that command will get.
        out.values[0] = SndCmd::CurrentTag() == q.acked_tag;
        SndCmd::WaitForTag(SndCmd::CurrentTag());  // returns at once
        // Still pending when the counters are moved, so it goes out with the first batch of the
        // loop below.
        SndCmd::StopSeq(0);
        out.values[1] = SndCmd::CurrentTag() == q.next_tag;
        // Move both counters next to the wrap, the consumer with them.
        q.next_tag = 0xFFFFFFFEu;
        q.acked_tag = 0xFFFFFFFDu;
        // The consumer keeps its own count of executed batches. Were it left behind, its
        // acknowledgements would not fit the moved tags.
        snd_consumer_set_executed_for_tests(0xFFFFFFFDu);
        u32 tags[3];
        // The batches take the tags 0xFFFFFFFE, 0xFFFFFFFF and 0.
        for (u32& tag : tags) {
            SndCmd::StopSeq(0);
            tag = SndCmd::CurrentTag();
            SndCmd::FlushAndWait();
            out.values[2] += SndCmd::IsTagDone(tag);
        }
        out.values[3] = tags[0];
        out.values[4] = tags[1];
        out.values[5] = tags[2];
        out.values[6] = q.acked_tag;
        // The acknowledged tag is now 0, which counted round the wrap is 16 past 0xFFFFFFF0 and 5
        // short of 5. A plain comparison of sizes would call the first tag not done.
        out.values[7] = SndCmd::IsTagDone(0xFFFFFFF0u);
        out.values[8] = SndCmd::IsTagDone(5);
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 3u);
    EXPECT_EQ(r.values[3], 0xFFFFFFFEu);
    EXPECT_EQ(r.values[4], 0xFFFFFFFFu);
    EXPECT_EQ(r.values[5], 0u);
    EXPECT_EQ(r.values[6], 0u);
    EXPECT_EQ(r.values[7], 1u);
    EXPECT_EQ(r.values[8], 0u);
}

// The callback is a plain function and can capture nothing, so it leaves its results in globals.
// They change in the child, which copies them into the record.
int g_callback_runs = 0;
u32 g_callback_argument = 0;
void slot_callback(void* argument) {
    ++g_callback_runs;
    // The slot's argument is a number passed as a pointer, so it is turned back before it is
    // stored.
    g_callback_argument = static_cast<u32>(reinterpret_cast<std::uintptr_t>(argument));
}

// A word carries the slot in its low byte and a counter above it. The callback may run only if
// that counter is the slot's present one, which keeps late words from reaching a newer use of the
// slot.
TEST(CommandQueue, AFifoWordRunsTheSlotCallbackWhenItsCounterMatches) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        SndCallbackSlot& slot = snd_command_queue().callbacks[2];
        slot.callback = &slot_callback;
        slot.argument = 0x1234;
        // The mask has bits 2, 5 and 9. The slots 2 and 5 step their counters to 1, while bit 9
        // has no slot.
        SndCmd::StartChannel(0, 0, (1u << 2) | (1u << 5) | (1u << 9), 0);
        out.values[0] = slot.counter;
        out.values[1] = snd_command_queue().callbacks[5].counter;
        // The word is 2, slot 2 with counter 0, but the start has moved that counter to 1.
        snd_fifo_callback(7, 2 | (0 << 8), false);  // an old counter
        out.values[2] = g_callback_runs;
        snd_fifo_callback(7, 2 | (1 << 8), true);  // returned by the far side
        out.values[3] = g_callback_runs;
        snd_fifo_callback(7, 9 | (1 << 8), false);  // no slot 9
        out.values[4] = g_callback_runs;
        // 0x102 is slot 2 with counter 1, the one word of the four that may run the callback.
        snd_fifo_callback(7, 2 | (1 << 8), false);
        out.values[5] = g_callback_runs;
        out.values[6] = g_callback_argument;
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 0u);
    EXPECT_EQ(r.values[3], 0u);
    EXPECT_EQ(r.values[4], 0u);
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[6], 0x1234u);
}

// One command, what the sequencer was told, and what standard error gained.
struct ConsumeCase {
    // The command's kind and its four argument words, as passed to SndCmd::Issue.
    u32 kind, a0, a1, a2, a3;
    const char* calls;  // the sequencer's calls, joined by "|"
};

TEST(Consumer, EachKindReachesTheSequencerAsTheTableSays) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        // Commands carry 32-bit words, so addresses are narrowed before they go in.
        const u32 seq = p32_narrow(sdat_file_data(SyntheticSdat::kSeq));
        const u32 bank = p32_narrow(sdat_file_data(SyntheticSdat::kBank0));
        // The player is the low five bits, so 0x22 becomes 2. A parameter's width in bytes cuts
        // its value: 0x1234D in one byte is 0x4D = 77, and 0x1FF is 255. For pan, 0xF6 in one byte
        // is -10, and around the centre 64 that gives 54. Track commands carry the width in the
        // top byte of the first word, player commands in the last argument.
        const ConsumeCase cases[] = {
            {kSndStartSeq, 2, seq, 28, 0, ""},  // no bank: nothing starts
            {kSndStartSeq, 2, 0, 28, bank, ""},
            {kSndStartSeq, 0x22, seq, 28, bank, "start 2"},  // the player number is 5 bits
            {kSndPlayerParam, 2, 4, 0x1234D, 1, "priority 2 77"},
            {kSndPlayerParam, 2, 6, static_cast<u32>(-120), 2, "volume 2 -120"},
            {kSndPlayerParam, 2, 7, 1, 1, ""},
            {kSndPlayerParam, 2, 7, 2, 1, ""},
            {kSndPlayerParam, 2, 300, 2, 1, ""},
            {kSndTrackParam, 2 | 1u << 24, 0x1, 9, 0xF6, "pan 2 54"},
            {kSndTrackParam, 2 | 2u << 24, 0x3, 10, static_cast<u32>(-300), "track-volume 2 0x3 -300"},
            {kSndTrackParam, 2 | 2u << 24, 0x4, 12, static_cast<u32>(-64), "track-pitch 2 0x4 -64"},
            {kSndTrackParam, 2 | 1u << 24, 0x8, 25, 0x1FF, "mod-speed 2 0x8 255"},
            {kSndTrackParam, 2 | 1u << 24, 0x8, 26, 0x120, "mod-depth 2 0x8 32"},
            {kSndTrackParam, 2 | 1u << 24, 0x8, 11, 1, ""},
            {kSndPauseSeq, 2, 1, 0, 0, "pause 2 1"},
            {kSndSharedWork, 1, 2, 3, 0, ""},
            {kSndSharedWork, 1, 2, 3, 0, ""},
            {kSndStrmSetup, 0, 0, 0, 0, ""},
            {kSndMuteTracks, 2, 3, 1, 0, ""},
            {kSndMuteTracks, 2, 3, 0, 0, ""},
            {40, 1, 2, 3, 4, ""},
            {kSndLoadSeq, 1, 2, 0, 0, ""},
            {kSndLoadBank, 1, 2, 0, 0, ""},
            {kSndLoadWaveArc, 1, 2, 0, 0, ""},
            {kSndStopSeq, 2, 0, 0, 0, "stop 2"},
        };
        int index = 0;
        for (const ConsumeCase& c : cases) {
            // Cleared before each row, and each row is flushed by itself, so the calls found
            // afterwards belong to that row's command.
            fake_sequencer_calls().clear();
            SndCmd::Issue(c.kind, c.a0, c.a1, c.a2, c.a3);
            SndCmd::FlushAndWait();
            std::string joined;
            for (const std::string& call : fake_sequencer_calls()) joined += (joined.empty() ? "" : "|") + call;
            // Differences are gathered as text with the row's number, so one run shows all wrong
            // rows.
            if (joined != c.calls) append(out, "case " + std::to_string(index) + ": [" + joined + "]\n");
            ++index;
        }
        const u8* linked = sdat_file_data(SyntheticSdat::kBank0);
        // Word 24 of the bank holds the wave archive's address after linking; none of the rows
        // links it by a call of its own.
        out.values[0] = sdat_rd32(linked, 24) == p32_narrow(sdat_file_data(SyntheticSdat::kWaves));
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_STREQ(r.text, "");
    EXPECT_EQ(r.values[0], 1u);  // the start linked the bank's wave archive
    // Two rows use parameter 7, but the line is printed once. Parameter 300, which is 0x12c, must
    // be dropped without any line.
    EXPECT_EQ(count_of(run.err, "[snd] command 0x03 parameter 0x07 not implemented -- ignored\n"), 1);
    EXPECT_EQ(count_of(run.err, "[snd] command 0x04 parameter 0x0b not implemented -- ignored\n"), 1);
    EXPECT_THAT(run.err, Not(HasSubstr("parameter 0x12c")));
    EXPECT_EQ(count_of(run.err, "[snd] STRM command 0x11 SHARED_WORK RECORDED, not sounded: this consumer has no "
                                "streamed-sound player (a=00000001 b=00000002 c=00000003 d=00000000)\n"),
              1);
    // A different stream command still gets a line of its own after SHARED_WORK has had one.
    EXPECT_EQ(count_of(run.err, "[snd] STRM command 0x15 STRM_SETUP RECORDED"), 1);
    // The line shows c=1, the arguments of the first of the two rows; the second adds nothing.
    EXPECT_EQ(count_of(run.err, "[snd] command 0x05 MUTE_TRACKS not implemented (a=00000002 b=00000003 c=00000001 "
                                "d=00000000) -- skipped\n"),
              1);
    // Kind 40 is 0x28 and has no name in the trace, so it is shown as a question mark.
    EXPECT_THAT(run.err, HasSubstr("[snd] command 0x28 ? not implemented (a=00000001 b=00000002 c=00000003 "
                                   "d=00000004) -- skipped\n"));
    // The load commands are accepted without a word: no call to the sequencer and no complaint.
    EXPECT_THAT(run.err, Not(HasSubstr("LOAD_")));
}

// The variable is set before the child starts the sound, so the trace also holds the command that
// the start itself sends.
TEST(Consumer, TheCommandTraceNamesEveryCommandAndThePublishedBlock) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env({{"VORNAX_SND_TRACE", ""}}), r, [&](SoundRecord&) {
        start_sound(archive.path);
        SndCmd::StopSeq(3);
        // A kind without a name; the trace prints kinds in hexadecimal, so 33 appears as 21.
        SndCmd::Issue(33, 1, 2, 3, 4);
        SndCmd::FlushAndWait();
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_THAT(run.err, HasSubstr("[snd] op 19 SET_STATUS_BLOCK "));
    EXPECT_THAT(run.err, HasSubstr("[snd] status block published at 0x"));
    EXPECT_THAT(run.err, HasSubstr(" by the ROM's own SND_Init\n"));
    EXPECT_THAT(run.err, HasSubstr("[snd] op 01 STOP_SEQ         a=00000003 b=00000000 c=00000000 d=00000000\n"));
    EXPECT_THAT(run.err, HasSubstr("[snd] op 21 ?                a=00000001 b=00000002 c=00000003 d=00000004\n"));
}

// The voice trace has to know whether a player is sounding when a command arrives, so the test
// repeats a start and a stop on player 4.
TEST(Consumer, TheVoiceTraceTellsStartsOverAndStopsOfSoundingPlayers) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env({{"VORNAX_VOICE_TRACE", "1"}}), r, [&](SoundRecord&) {
        start_sound(archive.path);
        const u32 seq = p32_narrow(sdat_file_data(SyntheticSdat::kSeq));
        const u32 bank = p32_narrow(sdat_file_data(SyntheticSdat::kBank0));
        // The first start finds the player silent, the second finds it sounding and must say so.
        for (int i = 0; i < 2; ++i) SndCmd::StartSeq(4, seq, 28, bank);
        // The status block's address stands in for a sequence that is in memory but outside the
        // archive, so no offset can be given.
        SndCmd::StartSeq(5, p32_narrow(&snd_status_block()), 0, bank);  // not in the archive
        SndCmd_PauseSeq(4, 1);
        SndCmd::StopSeq(4);
        // The first stop has ended the player, so this one has nothing to cut and gets the plain
        // line.
        SndCmd::StopSeq(4);
        SndCmd::FlushAndWait();
    });
    EXPECT_SOUND_RAN(run, r);
    const Bytes& bytes = synthetic_sdat().bytes;
    const u32 fat = sdat_rd32(bytes.data(), 32);
    const u32 seq_at = sdat_rd32(bytes.data(), fat + 12 + 16 * SyntheticSdat::kSeq);
    char start[96];
    // A sequence is told as its offset in the archive: the file's offset from the FAT plus the 28
    // bytes given in the command.
    std::snprintf(start, sizeof start, "[vt] cmd  START player  4 seq sdat+0x%x\n", seq_at + 28);
    EXPECT_THAT(run.err, HasSubstr(start));
    std::snprintf(start, sizeof start, "[vt] cmd  START player  4 seq sdat+0x%x  (over a player still sounding)\n",
                  seq_at + 28);
    EXPECT_THAT(run.err, HasSubstr(start));
    EXPECT_THAT(run.err, HasSubstr("[vt] cmd  START player  5 seq sdat+-1\n"));
    // A difference of addresses printed without the range check would appear as a huge wrapped
    // number.
    EXPECT_THAT(run.err, Not(HasSubstr("sdat+0xffff")));
    EXPECT_THAT(run.err, HasSubstr("[vt] cmd  PAUSE player  4 flag 1\n"));
    EXPECT_THAT(run.err, HasSubstr("[vt] cmd  STOP  player  4  (CUTS a player still sounding)\n"));
    // The line break right after the number makes this match the second stop; the first one's line
    // goes on with its remark.
    EXPECT_THAT(run.err, HasSubstr("[vt] cmd  STOP  player  4\n"));
}

// A reset must bring back the state right after the start, with the block unpublished and its
// command on the way again.
TEST(Consumer, AResetAfterARestoreSeedsThePoolAgain) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        // Five batches here and the start's own give the six executed ones below.
        for (int i = 0; i < 5; ++i) {
            SndCmd::StopSeq(1);
            SndCmd::FlushAndWait();
        }
        out.values[0] = snd_queue_executed_count();
        snd_queue_reset();
        out.values[1] = snd_queue_executed_count();
        out.values[2] = snd_queue_status_block() == nullptr;
        // One node is already in use again, because the reset sends SET_STATUS_BLOCK anew; that
        // batch has tag 1, so the next tag is 2.
        out.values[3] = SndCmd::CountFree();
        out.values[4] = snd_command_queue().next_tag;
        // Lets the consumer run the new batch, which publishes the block again and counts as its
        // first.
        out.values[5] = SndCmd::RecvReply(false) != nullptr;
        out.values[6] = snd_queue_status_block() == &snd_status_block();
        out.values[7] = snd_status_block().executed;
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 6u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 255u);
    EXPECT_EQ(r.values[4], 2u);
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[6], 1u);
    EXPECT_EQ(r.values[7], 1u);
}

}  // namespace
