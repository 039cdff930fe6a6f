// The console service routines: the interrupt handler lookup and the mask
// changes on the registers, the owner's settings from the shared block, touch
// calibration and sampling, the request codes, the character conversions and
// the wireless parent's packet entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "diag/probes/narrow_return.h"
#include "hal/threads/irq.h"
#include "qvo/io/io.h"
#include "src/scenes/scene_archives.h"
#include "src/system/console_services.h"
#include "src/wireless/wfs_messages.h"
#include "src/wireless/wfs_server.h"
#include "tests/support/fresh_process.h"

// The narrow-return audit, as the packet entry sees it: the audit records
// what it is told.
namespace {
struct AuditNote {
    u32 value, result;
    int kind;
    std::string function;
    bool has_caller;
};
std::vector<AuditNote> g_audits;
}  // namespace
// The diagnostics' own narrow-return hook: a note of each report while the
// case has it installed.
namespace {
void note_audit(u32 value, u32 result, int kind, const char* function, const void* return_address) {
    g_audits.push_back({value, result, kind, function, return_address != nullptr});
}
void arm_audit(bool on) { narrowret_hook_install(on ? note_audit : nullptr); }
}  // namespace

namespace {

struct ConsoleServices : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(io_init());
        console_services_reset_for_tests();
        irq_table_seat();
    }
};

void handler_a() {}
void handler_b() {}
void row_function(void*) {}

TEST_F(ConsoleServices, GetHandlerAnswersForTheLowestBitAndReadsRowsForDmaAndTimers) {
    irq_table()[0] = &handler_a;
    irq_table()[18] = &handler_b;
    data_020a60c4()[1].function = &row_function;  // DMA 1: bit 9
    data_020a60f4()[2].function = nullptr;         // timer 2: bit 5
    const u32 a = Fn32<IrqHandler>(&handler_a).raw, b = Fn32<IrqHandler>(&handler_b).raw;
    const u32 row = Fn32<IrqCallback>(&row_function).raw;
    struct Case {
        u32 mask, want;
    } cases[] = {{0, 0}, {1u << 22, 0}, {0xFFC00000u, 0}, {1u << 0, a}, {(1u << 18) | (1u << 0), a},
                 {1u << 18, b}, {(1u << 9) | (1u << 18), row}, {1u << 5, 0}};
    for (const Case& c : cases) EXPECT_EQ(IRQ::GetHandler(c.mask), c.want) << std::hex << c.mask;
}

TEST_F(ConsoleServices, MaskChangesHoldImeAndAnswerTheOldEnable) {
    io_write(0x04000208, 1, 2);
    io_write(0x04000210, 0x00040001, 4);
    EXPECT_EQ(IRQ::EnableMask(0x00000100), 0x00040001u);
    EXPECT_EQ(io_read(0x04000210, 4), 0x00040101u);
    EXPECT_EQ(IRQ::DisableMask(0x00040000), 0x00040101u);
    EXPECT_EQ(io_read(0x04000210, 4), 0x00000101u);
    EXPECT_EQ(io_read(0x04000208, 2), 1u) << "IME put back";
}

// The game's language byte is the owner's: its low three bits, which pick the
// language archive (2 to 5 their own, any other the default's).
TEST_F(ConsoleServices, TheLanguageIsTheOwnersAndPicksItsArchive) {
    const struct {
        u8 settings;
        u8 language;
        int slot;
    } rows[] = {{0x00, 0, 8}, {0x01, 1, 8}, {0xFA, 2, 9}, {0x03, 3, 10}, {0x0C, 4, 11}, {0x0D, 5, 12}, {0x0E, 6, 8}};
    for (const auto& r : rows) {
        *reinterpret_cast<volatile u8*>(std::uintptr_t(0x027FFCE4)) = r.settings;
        EXPECT_EQ(GetLanguage(), r.language) << int(r.settings);
        EXPECT_EQ(language_archive_slot(GetLanguage()), r.slot) << int(r.settings);
    }
}

