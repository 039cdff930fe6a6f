// The host ARM7: the second processor as the game sees it through the FIFOs. It
// claims the tags of its channel table, hands touch words to the touch
// controller and wireless words to the wireless firmware replacement, observes
// the tags others serve without the FIFO, and returns every word it cannot place
// with the no-handler flag, which the game's own handler treats as a tag with no
// handler on this side.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "hal/ipc/boot2_ipc.h"
#include "hal/boot/boot_services.h"
#include "hal/memory/console_words.h"
#include "hal/ipc/tsc_arm7.h"
#include "platform/env.h"
#include "platform/fatal.h"
#include "src/system/pxi.h"
#include "src/system/touch_panel.h"

namespace {

// For a tag without a driver, held decides what arm7_on_word does: the word is returned when true
// and left alone when false. The description goes to the log.
struct ChannelRow {
    u32 tag;
    const char* description;
    bool held;  // false: the tag is only observed
};
// Tags must be below 32, because they serve as bit numbers in the claimed word, and unique,
// because channel() returns the first match. The number of rows is also written out in the
// power-on's log line.
constexpr ChannelRow kChannels[7] = {
    {6, "touch/SPI      (src/func_0205f270 -> func_0205f300; answered by hal/tsc_arm7)", true},
    {7, "sound command  (src/func_0205ae64; driven by hal/sdat/consumer)", false},
    {8, "channel 8      (src/func_0205fde8 -> func_0205fcfc)", true},
    {10, "wireless       (src/func_020616e8, WM_SendCommand; answered by hal/wm_arm7)", true},
    {12, "channel 0xc    (src/func_02059e48 -> func_02059e04)", true},
    {13, "ZQB slot       (src/func_0206a88c -> func_0206a694)", false},
    {11,
     "cart backup    (src/func_02060f60; qvo/backup faces the ROM body today and answers without the FIFO. See THE 0xB RECIPE below for what enrolling it now needs)",
     false},
};

constexpr std::ptrdiff_t kTouchWorkOffset = 0x18;
// arm7_on_word dispatches this tag and the touch tag before it searches the table; their rows
// serve the claim and the logs.
constexpr u32 kWirelessTag = 10;
constexpr u32 kTouchTag = 6;

struct Arm7 {
    // Indexed by the five-bit tag, so 32 entries cover all its values.
    u64 words_by_tag[32];
    // refused counts words the ARM9 sent back with the no-handler flag and words with an unclaimed
    // tag. A held tag without a driver counts as answered, although its word is returned.
    u64 answered, observed, refused;
    bool wireless_started;
};
Arm7 g = {};

// Null when no row has the tag, which arm7_on_word treats as an unclaimed channel.
const ChannelRow* channel(u32 tag) {
    for (const ChannelRow& row : kChannels)
        if (row.tag == tag) return &row;
    return nullptr;
}

// The touch-panel record is one struct whose calibration lies 24 bytes in,
// where the game's code addresses it; the compiler holds that layout, so the
// power-on only reports it.
static_assert(offsetof(TpState, calibration) == kTouchWorkOffset);
static_assert(sizeof(TpState) == 0x38);

void report_touch_work_layout() {
    if (ipc_log_enabled())
        std::fprintf(stderr,
                     "[arm7] touch-panel work struct: data_020a80e4 at data_020a80cc + 0x%x, one 0x38 run as the ROM has it\n",
                     static_cast<unsigned>(kTouchWorkOffset));
}

// Tried at every turn until bit 10 (0x400) of the ARM9's claimed tags shows that the game has
// registered its wireless channel.
void wireless_start_once() {
    if (g.wireless_started || !(console_word(kArm9ClaimedTags) & (1u << kWirelessTag))) return;
    // Set before the transport is looked up, so the start is not tried again: a transport
    // installed after this turn is not opened here.
    g.wireless_started = true;
    // A wrong layout is reported and the start goes on.
    if (!comms_work_layout_ok())
        std::fprintf(stderr,
                     "[arm7] WM message layout BROKEN: data_020a8a00 is not at data_020a89ec + 0x14. src/func_02061188's synthesised port-recv would write past its object.\n");
    const u32 mode = wireless_mode_word();
    if (CommsTransport* transport = comms_get_transport()) {
        std::fprintf(stderr,
                     "[arm7] the ROM claimed channel 0xa (WM_Init ran); opening the installed transport with the ROM's own mode word data_020a0f14 = %u.\n",
                     mode);
        comms_transport_open(transport, mode);
        comms_publish_slot();
    } else if (ipc_log_enabled()) {
        std::fprintf(stderr,
                     "[arm7] the ROM registered channel 0xa (WM_Init ran, mode %u). No transport installed, so there is nothing to open: solo.\n",
                     mode);
    }
}

}  // namespace

