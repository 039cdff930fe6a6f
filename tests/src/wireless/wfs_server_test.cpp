// The wireless file system's roles: the command word both ways, the file table
// blob from the header copy, a parent's start (one worker thread, created and
// run), its sends once MP starts over the real session driver, the checks'
// lines, the child's start, the card wake-up after sixty block misses and the
// stop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/sys_lib.h"
#include "hal/memory/console_words.h"
#include "hal/online/mp_frame_step.h"
#include "hal/threads/irq.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "tests/support/cartridge_fixture.h"
#include "src/wireless/wfs_server.h"
#include "src/wireless/wl_session.h"
#include "tests/support/online_fixture.h"

namespace {

using ::testing::HasSubstr;

// ---- The command word ----

struct CommandCase {
    WfsCommand command;
    u8 bytes[9];
};
class WfsCommandWord : public ::testing::TestWithParam<CommandCase> {};

TEST_P(WfsCommandWord, TravelsInItsNineBytesAndBack) {
    const CommandCase& c = GetParam();
    u8 out[9] = {};
    wfs_command_put(out, c.command);
    EXPECT_EQ(0, std::memcmp(out, c.bytes, 9));
    const WfsCommand back = wfs_command_get(c.bytes);
    EXPECT_EQ(back.kind, c.command.kind);
    EXPECT_EQ(back.packet, c.command.packet);
    EXPECT_EQ(back.length, c.command.length);
    EXPECT_EQ(back.second, c.command.second);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WfsCommandWord,
    ::testing::Values(
        // open and read 0x1234 bytes at 0x00ABCDEF, packet 512
        CommandCase{{kWfsCmdOpenRead, 512, 0x1234, 0x00ABCDEF}, {0x20, 0x34, 0x12, 0x00, 0xEF, 0xCD, 0xAB, 0x00, 0x00}},
        // a re-tell: proceed, length 0, second word 0, packet 128
        CommandCase{{kWfsCmdProceed, 128, 0, 0}, {0x01, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        // close of served id 65537, packet 0xFFF
        CommandCase{{kWfsCmdClose, 0xFFF, 1, 65537}, {0xF2, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xFF}},
        // finished with the largest length the word carries
        CommandCase{{kWfsCmdFinished, 14, 0xFFFFFF, 65539}, {0x03, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x01, 0x00, 0x0E}}));

// ---- In a booted child ----

// The allocator the tests hand the file system: 32-aligned blocks from a
// stretch of console main memory no other part of these tests uses, given back
// by address (counted).
struct WfsPool {
    u32 used;
    int live;
};
WfsPool g_wfs_pool;
constexpr u32 kWfsPoolBase = 0x02380000, kWfsPoolBytes = 0x10000;
void* pool_alloc(void*, u32 size, void* block) {
    if (block) {
        --g_wfs_pool.live;
        return nullptr;
    }
    const u32 at = (g_wfs_pool.used + 31u) & ~31u;
    if (u64(at) + size > kWfsPoolBytes) return nullptr;
    g_wfs_pool.used = at + size;
    ++g_wfs_pool.live;
    return const_cast<u8*>(reinterpret_cast<volatile u8*>(console_word_ptr(kWfsPoolBase))) + at;
}
int g_ready_calls = 0;
u32 count_ready() {
    ++g_ready_calls;
    return wfs_ready_state();
}

// Header copy words: the four tables' offsets and sizes.
void wfs_header_copy(u32 fat, u32 fnt, u32 ovt0, u32 ovt1) {
    const u32 sizes[4] = {fnt, fat, ovt0, ovt1};  // 0x40 name table, 0x48 allocation table, 0x50, 0x58
    for (int i = 0; i < 4; ++i) {
        console_word_set(0x027FFE40 + 8 * i, 0x1000u * (i + 1));
        console_word_set(0x027FFE44 + 8 * i, sizes[i]);
    }
}

// The standard fixture cartridge as this process's asset root, once.
const FixtureCart& wfs_cart() {
    static TempDir root;
    static FixtureCart cart = [] {
        FixtureCart c = standard_cart();
        c.write(root);
        env_set("VORNAX_ASSET_ROOT", root.path().c_str());
        return c;
    }();
    return cart;
}
// The header copy as the cartridge's header gives it.
void wfs_cart_header() {
    const FixtureCart& c = wfs_cart();
    console_word_set(0x027FFE40, FixtureCart::kFnt);
    console_word_set(0x027FFE44, u32(c.fnt.size()));
    console_word_set(0x027FFE48, FixtureCart::kFat);
    console_word_set(0x027FFE4C, u32(c.fat.size()));
    console_word_set(0x027FFE50, FixtureCart::kOvt9);
    console_word_set(0x027FFE54, u32(c.ovt9.size()));
    console_word_set(0x027FFE58, 0);
    console_word_set(0x027FFE5C, 0);
}

template <class F> ChildRun wfs_with_wireless(Record& r, F&& body) {
    wfs_cart();
    return run_boot_child({}, r, [&](Record& out) {
        online::install_fake(3);
        if (!online::game_wireless_up()) return;
        wfs_reset_for_tests();
        out.values[63] = 1;
        body(out);
    });
}
#define EXPECT_WFS_RAN(run, r)                 \
    do {                                            \
        EXPECT_CHILD_RAN(run, r);                   \
        ASSERT_EQ((run).exit_code, 0) << (run).err; \
        ASSERT_EQ((r).values[63], 1u) << (run).err; \
    } while (0)

u32 wfs_word_at(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

struct BlobCase {
    u32 fat, fnt, ovt0, ovt1;
    u32 length;
};
class WfsBlob : public ::testing::TestWithParam<BlobCase> {};

TEST_P(WfsBlob, ItsLengthIsFourAndEachTableRoundedTo32AfterItsSizeWord) {
    const BlobCase c = GetParam();
    Record r;
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        wfs_header_copy(c.fat, c.fnt, c.ovt0, c.ovt1);
        out.values[0] = wfs_blob_length();
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], c.length);
}

TEST(WfsBlobFromCartridge, HoldsTheFourTablesInTheirOrderAndTheLargestFile) {
    const FixtureCart& cart = wfs_cart();
    u32 largest = 0;
    for (auto [start, end] : cart.spans) largest = std::max(largest, u32(end - start));
    static u8 blob[16384];
    Record r;
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        wfs_cart_header();
        const u32 n = wfs_blob_length();
        out.values[0] = n;
        if (n > sizeof blob) return;
        out.values[1] = wfs_load_file_table(blob, n);
        out.values[2] = wfs_load_file_table(blob, n - 1);  // a wrong length is refused
        out.values[3] = wfs_word_at(blob);
        u32 at = 4;
        const Bytes* tables[3] = {&cart.fat, &cart.fnt, &cart.ovt9};
        for (int i = 0; i < 3; ++i) {
            out.values[4 + i] = wfs_word_at(blob + at) == tables[i]->size() &&
                                std::memcmp(blob + at + 4, tables[i]->data(), tables[i]->size()) == 0;
            at += 4 + ((u32(tables[i]->size()) + 31u) & ~31u);
        }
        out.values[7] = wfs_word_at(blob + at);
        out.values[8] = at + 4;
    });
    EXPECT_CHILD_RAN(run, r);
    const u32 want = 4 + 3 * 4 + ((u32(cart.fat.size()) + 31u) & ~31u) + ((u32(cart.fnt.size()) + 31u) & ~31u) +
                     ((u32(cart.ovt9.size()) + 31u) & ~31u) + 4;
    EXPECT_EQ(r.values[0], want);
    EXPECT_EQ(r.values[1], 1u) << run.err;
    EXPECT_EQ(r.values[2], 0u);
    EXPECT_EQ(r.values[3], std::max(want, largest));
    EXPECT_EQ(r.values[4], 1u) << "the allocation table";
    EXPECT_EQ(r.values[5], 1u) << "the name table";
    EXPECT_EQ(r.values[6], 1u) << "the first processor's overlay table";
    EXPECT_EQ(r.values[7], 0u) << "an empty second overlay table";
    EXPECT_EQ(r.values[8], want);
}