TEST_F(ConsoleServices, OwnerSettingsComeFromTheSharedBlock) {
    auto byte = [](u32 address) -> volatile u8& { return *reinterpret_cast<volatile u8*>(std::uintptr_t(address)); };
    auto half = [](u32 address) -> volatile u16& { return *reinterpret_cast<volatile u16*>(std::uintptr_t(address)); };
    byte(0x027FFCE4) = 0xFA;  // language 2 in the low three bits
    byte(0x027FFC82) = 0x3B;
    byte(0x027FFC83) = 12;
    byte(0x027FFC84) = 31;
    for (u32 i = 0; i < 10; ++i) half(0x027FFC86 + 2 * i) = u16(0x0041 + i);
    byte(0x027FFC9A) = 7;
    for (u32 i = 0; i < 26; ++i) half(0x027FFC9C + 2 * i) = u16(0x3040 + i);
    byte(0x027FFCD0) = 26;
    OwnerSettings s;
    std::memset(&s, 0xEE, sizeof s);
    ReadFirmwareUserSettings(&s);
    EXPECT_EQ(s.language, 2);
    EXPECT_EQ(s.colour, 0xB);
    EXPECT_EQ(s.birth_month, 12);
    EXPECT_EQ(s.birth_day, 31);
    for (u32 i = 0; i < 10; ++i) EXPECT_EQ(s.name[i], 0x0041 + i);
    EXPECT_EQ(s.name_length, 7);
    for (u32 i = 0; i < 26; ++i) EXPECT_EQ(s.message[i], 0x3040 + i);
    EXPECT_EQ(s.message_length, 26);
}

TEST_F(ConsoleServices, CalibrationScalesAndClampsEachAxis) {
    TouchState& t = touch_state();
    // Uncalibrated: copied as it is.
    TouchSample raw{300, 400, 1, 0}, out{};
    Touch::Calibrate(&out, &raw);
    EXPECT_EQ(std::memcmp(&out, &raw, sizeof out), 0);
    // x = ((4 * raw - offset) * scale) >> 22: one pixel per 16 raw units past 32.
    t.calibrated = 1;
    t.x_offset = 4 * 32;
    t.x_scale = 1 << 16;
    t.y_offset = 4 * 64;
    t.y_scale = 1 << 16;
    struct Case {
        u16 x, y, touching;
        u16 want_x, want_y;
    } cases[] = {{32 + 16 * 10, 64 + 16 * 20, 1, 10, 20},
                 {0, 0, 1, 0, 0},                 // left of and above the calibrated area
                 {32 + 16 * 300, 64 + 16 * 300, 1, 255, 191},
                 {32 + 16 * 255, 64 + 16 * 191, 1, 255, 191},
                 {500, 500, 0, 0, 0}};            // not touching
    for (const Case& c : cases) {
        TouchSample in{c.x, c.y, c.touching, 3};
        Touch::Calibrate(&out, &in);
        EXPECT_EQ(out.x, c.want_x) << c.x;
        EXPECT_EQ(out.y, c.want_y) << c.y;
        EXPECT_EQ(out.touching, c.touching);
        EXPECT_EQ(out.valid, 3);
    }
}

TEST_F(ConsoleServices, ReadSampleWaitsForTheAnswerAndReportsAFailedRequest) {
    TouchState& t = touch_state();
    TouchSample out{};
    t.busy = 1;
    Touch::SampleArrived(TouchSample{40, 50, 1, 0});
    EXPECT_EQ(Touch::ReadSample(&out), 0u);
    EXPECT_EQ(out.x, 40);
    EXPECT_EQ(out.y, 50);
    t.status = 1;  // the request failed
    EXPECT_EQ(Touch::ReadSample(&out), 1u);
    t.status = 0;
    // Never answered: the wait gives up with one line, and the read fails.
    t.busy = 1;
    StderrCapture capture;
    EXPECT_EQ(Touch::ReadSample(&out), 1u);
    EXPECT_EQ(Touch::WaitBusyClear(1), 1u);
    const std::string err = capture.text();
    EXPECT_EQ(err, "[touch] the second processor did not answer the touch sample; given up\n");
    EXPECT_EQ(Touch::WaitBusyClear(2), 1u) << "other bits are not waited for";
}

TEST_F(ConsoleServices, RequestCodesByTargetAndState) {
    const u32 want[3][2] = {{7, 6}, {5, 4}, {9, 8}};
    for (u32 target = 0; target < 3; ++target)
        for (u32 state = 0; state < 2; ++state) EXPECT_EQ(Pxi::RequestCode(target, state), want[target][state]);
    EXPECT_EQ(Pxi::RequestCode(3, 0), Pxi::kRequestRefused);
    EXPECT_EQ(Pxi::RequestCode(0, 2), Pxi::kRequestRefused);
    u32 result = 0x1234;
    EXPECT_EQ(Pxi::Request(3, 0, nullptr, &result), Pxi::kRequestRefused);
    EXPECT_EQ(Pxi::RequestSync(3, 1), Pxi::kRequestRefused);
    EXPECT_EQ(result, 0x1234u) << "nothing was sent";
}

