// The FIFO unpacker, the command ports and the game-side send helpers.
#include "tests/render/gx/gx_fixture.h"
#include "test_wraps.h"

namespace {

// The source tag as each command executed, while a test listens.
struct TagRecord {
    u32 opcode;
    // Used only as an identity: the tests compare this address with the sent block's and do not
    // read through it.
    const void* tag;
};
// Null while nobody listens. Otherwise it points at the vector inside the live TagListener, so it
// must not outlast that object.
std::vector<TagRecord>* g_tags = nullptr;

}  // namespace

// The command probe runs after every executed command: on its way to its own
// body (the linker routes the engine's calls here first) the source tag in
// force is noted.
extern "C" {
void REAL_gx_probe_command(u32 opcode, const u32* words, int count);
void WRAP_gx_probe_command(u32 opcode, const u32* words, int count) {
    // The tag is read during the command because a send clears it again before returning; reading
    // it after the send would give null. Entries therefore stand in execution order.
    if (g_tags) g_tags->push_back({opcode, gx_source_tag()});
    REAL_gx_probe_command(opcode, words, count);
}
}

namespace {

using namespace gxtest;

class GxIntake : public GxTest {};

// Listens to the source tag for one scope.
struct TagListener {
    std::vector<TagRecord> tags;
    // Publishes the address of the listener's own member, so the object must stay where it is
    // while listening. Keep one alive at a time: the destructor sets the pointer to null, not back
    // to an earlier listener.
    TagListener() { g_tags = &tags; }
    ~TagListener() { g_tags = nullptr; }
};

// Counts are in 32-bit words. The last three rows (0x01, 0x7F, 0xFF) pin the fallback: these
// opcodes are expected to take one word, not zero, so a stream containing them consumes one
// parameter for each.
TEST_F(GxIntake, ParameterCountsFollowTheOpcodeTable) {
    const struct { u32 opcode; int words; } table[] = {
        {0x00, 0}, {0x10, 1}, {0x11, 0}, {0x12, 1}, {0x13, 1}, {0x14, 1}, {0x15, 0}, {0x16, 16},
        {0x17, 12}, {0x18, 16}, {0x19, 12}, {0x1A, 9}, {0x1B, 3}, {0x1C, 3}, {0x20, 1}, {0x21, 1},
        {0x22, 1}, {0x23, 2}, {0x24, 1}, {0x28, 1}, {0x29, 1}, {0x2A, 1}, {0x2B, 1}, {0x30, 1},
        {0x33, 1}, {0x34, 32}, {0x40, 1}, {0x41, 0}, {0x50, 1}, {0x60, 1}, {0x70, 3}, {0x71, 2},
        {0x72, 1}, {0x01, 1}, {0x7F, 1}, {0xFF, 1},
    };
    for (const auto& row : table) EXPECT_EQ(gx_param_count(row.opcode), row.words) << std::hex << row.opcode;
}

TEST_F(GxIntake, ZeroCommandWordRunsFourNoOperations) {
    // A command word packs four opcodes, one per byte, so a zero word is four times opcode 0x00
    // and leaves nothing waiting for parameters.
    gx_write_fifo(0);
    EXPECT_EQ(op_count(0x00), 4u);
    EXPECT_FALSE(gx_fifo_pending());
    gx_write_fifo(0x11);  // a command word again: MTX_PUSH and three no-operations
    EXPECT_EQ(op_count(0x11), 1u);
    // SetUp leaves the matrix mode at 1, which is why the push raises the position stack's level.
    EXPECT_EQ(gx_state().position_level, 1);
}

TEST_F(GxIntake, ParameterlessCommandsOfOneWordRunAtOnce) {
    // Opcodes are taken from the low byte up: 0x11, 0x15, then two 0x00. The count of one for 0x15
    // also shows that the MTX_IDENTITY sent by SetUp is not included in the census.
    gx_write_fifo(0x00001511);
    EXPECT_EQ(op_count(0x11), 1u);
    EXPECT_EQ(op_count(0x15), 1u);
    EXPECT_EQ(op_count(0x00), 2u);
    EXPECT_FALSE(gx_fifo_pending());
}

TEST_F(GxIntake, PackedCommandsTakeTheirParametersInTurn) {
    gx_write_fifo(0x00002216);  // MTX_LOAD_4x4, TEXCOORD, two no-operations
    // Stops one word short of the sixteen the load needs. Nothing may run yet, not even the
    // parameterless no-operations behind it, because packed commands execute strictly in order.
    for (int i = 0; i < 15; ++i) gx_write_fifo(fx(i + 1));
    EXPECT_EQ(op_count(0x16), 0u);
    EXPECT_TRUE(gx_fifo_pending());
    gx_write_fifo(fx(16));
    EXPECT_EQ(op_count(0x16), 1u);
    EXPECT_EQ(op_count(0x22), 0u);
    EXPECT_EQ(op_count(0x00), 0u);
    EXPECT_FLOAT_EQ(gx_state().position.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(gx_state().position.m[3][3], 16.0f);
    // Texture coordinates carry 4 fraction bits, so 32 / 16 gives s = 2 and 48 / 16 gives t = 3.
    // This word completes TEXCOORD, which in turn releases the two no-operations.
    gx_write_fifo(lo_hi(32, 48));
    EXPECT_EQ(op_count(0x22), 1u);
    EXPECT_EQ(op_count(0x00), 2u);
    EXPECT_FALSE(gx_fifo_pending());
    EXPECT_FLOAT_EQ(gx_state().s, 2.0f);
    EXPECT_FLOAT_EQ(gx_state().t, 3.0f);
}

// A port's address is 0x04000400 + 4 * opcode: 0x444 is opcode 0x11, 0x458 is 0x16 and 0x464 is
// 0x19. The opcode comes from the address, so each store is purely a parameter.
TEST_F(GxIntake, PortStoresGatherTheirParameters) {
    gx_write_port(0x04000444, 0xDEAD);  // MTX_PUSH: any store triggers it
    EXPECT_EQ(gx_state().position_level, 1);
    for (int i = 0; i < 15; ++i) gx_write_port(0x04000458, fx(2));
    EXPECT_EQ(op_count(0x16), 0u);
    gx_write_port(0x04000458, fx(2));
    EXPECT_EQ(op_count(0x16), 1u);
    EXPECT_FLOAT_EQ(gx_state().position.m[1][2], 2.0f);

    // Eight words for MTX_LOAD_4x4, then MTX_MULT_4x3's port: the eight are dropped.
    for (int i = 0; i < 8; ++i) gx_write_port(0x04000458, fx(5));
    // Eleven of the twelve words needed. Had the eight abandoned words been kept, the multiply
    // would have run after the fourth store here.
    for (int i = 0; i < 11; ++i) gx_write_port(0x04000464, 0);
    EXPECT_EQ(op_count(0x19), 0u);
    gx_write_port(0x04000464, 0);
    // Still the single load from before: returning to another port did not complete the abandoned
    // one.
    EXPECT_EQ(op_count(0x16), 1u);
    EXPECT_EQ(op_count(0x19), 1u);
    // Each store counts, including the eight whose values were dropped: 37 in all.
    EXPECT_EQ(gx_intake_counters().port_writes, 1u + 16 + 8 + 12);
}

TEST_F(GxIntake, OneWordPortsExecuteEachStore) {
    // The colour word holds red in its lowest five bits, then green, then blue. Each field widens
    // from 31 to 255 and alpha is set to 0xFF, so 0x001F becomes 0xFFFF0000.
    gx_write_port(0x04000480, 0x7FFF);  // COLOR
    EXPECT_EQ(gx_state().vertex_colour, 0xFFFFFFFFu);
    gx_write_port(0x04000480, 0x001F);
    EXPECT_EQ(gx_state().vertex_colour, 0xFFFF0000u);
}

// The FIFO and the ports gather separately. A port command may run in the middle of a FIFO
// command's parameters without being taken for one of them or disturbing the count: 8 + 8 words
// still complete the load.
TEST_F(GxIntake, FifoAndPortsAreIndependent) {
    gx_write_fifo(0x16);
    for (int i = 0; i < 8; ++i) gx_write_fifo(fx(3));
    gx_write_port(0x04000480, 0x03E0);  // COLOR between FIFO parameters
    EXPECT_EQ(gx_state().vertex_colour, 0xFF00FF00u);
    for (int i = 0; i < 8; ++i) gx_write_fifo(fx(3));
    EXPECT_EQ(op_count(0x16), 1u);
    EXPECT_FLOAT_EQ(gx_state().position.m[3][3], 3.0f);
}

TEST_F(GxIntake, ResetClearsAHalfGatheredCommand) {
    gx_write_fifo(0x16);
    gx_write_fifo(fx(1));
    // Leaves a second load half gathered on the port side, so the reset meets one unfinished
    // command in each path.
    gx_write_port(0x04000458, fx(1));
    gx_reset();
    EXPECT_FALSE(gx_fifo_pending());
    gx_write_fifo(0x15);  // a command word, not the load's second parameter
    EXPECT_EQ(op_count(0x15), 1u);
}

// The flush pushes 128 zero words, each four no-operations, hence 512. It acts only when the
// destination is the FIFO address; for ordinary memory it neither writes nor feeds anything.
TEST_F(GxIntake, FlushFeedsNoOperationsOnlyToTheFifo) {
    const u32 words_before = gx_intake_counters().fifo_words;
    gx_fifo_flush(reinterpret_cast<void*>(std::uintptr_t{kGxFifoAddress}));
    EXPECT_EQ(gx_intake_counters().fifo_words - words_before, 128u);
    EXPECT_EQ(op_count(0x00), 512u);
    EXPECT_FALSE(gx_fifo_pending());

    u32 memory[4] = {1, 2, 3, 4};
    gx_fifo_flush(memory);
    EXPECT_EQ(memory[0], 1u);
    EXPECT_EQ(memory[3], 4u);
    EXPECT_EQ(gx_intake_counters().fifo_words - words_before, 128u);
}

TEST_F(GxIntake, CopyWordsToMemoryIsOverlapSafe) {
    u32 buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Source first, then destination, then the word count. The ranges overlap with the destination
    // one word higher, so a plain ascending copy would smear the 1 over all six words. The first
    // and last words lie outside the destination and must survive.
    gx_copy_words(buffer, buffer + 1, 6);
    const u32 want[8] = {1, 1, 2, 3, 4, 5, 6, 8};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], want[i]) << i;
}