INSTANTIATE_TEST_SUITE_P(Tables, WfsBlob,
                         ::testing::Values(BlobCase{0, 0, 0, 0, 20}, BlobCase{16, 40, 33, 0, 4 + 36 + 68 + 68 + 4},
                                           BlobCase{32, 1, 31, 64, 4 + 36 + 36 + 36 + 68}));

TEST(WfsParent, StartsOneWorkerThatRunsServesTheTableAndSendsOnceMpStarts) {
    Record r;
    ChildRun run = wfs_with_wireless(r, [](Record& out) {
        wfs_cart_header();
        wfs_start(1, 1, &count_ready, &pool_alloc, nullptr);
        WfsBand& b = wfs_band();
        WfsContext* c = wfs_context();
        out.values[0] = wfs_ready_state();
        out.values[1] = b.worker_created;
        out.values[2] = b.worker_entered;
        out.values[3] = c->up;
        out.values[4] = c->served ? c->served->id : 0;
        out.values[5] = c->parent_payload;
        wfs_start(1, 1, &count_ready, &pool_alloc, nullptr);  // running: nothing
        out.values[6] = g_wfs_pool.live;
        // The session driver brings MP up: the parent is ready and sends.
        wl_go_parent();
        std::vector<online::Reply> log;
        int twice = 0;
        online::run_turns(3, log, twice);
        online::link_up(3, 0, 2);
        online::run_turns(8, log, twice);
        out.values[7] = wfs_ready_state();
        out.values[8] = g_ready_calls;
        out.values[9] = wm7_census_counters().port_commands[1];
        out.values[10] = wfs_get_word();
        wm5_thread_proof();
        wfs_exit_report();
        wl_drop_layers();
        out.values[11] = wfs_ready_state();
        out.values[12] = b.worker_ended;
        out.values[13] = c->up;
        out.values[14] = g_wfs_pool.live;
    });
    EXPECT_WFS_RAN(run, r);
    EXPECT_EQ(r.values[0], u64{kWfsStarting});
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 1u) << "the worker ran up to its first sleep";
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_EQ(r.values[4], u64{kWfsBlobId});
    EXPECT_EQ(r.values[5], 498u);
    EXPECT_EQ(r.values[6], 2) << "the blob and the send buffer; a second start allocates nothing";
    EXPECT_EQ(r.values[7], u64{kWfsReady}) << run.err;
    EXPECT_EQ(r.values[8], 1u);
    EXPECT_GE(r.values[9], 1u) << "the file system sends on its port";
    EXPECT_EQ(r.values[10], u64{kWfsReady});
    EXPECT_EQ(r.values[11], u64{kWfsStopped});
    EXPECT_EQ(r.values[12], 1u) << "the stop ends the worker";
    EXPECT_EQ(r.values[13], 0u);
    EXPECT_EQ(r.values[14], 0) << "the blob is given back";
    EXPECT_THAT(run.err, HasSubstr("rung1=OK\n"));
    EXPECT_THAT(run.err, HasSubstr("VERDICT WORKER-RAN\n"));
    EXPECT_THAT(run.err, HasSubstr("role=1 (parent: the ROM's role-1 arm created it, as it must)\n"));
    EXPECT_THAT(run.err, HasSubstr("entries_started=0 entries_banked=0 received=0 (the layer is up; the seven"));
    EXPECT_THAT(run.err, HasSubstr("[wm9] fan-out writers: frames="));
}

