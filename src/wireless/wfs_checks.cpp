// The checks that the file server's worker is a console thread the program
// created on its fiber and ran ("[wm5]"), and the exit report.
#include <cstdio>

#include "hal/threads/boot2_thread.h"
#include "src/wireless/wfs_server.h"

namespace {

// Two kinds of report on stderr about the file server's worker. The one-time proof first checks
// the worker's thread record against the stack, guard words, entry and exit address it should
// hold, then wakes the worker and compares the thread counters from before and after. The exit
// report changes nothing: it judges whether a worker should exist for the session's role, sums the
// transfers of the message layer and prints the fan-out counters. Both take their state from
// wfs_band(), and proof_done there keeps the proof from running twice.
u32 word_of(const void* pointer) { return p32_narrow(pointer); }

// The console-thread model has no face counters of its own; the four
// positions print the host pump's, the frame pump's and the two vertical-blank
// counters.
void faces(unsigned long out[4]) {
    const ThreadCounters& t = thread_counter_values();
    out[0] = static_cast<unsigned long>(t.pump);
    out[1] = static_cast<unsigned long>(t.framepump);
    out[2] = static_cast<unsigned long>(t.vbl_enter);
    out[3] = static_cast<unsigned long>(t.vbl_dispatch);
}

// Runs the real entry through the same initialiser on a scratch record, so the proof can compare
// pc_plus_4 without knowing how the initialiser adjusts the address.
u32 worker_entry_word() {
    // The worker's entry as the context initialiser stores it.
    OsThreadRecord probe{};
    func_02058568(&probe, wfs_worker_entry(), 0);
    return probe.pc_plus_4;
}

}  // namespace

void wm5_thread_proof() {
    WfsBand& b = wfs_band();
    // A call that comes before the worker is created and its context filled leaves proof_done
    // clear, so a later call can still make the proof.
    if (b.proof_done || !b.worker_created || b.worker.pc_plus_4 == 0) return;
    b.proof_done = 1;
    const OsThreadRecord& w = b.worker;
    const OSThreadInfo& manager = data_020a6134();
    const u32 bottom = word_of(b.worker_stack);
    const u32 top = bottom + kWfsWorkerStack;
    const u32 guard_bottom = *reinterpret_cast<const u32*>(b.worker_stack);
    // The top of the stack is exclusive, so its guard is the last whole word below it, 4 bytes
    // under the end.
    const u32 guard_top = *reinterpret_cast<const u32*>(b.worker_stack + kWfsWorkerStack - 4);
    const u32 want_pc = worker_entry_word();
    const u32 want_lr = word_of(reinterpret_cast<const void*>(&thread_exit));
    // The id is tested against kOsThreadMax first because it indexes the manager's table; the slot
    // must then point back at this very record, not at a copy.
    const bool in_table = w.id < kOsThreadMax && manager.table[w.id].get() == &w;
    const bool ok = in_table && w.stack_bottom == bottom && w.stack_top == top &&
                    guard_bottom == kOsStackBottomGuard && guard_top == kOsStackTopGuard && w.pc_plus_4 == want_pc &&
                    w.lr == want_lr && w.priority == kWfsWorkerPriority;
    std::fprintf(stderr,
                 "[wm5] CREATED by func_02042200 (the ROM's own): id=%u prio=%u stack=[%08x,%08x) guards=%08x/%08x pc4=%08x(want %08x) lr=%08x(want %08x) slot=%08x rung1=%s\n",
                 w.id, w.priority, bottom, top, guard_bottom, guard_top, w.pc_plus_4, want_pc, w.lr, want_lr,
                 in_table ? manager.table[w.id].raw : 0u, ok ? "OK" : "FAIL");

    const ThreadCounters before = thread_counter_values();
    // w refers to the live record, so the state has to be copied before the wake-up; w.state
    // further down is already the state after it.
    const u32 state_before = w.state;
    const bool entered_before = b.worker_entered;
    if (!b.worker_ended) OS_WakeupThreadDirect(&b.worker);
    const ThreadCounters after = thread_counter_values();
    const int entered = b.worker_entered ? 1 : 0;
    // The && binds tighter than the ||: either the save counter rose during the wake-up, or the
    // worker had been entered before it and is now waiting.
    const int slept = after.saves > before.saves || (entered_before && w.state == kOsThreadWaiting) ? 1 : 0;
    const int woken = after.resumes > before.resumes || after.switches > before.switches ? 1 : 0;
    unsigned long f[4];
    faces(f);
    // Only the entered flag decides between WORKER-RAN and NOT-ENTERED; slept and woken are
    // printed but do not change the verdict.
    const char* verdict = !b.worker_created ? "NOT-CREATED" : entered ? "WORKER-RAN" : "NOT-ENTERED";
    std::fprintf(stderr,
                 "[wm5] PROOF created=%d entered=%d slept=%d woken=%d adopted=%llu entries=%llu switches=%llu rejected=%llu nocreate=%llu state_before=%u state_after=%u faces=%lu/%lu/%lu/%lu VERDICT %s\n",
                 b.worker_created ? 1 : 0, entered, slept, woken, static_cast<unsigned long long>(after.adopted),
                 static_cast<unsigned long long>(after.entered), static_cast<unsigned long long>(after.switches),
                 static_cast<unsigned long long>(after.rejected), static_cast<unsigned long long>(after.nocreate),
                 state_before, w.state, f[0], f[1], f[2], f[3], verdict);
}