TEST_F(GxIntake, MatrixSendsFeedTheFifo) {
    void* fifo = reinterpret_cast<void*>(std::uintptr_t{kGxFifoAddress});
    u32 m43[12] = {fx(2), 0, 0, 0, fx(3), 0, 0, 0, fx(4), fx(1), fx(2), fx(3)};
    // The send supplies parameters only; the command word has to be in the FIFO beforehand, or the
    // matrix words would be read as opcodes.
    gx_write_fifo(0x17);
    {
        // The 12-word send carries no source tag.
        TagListener listen;
        gx_send_mtx43(m43, fifo);
        // The load, then the command word's three no-operations.
        ASSERT_EQ(listen.tags.size(), 4u);
        EXPECT_EQ(listen.tags[0].opcode, 0x17u);
        for (const TagRecord& t : listen.tags) EXPECT_EQ(t.tag, nullptr);
    }
    EXPECT_EQ(op_count(0x17), 1u);
    EXPECT_FLOAT_EQ(gx_state().position.m[2][2], 4.0f);
    // The twelve words are four rows of three, so the last row is the translation (1, 2, 3) and
    // m[3][1] is its y.
    EXPECT_FLOAT_EQ(gx_state().position.m[3][1], 2.0f);
    EXPECT_EQ(gx_source_tag(), nullptr);

    u32 m33[9] = {fx(1), 0, 0, 0, fx(1), 0, 0, 0, fx(0.5)};
    gx_write_fifo(0x1A);
    {
        // The 9-word send is tagged with its source while it runs.
        TagListener listen;
        gx_send_mtx33(m33, fifo);
        ASSERT_EQ(listen.tags.size(), 4u);
        EXPECT_EQ(listen.tags[0].opcode, 0x1Au);
        for (const TagRecord& t : listen.tags) EXPECT_EQ(t.tag, static_cast<const void*>(m33));
    }
    EXPECT_FLOAT_EQ(gx_state().position.m[2][2], 2.0f);  // 0.5 x 4
    EXPECT_EQ(gx_source_tag(), nullptr);

    u32 out[9] = {};
    // With a destination other than the FIFO the same helper is a plain copy of nine words.
    gx_send_mtx33(m33, out);
    EXPECT_EQ(out[8], fx(0.5));
}