TEST(WfsChild, CreatesNoWorkerAndAsksForTheInformationOnceMpStarts) {
    Record r;
    ChildRun run = wfs_with_wireless(r, [](Record& out) {
        wfs_cart_header();
        wfs_start(0, 1, &count_ready, &pool_alloc, nullptr);
        WfsBand& b = wfs_band();
        WfsContext* c = wfs_context();
        out.values[0] = b.worker_created;
        out.values[1] = c->own_aid == -1;
        out.values[2] = b.blob_length;
        out.values[3] = b.parent_packet;
        out.values[4] = b.read_limit;
        wfs_mp_started();
        out.values[5] = c->slot.type == kWfsInfo || c->request_type == kWfsInfo;
        out.values[6] = wfs_ready_state();
        wfs_exit_report();
        wfs_stop();
        out.values[7] = g_wfs_pool.live;
    });
    EXPECT_WFS_RAN(run, r);
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 4u + 3 * 4 + ((wfs_cart().fat.size() + 31) & ~31u) + ((wfs_cart().fnt.size() + 31) & ~31u) +
                               ((wfs_cart().ovt9.size() + 31) & ~31u) + 4);
    EXPECT_EQ(r.values[3], 0u) << "the parent's packet size waits for its information";
    EXPECT_EQ(r.values[4], u64{kWfsReadLimit});
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[6], u64{kWfsStarting}) << "ready only once the parent's table is mounted";
    EXPECT_EQ(r.values[7], 0) << "the blob and the block table are given back";
    EXPECT_THAT(run.err, HasSubstr("role=2 (child: correct, the ROM's role-0 arm creates no worker)\n"));
}

