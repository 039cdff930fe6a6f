// The screens' power requests: the command each (target, switch) pair sends to
// the second processor, the power service's answer handed back as it came (an
// accepted request 0, a refused one its refusal), a busy channel, an unknown
// pair, and the file select's power option, which follows only an accepted
// request. Each case runs in a child: the FIFOs and the processor model are
// process-wide.
#include "tests/support/boot_fixture.h"

#include "hal/ipc/boot2_ipc.h"
#include "hal/memory/console_words.h"
#include "src/scenes/file_select.h"
#include "src/system/console_services.h"
#include "src/system/pxi.h"

namespace {

// A power service that answers every request (its second word) with a chosen
// answer, and keeps the words it was sent.
u32 g_answer = 0;
u32 g_words = 0;
u32 g_last_data = 0;
void keep_and_answer(PxiWord word) {
    if (pxi_word_tag(word) != 8) return;
    ++g_words;
    g_last_data = pxi_word_data(word);
    if (g_words % 2 == 0) arm7_push(pxi_word(8, g_answer, false));
}
// It claims channel 8 and hands its words to the game's FIFO handler, as the
// host's own second processor does.
void claim_channel_8() {
    console_word_set(kArm7ClaimedTags, console_word(kArm7ClaimedTags) | 1u << 8);
    ipc_set_delivery(&PXI_OnReceive);
}
const ProcessorModel kAnswering = {"answering power service", &claim_channel_8, &keep_and_answer, nullptr};

void attach_answering(u32 answer) {
    g_answer = answer;
    g_words = 0;
    ipc_reset_for_tests(&kAnswering);
    set_reg(kRegIpcFifoCnt, kFifoEnable, 2);
    pxi_ch8_init();
}

TEST(PowerRequest, EachPairSendsItsScreenCommandAndAnAcceptedOneAnswersZero) {
    struct Case {
        u32 target, on, command;
    } cases[] = {{0, 1, 6}, {0, 0, 7}, {1, 1, 4}, {1, 0, 5}, {2, 1, 8}, {2, 0, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << ", switch " << c.on);
        Record r;
        ChildRun run = run_boot_child({}, r, [&](Record& out) {
            attach_answering(0);
            out.values[0] = static_cast<u32>(Power::Request(c.target, c.on));
            out.values[1] = g_words;
            out.values[2] = g_last_data - p32_narrow(pxi_ch8_buffer());
            out.values[3] = pxi_ch8_state().request_lock;
        });
        EXPECT_CHILD_RAN(run, r);
        EXPECT_EQ(r.values[0], 0u) << run.err;
        EXPECT_EQ(r.values[1], 2u) << "the command word and the buffer word";
        EXPECT_EQ(r.values[2], c.command);
        EXPECT_EQ(r.values[3], 0u) << "answered: the channel is free again";
    }
}

TEST(PowerRequest, ARefusalIsHandedBackAsTheServiceGaveIt) {
    struct Case {
        u32 answer;
    } cases[] = {{1}, {2}, {0x7F}};
    for (const Case& c : cases) {
        Record r;
        ChildRun run = run_boot_child({}, r, [&](Record& out) {
            attach_answering(c.answer);
            out.values[0] = static_cast<u32>(Power::Request(2, 1));
        });
        EXPECT_CHILD_RAN(run, r);
        EXPECT_EQ(r.values[0], c.answer) << run.err;
    }
}

TEST(PowerRequest, TheProgramsSecondProcessorHasNoPowerDriverSoTheRequestIsRefused) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        PXI_Init();
        pxi_ch8_init();
        out.values[0] = static_cast<u32>(Power::Request(2, 1));
        out.values[1] = pxi_ch8_state().request_lock;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_NE(r.values[0], 0u) << "a request nothing carried out is not accepted\n" << run.err;
    EXPECT_EQ(r.values[1], 0u);
}

TEST(PowerRequest, ABusyChannelAndAnUnknownPairAreRefusedWithoutAnAnswer) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        attach_answering(0);
        pxi_ch8_state().request_lock = 1;
        out.values[0] = static_cast<u32>(Power::Request(2, 1));
        pxi_ch8_state().request_lock = 0;
        out.values[1] = g_words;
        out.values[2] = static_cast<u32>(Power::Request(3, 1));
        out.values[3] = static_cast<u32>(Power::Request(0, 2));
        out.values[4] = g_words;
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u) << "busy";
    EXPECT_EQ(r.values[1], 0u) << "nothing sent while busy";
    EXPECT_EQ(r.values[2], Pxi::kRequestRefused);
    EXPECT_EQ(r.values[3], Pxi::kRequestRefused);
    EXPECT_EQ(r.values[4], 0u) << "nothing sent for an unknown pair";
}

TEST(PowerRequest, TheFileSelectsPowerOptionFollowsOnlyAnAcceptedRequest) {
    struct Case {
        u32 answer;
        u8 after_on, after_off;
    } cases[] = {{0, 1, 0}, {2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Record r;
        ChildRun run = run_boot_child({}, r, [&](Record& out) {
            attach_answering(c.answer);
            power_option_byte() = 0;
            FileSelect::PowerOptionOn();
            out.values[0] = power_option_byte();
            power_option_byte() = 1;
            FileSelect::PowerOptionOff();
            out.values[1] = power_option_byte();
        });
        EXPECT_CHILD_RAN(run, r);
        EXPECT_EQ(r.values[0], c.after_on) << run.err;
        EXPECT_EQ(r.values[1], c.answer == 0 ? c.after_off : 1u) << "a refused switch-off leaves the option on";
    }
}

}  // namespace