struct HandlerLog {
    int dma_done = 0;
    u32 dma_argument = 0;
    int gxfifo = 0;
    u32 gxfifo_channel = 0;
    const void* gxfifo_source = nullptr;
    void* gxfifo_destination = nullptr;
    u32 gxfifo_control = 0;
};
// Global because the handlers are registered as plain functions and have no fixture object to
// write to. SetUp clears it for each test.
HandlerLog g_log;
void on_dma_done(u32 argument) {
    ++g_log.dma_done;
    g_log.dma_argument = argument;
}
void on_gxfifo(u32 channel, const void* source, void* destination, u32 control) {
    ++g_log.gxfifo;
    g_log.gxfifo_channel = channel;
    g_log.gxfifo_source = source;
    g_log.gxfifo_destination = destination;
    g_log.gxfifo_control = control;
}

class GxDma : public GxIntake {
protected:
    void SetUp() override {
        // The base set-up comes first so that its engine reset is done before the handlers are
        // registered.
        GxIntake::SetUp();
        g_log = HandlerLog{};
        gx_register_dma_done_handler(1, on_dma_done, 0x1234);
        gx_register_gxfifo_handler(on_gxfifo);
    }
    void TearDown() override {
        // Handlers are removed before the base tears down, so later tests cannot call into this
        // log.
        gx_register_dma_done_handler(1, nullptr, 0);
        gx_register_gxfifo_handler(nullptr);
        GxIntake::TearDown();
    }
    void* fifo = reinterpret_cast<void*>(std::uintptr_t{kGxFifoAddress});
};