void wfs_exit_report() {
    const WfsBand& b = wfs_band();
    unsigned long f[4];
    faces(f);
    const char* verdict;
    unsigned role = b.session_role;
    // Role 1 is the parent, the one role that should have a worker; role 2 is the child, and any
    // other value counts as no session.
    if (role == 1)
        verdict = b.worker_created ? "parent: the ROM's role-1 arm created it, as it must"
                                   : "parent: MISS, the role-1 arm should have created one";
    else if (role == 2)
        verdict = b.worker_created ? "child: UNEXPECTED, the ROM's role-0 arm creates no worker"
                                   : "child: correct, the ROM's role-0 arm creates no worker";
    else
        verdict = b.worker_created ? "solo: UNEXPECTED, no session, so func_02040c34 is never called"
                                   : "solo: correct, no session, so func_02040c34 is never called";
    std::fprintf(stderr,
                 "[wm5] census: worker_created=%d record_pc4=%08x faces=%lu/%lu/%lu/%lu band_base=%p band_len=0x%lx role=%u (%s)\n",
                 b.worker_created ? 1 : 0, b.worker.pc_plus_4, f[0], f[1], f[2], f[3],
                 static_cast<const void*>(&b), static_cast<unsigned long>(sizeof b), role, verdict);

    const WfsContext* c = wfs_context();
    int started = 0, banked = 0;
    unsigned long received = 0;
    for (const WfsAidRecord& r : c->aids) {
        // A record with no blocks counts as neither. With block_count 5, received 3 counts as
        // started and received 5 as banked; the received total is in blocks, not bytes.
        if (r.transfer.block_count && r.transfer.received < r.transfer.block_count) ++started;
        if (r.transfer.block_count && r.transfer.received >= r.transfer.block_count) ++banked;
        received += static_cast<unsigned long>(r.transfer.received);
    }
    // The layer may already be down again at exit, so the band's layer_was_up keeps an earlier
    // session from being reported as none.
    const bool up = c->up || b.layer_was_up;
    const char* band_verdict =
        up && (started || banked)
            ? "the layer is up and src/func_02063ea8.c has run"
        : up ? "the layer is up; the seven behind the two guards are LINKED AND UNENTERED, because src/func_020417d0.c needs an 0x82 port-receive indication and the host ARM7 posts none"
             : "the layer was never brought up: no session on this window, so src/func_02040c34.c never reached either initialiser";
    std::fprintf(stderr,
                 "[wm8] band: base=%p span=0x%lx (ROM 0x854) up=%d arg148=%08x entries_started=%d entries_banked=%d received=%lu (%s)\n",
                 static_cast<const void*>(c), static_cast<unsigned long>(sizeof *c), up ? 1 : 0,
                 static_cast<unsigned>(c->request_id), started, banked, received, band_verdict);

    u64 frames = 0, heads = 0, tails = 0, foreign = 0;
    fanout_counters_get(&frames, &heads, &tails, &foreign);
    std::fprintf(stderr, "[wm9] fan-out writers: frames=%llu touch=%llu pad=%llu foreign=%llu (%s)\n",
                 static_cast<unsigned long long>(frames), static_cast<unsigned long long>(heads),
                 static_cast<unsigned long long>(tails), static_cast<unsigned long long>(foreign),
                 foreign ? "A SECOND WRITER TOUCHED THE GAME WORDS"
                         : "the fan-out is the only writer of the game words, once a frame");
    wm10_report();
}