// The null is the optional started step, which the FIFO model's power-on skips.
extern const ProcessorModel kHostArm7 = {"host ARM7 (hal/boot2_ipc)", &arm7_power_on, &arm7_on_word, nullptr};

void arm7_power_on() {
    int owners = 0;
    const IpcRecordOwner* table = ipc_record_owners(&owners);
    // Checked first, so that a bad table stops the run before a tag is claimed or the delivery is
    // wired.
    if (!ipc_record_table_check(table, owners))
        fatal("[ipc] the owners of the FIFO record page overlap or overrun it (the lines above); records the second processor reaches by address would be written over");
    report_touch_work_layout();
    tsc_publish_calibration();
    u32 claimed = console_word(kArm7ClaimedTags);
    // Observed tags are claimed as well as held ones. The bits are added to those already in the
    // word; the seven rows contribute 0x3DC0.
    for (const ChannelRow& row : kChannels) claimed |= 1u << row.tag;
    console_word_set(kArm7ClaimedTags, claimed);
    // Wired at each power-on because ipc_reset_for_tests clears the delivery.
    ipc_set_delivery(&PXI_OnReceive);
    if (!ipc_log_enabled()) return;
    std::fprintf(stderr, "[arm7] claimed %u channels, flags now 0x%08x\n", 7u, claimed);
    for (const ChannelRow& row : kChannels)
        std::fprintf(stderr, "[arm7]   %2u  %s%s\n", row.tag, row.description, row.held ? "" : "   [observed only]");
}

void arm7_on_word(PxiWord word) {
    const u32 tag = pxi_word_tag(word);
    ++g.words_by_tag[tag];
    // This test has to come first: a flagged word is one the ARM9 has returned as having no
    // handler, and answering it with another flagged word could bounce it between the two sides.
    if (word & kPxiNoHandler) {
        ++g.refused;
        if (ipc_log_enabled()) std::fprintf(stderr, "[arm7] tag %u: the ARM9 has no handler (word 0x%08x)\n", tag, word);
        return;
    }
    if (tag == kWirelessTag) {
        ++g.answered;
        wm7_command(word);
        return;
    }
    if (tag == kTouchTag) {
        ++g.answered;
        tsc_on_word(word);
        return;
    }
    const ChannelRow* row = channel(tag);
    // Nothing is sent back, because other code serves these tags and a flagged word would report
    // them as unhandled.
    if (row && !row->held) {
        ++g.observed;
        if (ipc_log_enabled()) std::fprintf(stderr, "[arm7] tag %u observed, not consumed: %s\n", tag, row->description);
        return;
    }
    if (row) {
        ++g.answered;
        if (ipc_log_enabled())
            std::fprintf(stderr, "[arm7] tag %u: held, no driver -- returning the word with the no-handler flag\n",
                         tag);
        // Sets bit 5 and keeps tag and data: 0x00004008 (tag 8, data 0x100) goes back as
        // 0x00004028. This happens inside the game's send, so its handler may see the word before
        // that send returns.
        arm7_push(word | kPxiNoHandler);
        return;
    }
    ++g.refused;
    // Printed whether or not VORNAX_IPC_LOG is on, unlike the messages for known tags.
    std::fprintf(stderr, "[arm7] UNCLAIMED CHANNEL %u (word 0x%08x, data 0x%07x). No host ARM7 driver holds it.\n", tag,
                 word, pxi_word_data(word));
    arm7_push(word | kPxiNoHandler);
}