TEST_F(GxDma, FillIntoMemoryWritesTheWordAndCallsNoHandler) {
    const u32 fill = 0xA5A5A5A5;
    u32 memory[6] = {};
    const u64 done_before = gx_intake_counters().dma_done_calls;
    // In the control word the low bits count words, bit 24 keeps the source fixed (a fill) and bit
    // 30 asks for the completion interrupt. Even with bit 30 set, a fill into ordinary memory must
    // not reach the handler.
    gx_dma_copy(1, &fill, memory, (1u << 24) | (1u << 30) | 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(memory[i], fill);
    EXPECT_EQ(memory[4], 0u);
    EXPECT_EQ(g_log.dma_done, 0);
    EXPECT_EQ(gx_intake_counters().dma_done_calls, done_before);
}

TEST_F(GxDma, FillIntoTheFifoFeedsTheWordAndCallsTheChannelsHandler) {
    const u32 fill = 0x15;  // MTX_IDENTITY and three no-operations per word
    const u32 words_before = gx_intake_counters().fifo_words;
    const u64 done_before = gx_intake_counters().dma_done_calls;
    gx_dma_copy(5, &fill, fifo, (1u << 24) | (1u << 30) | 3);  // channel 5 & 3 = 1
    EXPECT_EQ(gx_intake_counters().fifo_words - words_before, 3u);
    EXPECT_EQ(op_count(0x15), 3u);
    EXPECT_EQ(g_log.dma_done, 1);
    EXPECT_EQ(g_log.dma_argument, 0x1234u);
    EXPECT_EQ(gx_intake_counters().dma_done_calls, done_before + 1);
    // A fill reports completion through the channel's own handler, not through the geometry-FIFO
    // handler that block copies use.
    EXPECT_EQ(g_log.gxfifo, 0);
}

TEST_F(GxDma, BlockCopyToTheFifoWithoutCompletionInterrupt) {
    // The geometry-FIFO handler runs only while IE has its bit 21 set; the
    // other bits do not matter.
    const struct {
        u32 ie;
        int calls;
    } table[] = {{1u << 21, 1}, {0xFFFFFFFFu, 1}, {0, 0}, {~(1u << 21), 0}};
    // IE belongs to the register image shared by the tests, so its value is kept and put back
    // after the table.
    const u32 ie_before = io_read(0x04000210, 4);
    const u32 block[3] = {0x20, 0x7C00, 0};  // COLOR blue, then a zero command word
    for (const auto& row : table) {
        g_log = HandlerLog{};
        io_write(0x04000210, row.ie, 4);
        ASSERT_EQ(io_read(0x04000210, 4), row.ie);
        const u64 calls_before = gx_intake_counters().gxfifo_calls;
        // Cleared for each row, so the blue found afterwards proves that this row's copy fed the
        // FIFO even when no handler was due.
        gx_state().vertex_colour = 0;
        {
            TagListener listen;  // a block copy is tagged with its source
            gx_dma_copy(6, block, fifo, 3);
            ASSERT_FALSE(listen.tags.empty());
            EXPECT_EQ(listen.tags[0].tag, static_cast<const void*>(block));
        }
        EXPECT_EQ(gx_source_tag(), nullptr);
        EXPECT_EQ(gx_state().vertex_colour, 0xFF0000FFu);
        EXPECT_EQ(g_log.dma_done, 0);
        EXPECT_EQ(g_log.gxfifo, row.calls) << std::hex << row.ie;
        EXPECT_EQ(gx_intake_counters().gxfifo_calls - calls_before, static_cast<u64>(row.calls));
        if (row.calls) {
            // The channel arrives as passed, 6, not reduced to 6 & 3 = 2 as in the choice of a
            // completion handler. Source, destination and control word are also handed over
            // unchanged.
            EXPECT_EQ(g_log.gxfifo_channel, 6u);
            EXPECT_EQ(g_log.gxfifo_source, static_cast<const void*>(block));
            EXPECT_EQ(g_log.gxfifo_destination, fifo);
            EXPECT_EQ(g_log.gxfifo_control, 3u);
        }
    }
    io_write(0x04000210, ie_before, 4);
}

TEST_F(GxDma, AFillIntoTheFifoCarriesNoSourceTag) {
    const u32 fill = 0x15;
    TagListener listen;
    // Bit 30 is clear, so no completion interrupt is requested. The tag must be null for all eight
    // commands because a fill repeats one word and has no source block to name.
    gx_dma_copy(1, &fill, fifo, (1u << 24) | 2);
    ASSERT_EQ(listen.tags.size(), 8u);  // per word: MTX_IDENTITY and three no-operations
    for (const TagRecord& t : listen.tags) EXPECT_EQ(t.tag, nullptr);
}

}  // namespace