TEST_F(ConsoleServices, SingleByteConversions) {
    u16 wide = 0xAAAA;
    const u8 zero = 0, e9 = 0xE9;
    EXPECT_EQ(SingleByte_MbToWc(&wide, nullptr, 1), 0);
    EXPECT_EQ(SingleByte_MbToWc(&wide, &e9, 0), -1);
    EXPECT_EQ(wide, 0xAAAA) << "a count of 0 writes nothing";
    EXPECT_EQ(SingleByte_MbToWc(&wide, &zero, 1), 0);
    EXPECT_EQ(wide, 0);
    EXPECT_EQ(SingleByte_MbToWc(&wide, &e9, 4), 1);
    EXPECT_EQ(wide, 0x00E9);
    EXPECT_EQ(SingleByte_MbToWc(nullptr, &e9, 1), 1);
    u8 byte = 0;
    EXPECT_EQ(SingleByte_WcToMb(&byte, 0x1234), 1);
    EXPECT_EQ(byte, 0x34);
    EXPECT_EQ(SingleByte_WcToMb(nullptr, 0x1234), 0);
}

// The entry hands the wireless file system's own parent builder the buffer:
// with the layer down the builder writes the idle packet; with it up as the
// parent and an information request posted, the request's packet.
TEST_F(ConsoleServices, ParentPacketEntryNarrowsTheBuildersLengthAndReportsIt) {
    struct Case {
        const char* name;
        bool null_buffer;
        s32 size;
        bool up, request;
        bool armed;
        u16 want;
        std::vector<u8> head;  // the packet's first bytes; empty: the buffer left untouched
        bool audited;
    } cases[] = {
        {"no room", false, 0, false, false, true, 0, {}, false},
        {"a negative room", false, -8, false, false, true, 0, {}, false},
        {"no buffer", true, 512, false, false, true, 0, {}, false},
        {"the idle packet, the audit not armed", false, 512, false, false, false, 4, {kWfsEmpty, 0xFE, 0xFF, 0}, false},
        {"the idle packet, audited", false, 512, false, false, true, 4, {kWfsEmpty, 0xFE, 0xFF, 0}, true},
        {"the idle packet of an up layer", false, 512, true, false, true, 4, {kWfsEmpty, 0xFE, 0xFF, 0}, true},
        {"an information request to aid 0", false, 512, true, true, true, 8, {kWfsInfo, 1, 0}, true},
        {"under a header's room the builder answers nothing", false, 3, false, false, true, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WfsContext* context = wfs_context();
        wfs_layer_down(context);
        if (c.up) wfs_layer_up(context, 512, 14, kWfsHandlerParent);
        if (c.request) {
            WfsRequest q{};
            q.type = kWfsInfo;
            q.bitmap = 1;
            ASSERT_EQ(wfs_post_request(context, q), 1);
        }
        g_audits.clear();
        arm_audit(c.armed);
        u8 buffer[16] = {};
        const u16 got = func_02065138(c.null_buffer ? nullptr : buffer, c.size);
        EXPECT_EQ(got, c.want);
        if (c.head.empty()) {
            EXPECT_EQ(std::vector<u8>(buffer, buffer + 16), std::vector<u8>(16, 0)) << "the buffer is left untouched";
        } else {
            EXPECT_EQ(std::vector<u8>(buffer, buffer + c.head.size()), c.head);
        }
        ASSERT_EQ(g_audits.size(), c.audited ? 1u : 0u);
        if (c.audited) {
            EXPECT_EQ(g_audits[0].value, c.want);
            EXPECT_EQ(g_audits[0].result, c.want);
            EXPECT_EQ(g_audits[0].kind, 3);
            EXPECT_EQ(g_audits[0].function, "func_02065138");
            EXPECT_TRUE(g_audits[0].has_caller);
        }
    }
    arm_audit(false);
    wfs_layer_down(wfs_context());
}

}  // namespace