TEST(WfsSolo, TheCensusSaysNoSessionStartedTheFileSystem) {
    Record r;
    ChildRun run = wfs_with_wireless(r, [](Record&) { wfs_exit_report(); });
    EXPECT_WFS_RAN(run, r);
    EXPECT_THAT(run.err, HasSubstr("role=0 (solo: correct, no session, so func_02040c34 is never called)\n"));
    EXPECT_THAT(run.err, HasSubstr("(the layer was never brought up: no session on this window"));
}

// Block requests for the served table, which no cache slot holds: sixty misses
// in a row call the wake-up, which enables a pending, disabled card interrupt.
struct MissCase {
    int misses;
    bool pending;
    u64 calls;
    bool woken;
};
class WfsWakeup : public ::testing::TestWithParam<MissCase> {};

TEST_P(WfsWakeup, SixtyMissesInARowCallTheWakeup) {
    const MissCase m = GetParam();
    Record r;
    ChildRun run = wfs_with_wireless(r, [&](Record& out) {
        wfs_cart_header();
        wfs_start(1, 1, &count_ready, &pool_alloc, nullptr);
        io_write(kRegIe, io_read(kRegIe, 4) & ~kIrqCardData, 4);
        if (m.pending) irq_if_raise(kIrqCardData);
        wm_state_word() = 1;
        WfsContext* c = wfs_context();
        for (int i = 0; i < m.misses; ++i) {
            WfsEvent e{};
            e.kind = kWfsEventKind;
            e.channel = kWfsBlockEvent;
            e.word = kWfsBlobId;
            e.half[0] = 498;
            wfs_parent_event(c, e);
            out.values[2] |= e.value;
        }
        out.values[0] = wfs_band().wakeup_calls;
        out.values[1] = (io_read(kRegIe, 4) & kIrqCardData) != 0;
        out.values[3] = wm_state_word();
    });
    EXPECT_WFS_RAN(run, r);
    EXPECT_EQ(r.values[0], m.calls);
    EXPECT_EQ(r.values[1], m.woken ? 1u : 0u);
    EXPECT_EQ(r.values[2], 0u) << "no slot holds the block";
    EXPECT_EQ(r.values[3], m.woken ? 0x80000000u : 1u);
    const bool line = run.err.find("WFSi_ForceWakeupCard() called! (unknown bug has been force-recovered)\n") !=
                      std::string::npos;
    EXPECT_EQ(line, m.woken);
}

INSTANTIATE_TEST_SUITE_P(Misses, WfsWakeup,
                         ::testing::Values(MissCase{59, true, 0, false}, MissCase{60, true, 1, true},
                                           MissCase{120, true, 2, true}, MissCase{60, false, 1, false}));

// A child's open and read reaches the parent's handler through the message
// layer; the worker opens a record for it and the scheduler answers the aid
// with a proceed naming the record's served id.
TEST(WfsParent, AnOpenAndReadIsAnsweredWithAProceedNamingTheServedId) {
    Record r;
    ChildRun run = wfs_with_wireless(r, [](Record& out) {
        wfs_cart_header();
        wfs_start(1, 1, &count_ready, &pool_alloc, nullptr);
        WfsContext* c = wfs_context();
        const struct {
            u16 packet;
            u32 offset;
        } asks[2] = {{512, 0x4000}, {128, 0x4000}};
        for (int i = 0; i < 2; ++i) {
            u8 msg[14] = {kWfsCommand, 0x01, 0x00, static_cast<u8>(7 + i), 9};
            wfs_command_put(msg + 5, WfsCommand{kWfsCmdOpenRead, asks[i].packet, 0x300, asks[i].offset});
            wfs_parse_message(c, static_cast<u16>(1 + i), msg, sizeof msg);
            // Acknowledge the command answer the layer owes, as a send would.
            u8 out_msg[600];
            wfs_compose_parent(c, out_msg, sizeof out_msg);
            if (i == 0) {
                out.values[0] = c->slot.type;
                const WfsCommand answer = wfs_command_get(c->slot.command);
                out.values[1] = answer.kind;
                out.values[2] = answer.second;
                out.values[3] = c->slot.bitmap;
                out.values[4] = answer.packet;
            }
        }
        out.values[5] = wfs_band().size_change_pending;
        out.values[6] = wfs_band().retell_mask;
    });
    EXPECT_WFS_RAN(run, r);
    EXPECT_EQ(r.values[0], u64{kWfsCommand}) << run.err;
    EXPECT_EQ(r.values[1], u64{kWfsCmdProceed});
    EXPECT_EQ(r.values[2], u64{kWfsFirstRecordId + 1}) << "the blob holds the first record";
    EXPECT_EQ(r.values[3], 0x2u);
    EXPECT_EQ(r.values[4], 512u);
    EXPECT_EQ(r.values[5], 1u) << "a child with another packet size waits for a re-tell";
    EXPECT_EQ(r.values[6], 0x4u);
}

}  // namespace

