// The wireless file system's message layer: the first messages of each role,
// requests marked due and answered, answers completing the request in
// progress, blocks taken into their transfer, damaged messages refused with
// an error event, the served-file blocks and the block choice.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/wireless/wfs_messages.h"

namespace {

// The 1,200 bytes of data make three blocks at a payload of 498: two full ones and a last one of
// 204.
struct Low {
    WfsContext c;
    WfsServedFile file, entry;
    u8 data[1200];
    u8 read[1200];
};
// Maps the block once and zeroes it on every call, so each test starts from an empty context. A
// second call within a test would wipe the state that the first reference still points to.
Low& low() {
    static Low* l = static_cast<Low*>(low_map(sizeof(Low)));
    std::memset(l, 0, sizeof *l);
    return *l;
}

// Gives the composed message cut to the length the layer reports; an empty vector means that
// nothing was written.
std::vector<u8> compose(WfsContext& c, bool parent, u32 room = 600) {
    std::vector<u8> out(room);
    const u32 n = parent ? wfs_compose_parent(&c, out.data(), room) : wfs_compose_child(&c, out.data(), room);
    out.resize(n);
    return out;
}

TEST(WfsMessages, TheFirstMessagesOfEachRole) {
    Low& l = low();
    wfs_layer_up(&l.c, 512, 14, kWfsHandlerParent);
    // Bytes 1 and 2 are the receivers' bitmap, low byte first: 0xFFFE leaves out bit 0, the
    // parent's own aid. Byte 3 is the serial, still 0 here.
    EXPECT_EQ(compose(l.c, true), (std::vector<u8>{1, 0xFE, 0xFF, 0}));
    // The payload is the packet less 14 bytes: 512 - 14 = 498 for the parent and 14 - 14 = 0 for
    // the child.
    EXPECT_EQ(l.c.parent_payload, 498);
    EXPECT_EQ(l.c.child_payload, 0);
    wfs_layer_up_child(&l.c, kWfsHandlerChild);
    EXPECT_EQ(compose(l.c, false), (std::vector<u8>{1, 0xFF, 0xFF, 0}));
    WfsRequest q{};
    q.type = kWfsInfo;
    q.bitmap = 1;
    ASSERT_EQ(wfs_post_request(&l.c, q), 1);
    EXPECT_EQ(wfs_post_request(&l.c, q), 0);  // the slot is busy
    const std::vector<u8> info = compose(l.c, false);
    ASSERT_EQ(info.size(), 8u);
    EXPECT_EQ(info[0], kWfsInfo);
    EXPECT_EQ(info[1], 1);
    EXPECT_EQ(info[3], 1);  // the first serial
    EXPECT_EQ(compose(l.c, true, 3).size(), 0u);  // no room
    wfs_layer_down(&l.c);
    EXPECT_EQ(wfs_post_request(&l.c, q), 0);
    // A layer that is down reads -1, since 0 is a payload that a running layer can have.
    EXPECT_EQ(l.c.parent_payload, -1);
}

// One message given to a fresh layer. The child flag picks the receiving role, and with it the
// sender: aid 0 for a child, aid 1 for a parent.
struct ParseCase {
    const char* name;
    bool child;
    std::vector<u8> message;
    u8 error;  // the reason of the error event, or 0
    bool due;  // a reply is due for aid 1
};

class WfsParse : public testing::TestWithParam<ParseCase> {};

TEST_P(WfsParse, EachMessageIsTakenOrRefusedWithItsReason) {
    const ParseCase p = GetParam();
    Low& l = low();
    wfs_layer_up(&l.c, 512, 14, kWfsHandlerParent);
    if (p.child) {
        wfs_layer_up_child(&l.c, kWfsHandlerChild);
        // Bit 1 of the bitmap now addresses this child, so a message with bitmap 2 is read and not
        // passed over.
        l.c.own_aid = 1;
    }
    // Taken after the layer is up, so that only events raised by the message itself are counted.
    const u32 before = l.c.events_raised;
    wfs_parse_message(&l.c, p.child ? 0 : 1, p.message.data(), static_cast<u32>(p.message.size()));
    if (p.error) {
        EXPECT_EQ(l.c.events_raised, before + 1);
        EXPECT_EQ(wfs_last_event(&l.c).channel, kWfsErrorChannel);
        EXPECT_EQ(wfs_last_event(&l.c).value, p.error);
    }
    EXPECT_EQ(l.c.aids[p.child ? 0 : 1].reply_state == kWfsReplyDue, p.due);
}

// Type 99 with bitmap 2 raises no error at the parent, which shows that the address is checked
// before the type. Types 0 and 12 lie just outside the accepted range. The truncated read has 7 of
// its 12 bytes, and the truncated command has 6 of 14: a header of four, one byte more and the
// nine-byte command word.
INSTANTIATE_TEST_SUITE_P(
    Cases, WfsParse,
    testing::Values(ParseCase{"InfoRequestIsDue", false, {2, 1, 0, 7, 0, 2, 14, 0}, 0, true},
                    ParseCase{"NotForMeIsIgnoredWhateverItsType", false, {99, 2, 0, 7}, 0, false},
                    ParseCase{"ShortHeader", false, {4, 1}, kWfsErrHeader, false},
                    ParseCase{"TypeOutsideTheEleven", false, {12, 1, 0, 1}, kWfsErrType, false},
                    ParseCase{"TypeZero", false, {0, 1, 0, 1}, kWfsErrType, false},
                    ParseCase{"TruncatedRead", false, {4, 1, 0, 1, 0, 0, 2}, kWfsErrBody, false},
                    ParseCase{"TruncatedReadAnswer", true, {5, 2, 0, 1, 0, 0, 2}, kWfsErrBody, false},
                    ParseCase{"CommandIsDue", false, {10, 1, 0, 3, 1, 0x20, 0, 0, 0, 0, 0, 0, 0, 0}, 0, true},
                    ParseCase{"TruncatedCommand", false, {10, 1, 0, 3, 1, 0x20}, kWfsErrBody, false}),
    [](const auto& info) { return info.param.name; });

TEST(WfsMessages, AChildAdoptsTheParentsSizesFromTheInformationAnswer) {
    Low& l = low();
    wfs_layer_up_child(&l.c, kWfsHandlerChild);
    l.c.own_aid = 1;
    // After the four header bytes come the file count 4, the parent's packet 0x0200 = 512 and the
    // child's packet 14, each low byte first.
    const u8 answer[] = {3, 2, 0, 1, 4, 0, 0, 2, 14, 0};
    wfs_parse_message(&l.c, 0, answer, sizeof answer);
    EXPECT_EQ(l.c.parent_payload, 498);
    EXPECT_EQ(l.c.child_payload, 0);
    EXPECT_EQ(l.c.aids[0].file_count, 4);
}

TEST(WfsMessages, ARequestIsAnsweredWithTheServedBlockAndTheAnswerFillsTheTransfer) {
    Low& l = low();
    // The pattern repeats every 256 bytes, and the block starts 0, 498 and 996 fall at different
    // points in it, so a block cut from the wrong place fails the comparison.
    for (u32 i = 0; i < sizeof l.data; ++i) l.data[i] = static_cast<u8>(i * 7);
    // The parent serves a 1,200-byte file.
    wfs_layer_up(&l.c, 512, 14, kWfsHandlerParent);
    l.file.id = 0x20000;
    l.file.size = sizeof l.data;
    l.file.data = l.data;
    wfs_serve(&l.c, &l.file);
    const u8 read_request[] = {4, 1, 0, 9, 0, 0, 2, 0, 2, 0, 0, 0};  // file 0x20000, block 2
    wfs_parse_message(&l.c, 1, read_request, sizeof read_request);
    const std::vector<u8> answer = compose(l.c, true);
    // Twelve bytes of header, file id and block number, then 1200 - 996 = 204 bytes of data: 216
    // in all.
    ASSERT_EQ(answer.size(), 12u + 1200 - 2 * 498);  // the last block is shorter
    EXPECT_EQ(answer[0], kWfsReadAnswer);
    EXPECT_EQ(answer[1], 2);  // to aid 1
    // The answer repeats the serial of the request.
    EXPECT_EQ(answer[3], 9);
    EXPECT_EQ(answer[8], 2);
    EXPECT_EQ(std::memcmp(answer.data() + 12, l.data + 2 * 498, 1200 - 2 * 498), 0);

    // A child reading the same file takes the block into its buffer.
    WfsContext parent = l.c;
    // The same context changes role without being zeroed, so the parent's data stays in place to
    // compare with what the child receives.
    wfs_layer_up_child(&l.c, kWfsHandlerChild);
    l.c.own_aid = 1;
    // Set by hand because no information answer arrives here; the child needs it to divide 1,200
    // bytes into three blocks.
    l.c.parent_payload = 498;
    WfsRequest q{};
    q.type = kWfsRead;
    q.bitmap = 1;
    q.id = 0x20000;
    q.buffer = l.read;
    q.length = 1200;
    ASSERT_EQ(wfs_post_request(&l.c, q), 1);
    const std::vector<u8> sent = compose(l.c, false);
    ASSERT_EQ(sent.size(), 12u);
    EXPECT_EQ(l.c.aids[0].transfer.block_count, 3u);
    std::vector<u8> block = answer;
    block[1] = 2;
    block[2] = 0;
    // The parent's answer carried serial 9; the child's request in progress has its own serial,
    // which the block must bear to count as its answer.
    block[3] = sent[3];
    wfs_parse_message(&l.c, 0, block.data(), static_cast<u32>(block.size()));
    // Block 2 comes first and is written at offset 996, so blocks may arrive out of order.
    EXPECT_EQ(l.c.aids[0].transfer.received, 1u);
    EXPECT_EQ(std::memcmp(l.read + 2 * 498, l.data + 2 * 498, 1200 - 2 * 498), 0);
    // The same block one byte short is refused: it does not fit its place.
    block.pop_back();
    wfs_parse_message(&l.c, 0, block.data(), static_cast<u32>(block.size()));
    EXPECT_EQ(wfs_last_event(&l.c).value, kWfsErrBlock);
    // The next message asks for the first missing block.
    const std::vector<u8> next = compose(l.c, false);
    ASSERT_EQ(next.size(), 12u);
    EXPECT_EQ(next[0], kWfsRead);
    // Blocks 0 and 1 are still missing, and the lower one is asked for.
    EXPECT_EQ(next[8], 0);
    (void)parent;
}

TEST(WfsMessages, EntryBlocksAreCutFromTheEntryRecordAndUnknownIdsGiveNone) {
    Low& l = low();
    wfs_layer_up(&l.c, 30, 14, kWfsHandlerParent);  // payload 16
    l.entry.id = 65537;
    l.entry.size = 40;
    std::memcpy(l.entry.name, "rom", 4);
    wfs_serve(&l.c, &l.entry);
    u32 bytes = 0;
    // A small id is an index into the entry records, so id 0 finds the record whose own id is
    // 65537. The block points into the record itself, not into a copy.
    const u8* b0 = wfs_served_block(&l.c, 0, 0, &bytes);
    ASSERT_NE(b0, nullptr);
    EXPECT_EQ(bytes, 16u);
    EXPECT_EQ(b0, reinterpret_cast<const u8*>(&l.entry));
    EXPECT_NE(wfs_served_block(&l.c, 0, 2, &bytes), nullptr);
    // The third block is what remains of the record after two blocks of 16 bytes, and there is no
    // fourth.
    EXPECT_EQ(bytes, sizeof(WfsServedFile) - 32);
    EXPECT_EQ(wfs_served_block(&l.c, 0, 3, &bytes), nullptr);
    EXPECT_EQ(wfs_served_block(&l.c, 1, 0, &bytes), nullptr);        // no second entry
    EXPECT_EQ(wfs_served_block(&l.c, 0x30000, 0, &bytes), nullptr);  // no such file
    EXPECT_EQ(wfs_choose_block(&l.c, 0x30000, 0), -1);
    // For a small id the asked block comes back unchanged, even though no entry 5 is served.
    EXPECT_EQ(wfs_choose_block(&l.c, 5, 7), 7);
}

TEST(WfsMessages, TheBlockChoiceMovesPastTheTwoBlocksChosenBefore) {
    Low& l = low();
    wfs_layer_up(&l.c, 512, 14, kWfsHandlerParent);
    l.file.id = 0x20000;
    l.file.size = 4 * 498;  // four blocks
    l.file.data = l.data;
    wfs_serve(&l.c, &l.file);
    // The calls build on each other. Block 0 is given, then 1 because 0 was just chosen, then 2
    // because 0 and 1 were. Block 3 is free when first asked for; asked again, the choice moves
    // on, wraps past the fourth block and gives 0, which is no longer among the last two (2 and
    // 3).
    const s32 asked[] = {0, 0, 0, 3, 3};
    const s32 want[] = {0, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(wfs_choose_block(&l.c, 0x20000, asked[i]), want[i]) << i;
}

}  // namespace