bool arm7_turn() {
    // Comes before the firmware's turn, so that a transport opened now is already there for it.
    wireless_start_once();
    // The firmware's turn runs the online play's step of the second
    // processor too: the wireless file system's thread checks.
    wm7_turn();
    // The result reflects the touch controller's turn alone; what the wireless turn did is not
    // part of it.
    return tsc_turn() != 0;
}

void arm7_census_at_exit() {
    ipc_census("exit");
    for (u32 tag = 0; tag < 32; ++tag) {
        if (!g.words_by_tag[tag]) continue;
        const ChannelRow* row = channel(tag);
        std::fprintf(stderr, "[arm7:census] tag %2u  %6lu word(s) from the ARM9  %s%s\n", tag,
                     static_cast<unsigned long>(g.words_by_tag[tag]), row ? row->description : "UNCLAIMED CHANNEL",
                     row && !row->held ? "   [observed only]" : "");
    }
    std::fprintf(stderr, "[arm7:census] answered %lu, observed %lu, refused %lu\n",
                 static_cast<unsigned long>(g.answered), static_cast<unsigned long>(g.observed),
                 static_cast<unsigned long>(g.refused));
    wm7_census_report();
    tsc_census();
    std::fflush(stderr);
}

u64 arm7_refusals() { return g.refused; }

// The push test needs the game to have enabled the FIFO and its receive interrupt; otherwise the
// words stay queued and it prints FAIL. The outcome is printed and the run goes on either way.
void ipc_selftest() {
    ipc_census("rom-boot");
    if (ipc_log_enabled()) {
        // Keeps a second call from registering the exit census twice.
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit(arm7_census_at_exit);
        }
    }
    const char* v = env_get("VORNAX_IPC_SELFTEST");
    if (!v || v[0] == '0') return;
    const IpcCounters before = ipc_counters();
    std::fprintf(stderr, "[ipc:selftest] pushing tag 31 (unclaimed) and tag 8 (registered)\n");
    // Tag 31 with data 0x12345, followed by tag 8 with data 0x100, both with the no-handler flag
    // clear.
    arm7_push(0x0048D15F);
    arm7_push(0x00004008);
    const IpcCounters after = ipc_counters();
    std::fprintf(stderr,
                 "[ipc:selftest] rx dispatches %lu -> %lu, ARM9 receives %lu -> %lu, ARM9 sends %lu -> %lu, refused-by-ARM9 %lu\n",
                 static_cast<unsigned long>(before.deliveries), static_cast<unsigned long>(after.deliveries),
                 static_cast<unsigned long>(before.receives), static_cast<unsigned long>(after.receives),
                 static_cast<unsigned long>(before.sends), static_cast<unsigned long>(after.sends),
                 static_cast<unsigned long>(g.refused));
    // Two receives show that both words were read. The send is the tag-31 word on its way back:
    // with the flag set it is 0x0048D17F, which passes through fifo_send into arm7_on_word and is
    // counted in refused.
    const bool pass = after.deliveries > before.deliveries && after.receives >= before.receives + 2 &&
                      after.sends > before.sends && g.refused > 0;
    std::fprintf(stderr, "[ipc:selftest] %s\n",
                 pass ? "PASS: the ROM handler read both words, dispatched the registered one and returned the unclaimed one"
                      : "FAIL");
    std::fflush(stderr);
}

// Clears wireless_started too, so a later turn can open the transport again.
void arm7_reset_for_tests() { g = Arm7{}; }