namespace {

// The child's overlay-table check: the parent's first table must digest as this
// console's own cartridge table does under the game's key; a table that does
// not stops the game, one that does is handed to the game.
struct OverlayCase {
    const char* name;
    int flip;  // the byte changed in the received table, -1 none
    bool shorter;
    bool stops;
};
class WfsOverlay : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(WfsOverlay, TheFirstTableIsCheckedBeforeTheGameReadsIt) {
    const OverlayCase c = GetParam();
    const FixtureCart& cart = wfs_cart();
    Record r;
    ChildRun run = run_boot_child({}, r, [&](Record& out) {
        wfs_cart_header();
        static u8 table[4096];
        u32 n = u32(cart.ovt9.size());
        std::memcpy(table, cart.ovt9.data(), n);
        if (c.flip >= 0) table[c.flip] ^= 0x01;
        if (c.shorter) n -= 32;
        wfs_set_overlay_table(0, table, n);
        out.values[0] = fs_loaded_overlay_table[0] == p32_narrow(table);
        out.values[1] = fs_loaded_overlay_table_length[0];
        wfs_set_overlay_table(1, table, 64);  // the second is not checked
        out.values[2] = fs_loaded_overlay_table_length[1];
        out.values[62] = 1;
    });
    if (c.stops) {
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.err, HasSubstr("[wfs] the parent's overlay table fails its digest check\n"));
        EXPECT_THAT(run.err, HasSubstr("FATAL: game Crash() reached"));
        return;
    }
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(r.values[62], 1u) << run.err;
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], cart.ovt9.size());
    EXPECT_EQ(r.values[2], 64u);
}

INSTANTIATE_TEST_SUITE_P(Tables, WfsOverlay,
                         ::testing::Values(OverlayCase{"TheSameTable", -1, false, false},
                                           OverlayCase{"OneBitChanged", 5, false, true},
                                           OverlayCase{"OneRecordShort", -1, true, true}),
                         [](const auto& info) { return info.param.name; });

// The child mounts the parent's file table as its "rom" archive: the tables
// are the blob's, the archive's reads are the client's, the overlay tables are
// handed over and a damaged blob is refused with its line.
TEST(WfsChild, MountsTheParentsTableAsTheRomArchive) {
    Record r;
    ChildRun run = wfs_with_wireless(r, [](Record& out) {
        wfs_cart_header();
        fs_rom_archive_init(-1);  // the game's "rom" archive, as the system start-up registers it
        wfs_start(0, 1, &count_ready, &pool_alloc, nullptr);
        WfsBand& b = wfs_band();
        out.values[0] = wfs_load_file_table(b.blob, b.blob_length);
        out.values[1] = wfs_mount_blob();
        FsArchive* rom = FS_FindArchive("rom", 3);
        out.values[2] = rom && rom->fat == p32_narrow(b.blob.get() + 8);
        out.values[3] = rom && rom->proc.get() == &wfs_archive_hook;
        out.values[4] = fs_loaded_overlay_table[0] != 0;
        out.values[5] = b.mounted;
        // A damaged blob: its first table claims more bytes than the blob has.
        b.mounted = 0;
        b.blob.get()[4] = 0xFF;
        b.blob.get()[5] = 0xFF;
        out.values[6] = wfs_mount_blob();
        out.values[7] = b.mounted;
    });
    EXPECT_WFS_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 1u) << run.err;
    EXPECT_EQ(r.values[2], 1u) << "the allocation table is the blob's";
    EXPECT_EQ(r.values[3], 1u) << "the archive's requests go to the client";
    EXPECT_EQ(r.values[4], 1u);
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[6], 0u);
    EXPECT_EQ(r.values[7], 0u);
    EXPECT_THAT(run.err, HasSubstr("[wfs] the parent's file table ("));
}

}  // namespace
