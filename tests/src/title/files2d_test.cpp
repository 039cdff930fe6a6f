// The 2D file reader and the message file over synthetic files: the chunk
// walk, the records of the first chunk and the layer node, and the refusal of
// damaged files with one line naming them: counts, chunk and section sizes,
// palette and character data past their chunk, message numbers outside the
// index and strings that do not end inside the string section.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/title/files2d.h"
#include "tests/src/title/title_fixture.h"
#include "tests/support/title_files.h"

using namespace title;

namespace {

using namespace title_files;
using title_fixture::TitleTest;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct Files2DTest : TitleTest {
    // The bytes in a heap block of exactly their size (below 4 GiB).
    TitleFile held(const std::vector<u8>& bytes, const char* name = "title.2d") {
        u8* block = make<u8>(static_cast<u32>(bytes.size()) + 1);
        std::memcpy(block, bytes.data(), bytes.size());
        return {block, static_cast<u32>(bytes.size()), name};
    }
    void TearDown() override {
        Messages::Close();
        TitleTest::TearDown();
    }
};

std::u16string text(const u16* s) {
    std::u16string out;
    while (s && *s) out.push_back(static_cast<char16_t>(*s++));
    return out;
}

TEST_F(Files2DTest, ChunksAreWalkedBySize) {
    const auto bytes = file2d({palette_chunk(1, 4), {1, 2, 3}, chars_chunk(1, 1, false)});
    const TitleFile f = held(bytes);
    File2DChunks c;
    ASSERT_TRUE(File2D::Chunks(f, &c));
    ASSERT_EQ(c.count, 3u);
    EXPECT_EQ(c.chunk[0], f.data + 16);
    EXPECT_EQ(c.data[1], f.data + 16 + 8 + 16 + 8);
    EXPECT_EQ(c.data_bytes[1], 3u);
    EXPECT_EQ(c.file, f.data);
}

TEST_F(Files2DTest, FirstChunkGivesPaletteCharactersAndLayer) {
    PaletteRecord p{};
    const TitleFile pf = held(file2d({palette_chunk(2, 16)}));
    ASSERT_TRUE(File2D::Palette(&pf, &p));
    EXPECT_EQ(p.colours, 32);
    EXPECT_EQ(p.data.get()[31], 32);
    CharsRecord c{};
    const TitleFile cf = held(file2d({chars_chunk(4, 2, true)}));
    ASSERT_TRUE(File2D::Chars(&cf, &c));
    EXPECT_EQ(c.width, 4);
    EXPECT_EQ(c.height, 2);
    EXPECT_EQ(c.eight_bit, 1u);
    EXPECT_EQ(c.data.get(), cf.data + 16 + 8 + 12);
    const TitleFile mf = held(file2d({map_chunk(3, 2)}));
    BgLayer* layer = File2D::Layer(&mf, 2, 1);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->width, 3);
    EXPECT_EQ(layer->height, 2);
    EXPECT_EQ(layer->map.get()[5], 0x1005);
    EXPECT_EQ(layer->background, 2);
    BgLayer* none = File2D::Layer(nullptr, 1, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->map.raw, 0u);
    EXPECT_EQ(none->width, 32);
    EXPECT_EQ(none->height, 24);
    EXPECT_FALSE(File2D::Palette(nullptr, &p));
}

TEST_F(Files2DTest, DamagedFilesAreRefusedWithOneLineNamingThem) {
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        int reader;  // 0 palette, 1 chars, 2 layer
    };
    std::vector<Case> cases;
    cases.push_back({"short header", std::vector<u8>(15, 0), 0});
    {
        auto b = file2d({palette_chunk(1, 4)});
        put32(b, 20, 9999);  // the chunk claims more than the file
        cases.push_back({"chunk past the end", b, 0});
    }
    {
        auto b = file2d({palette_chunk(1, 4)});
        put16(b, 14, 2);  // a second chunk with no header left
        cases.push_back({"missing chunk header", b, 0});
    }
    {
        auto b = file2d({palette_chunk(1, 4)});
        put16(b, 16 + 8 + 2, 5);  // 5 colours a row: 10 bytes past the chunk
        cases.push_back({"palette past its chunk", b, 0});
    }
    {
        auto b = file2d({chars_chunk(2, 2, false)});
        b[16 + 8 + 8] = 1;  // 8-bit: twice the bytes
        cases.push_back({"characters past their chunk", b, 1});
    }
    {
        auto b = file2d({map_chunk(2, 2)});
        put16(b, 16 + 8, 3);
        cases.push_back({"map past its chunk", b, 2});
    }
    {
        auto b = file2d({{1, 2, 3, 4}});
        cases.push_back({"palette header past its chunk", b, 0});
    }
    {
        auto b = file2d({});
        cases.push_back({"no chunk", b, 1});
    }
    {
        auto b = file2d({palette_chunk(1, 4)});
        put32(b, 20, 4);  // a size under 8 ends the walk before the first chunk
        cases.push_back({"walk ended at once", b, 0});
    }
    for (const Case& c : cases) {
        const TitleFile f = held(c.bytes, "broken.2d");
        CaptureStderr();
        bool read = false;
        PaletteRecord p{};
        CharsRecord ch{};
        if (c.reader == 0) read = File2D::Palette(&f, &p);
        if (c.reader == 1) read = File2D::Chars(&f, &ch);
        if (c.reader == 2) read = File2D::Layer(&f, 0, 0) != nullptr;
        const std::string err = GetCapturedStderr();
        EXPECT_FALSE(read) << c.name;
        EXPECT_EQ(err.rfind("[title] 2D file broken.2d: ", 0), 0u) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        EXPECT_NE(err.find("refused"), std::string::npos) << c.name;
    }
}

TEST_F(Files2DTest, ChunkCountAboveSixteenReadsSixteen) {
    std::vector<std::vector<u8>> chunks(20, std::vector<u8>{9, 9, 9, 9});
    auto b = file2d(chunks);
    const TitleFile f = held(b);
    File2DChunks c;
    ASSERT_TRUE(File2D::Chunks(f, &c));
    EXPECT_EQ(c.count, 16u);
}

TEST_F(Files2DTest, MessagesAreFoundThroughTheIndex) {
    const TitleFile f = held(messages({"START", "", "OPTIONS"}), "title.msg");
    ASSERT_TRUE(Messages::Open(f));
    EXPECT_EQ(text(Messages::Get(0)), u"START");
    EXPECT_EQ(text(Messages::Get(1)), u"");
    EXPECT_EQ(text(Messages::Get(2)), u"OPTIONS");
    // Entries of 8 bytes: the entry size field (64) scales the number.
    const TitleFile wide = held(messages({"A", "BC"}, 8), "wide.msg");
    ASSERT_TRUE(Messages::Open(wide));
    EXPECT_EQ(text(Messages::Get(1)), u"BC");
}

TEST_F(Files2DTest, MessageNumbersAndStringsStayInsideTheirSections) {
    auto bytes = messages({"HELLO", "BYE"});
    const TitleFile f = held(bytes, "title.msg");
    ASSERT_TRUE(Messages::Open(f));
    CaptureStderr();
    EXPECT_EQ(Messages::Get(2), nullptr);
    EXPECT_EQ(Messages::Get(1000000), nullptr);  // the same cause: one line
    std::string err = GetCapturedStderr();
    EXPECT_EQ(err, "[title] message file title.msg: message 2 lies outside the index; refused\n");

    // A string whose terminator is cut off by the section's end.
    auto cut = bytes;
    cut.resize(cut.size() - 2);
    const size_t dat = 32 + 16 + 8;
    put32(cut, dat + 4, static_cast<u32>(cut.size() - dat));
    const TitleFile cf = held(cut, "cut.msg");
    ASSERT_TRUE(Messages::Open(cf));
    EXPECT_NE(Messages::Get(0), nullptr);
    CaptureStderr();
    EXPECT_EQ(Messages::Get(1), nullptr);
    err = GetCapturedStderr();
    EXPECT_EQ(err, "[title] message file cut.msg: message 1 does not end inside the string section; refused\n");

    // An entry pointing past the string section.
    auto far = bytes;
    put32(far, 32 + 16, 0x10000);
    const TitleFile ff = held(far, "far.msg");
    ASSERT_TRUE(Messages::Open(ff));
    CaptureStderr();
    EXPECT_EQ(Messages::Get(0), nullptr);
    EXPECT_NE(GetCapturedStderr().find("starts outside the string section"), std::string::npos);
}

TEST_F(Files2DTest, DamagedMessageFilesAreRefusedAtOpen) {
    const auto good = messages({"X"});
    struct Case {
        const char* name;
        std::vector<u8> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"short", std::vector<u8>(good.begin(), good.begin() + 20)});
    {
        auto b = good;
        put32(b, 32 + 4, 0x7FFFFFFF);
        cases.push_back({"index past the end", b});
    }
    {
        auto b = good;
        put32(b, 32, 0x12345678);  // no index section
        cases.push_back({"no index", b});
    }
    {
        auto b = good;
        put32(b, 12, 1);  // the string section is never reached
        cases.push_back({"one section", b});
    }
    {
        auto b = good;
        put32(b, 32 + 4, 12);  // an index shorter than its header
        cases.push_back({"short index", b});
    }
    for (const Case& c : cases) {
        const TitleFile f = held(c.bytes, "bad.msg");
        CaptureStderr();
        EXPECT_FALSE(Messages::Open(f)) << c.name;
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(err.rfind("[title] message file bad.msg: ", 0), 0u) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name;
        EXPECT_EQ(Messages::Get(0), nullptr) << c.name;
    }
}

// A thousand damaged files of each kind, each placed right before a page that
// faults when read: the readers and every record they give stay inside the file.
TEST_F(Files2DTest, DamagedFilesNeverReadPastTheirEnd) {
    constexpr u32 kRoom = 0x10000;
    static u8* region = static_cast<u8*>(low_map(kRoom + 0x1000));
    ASSERT_NE(region, nullptr);
    ASSERT_EQ(mprotect(region + kRoom, 0x1000, PROT_NONE), 0);
    const std::vector<std::vector<u8>> seeds = {
        file2d({palette_chunk(2, 16)}), file2d({chars_chunk(2, 3, true), {1, 2, 3}}), file2d({map_chunk(6, 4)}),
        messages({"START", "", "OPTIONS"}), messages({"A", "BC"}, 8)};
    u32 state = 12345;
    auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 8; };
    u32 opened = 0, read = 0;
    CaptureStderr();
    for (int round = 0; round < 2000; ++round) {
        std::vector<u8> b = seeds[static_cast<size_t>(round) % seeds.size()];
        const u32 edits = 1 + next() % 6;
        for (u32 e = 0; e < edits; ++e) {
            const u32 kind = next() % 4;
            const size_t at = next() % b.size();
            if (kind == 0) b[at] = static_cast<u8>(next());
            if (kind == 1) b[at] = 0xFF;
            if (kind == 2 && b.size() > 1) b.resize(1 + next() % b.size());  // cut short
            if (kind == 3 && at + 4 <= b.size()) put32(b, at, next() % 64);
        }
        u8* at = region + kRoom - b.size();
        std::memcpy(at, b.data(), b.size());
        const TitleFile f{at, static_cast<u32>(b.size()), "damaged"};
        PaletteRecord p{};
        if (File2D::Palette(&f, &p)) {
            ++read;
            u32 sum = 0;
            for (u32 i = 0; i < p.colours; ++i) sum += p.data.get()[i];
            (void)sum;
        }
        CharsRecord c{};
        if (File2D::Chars(&f, &c)) {
            const u8* d = c.data.get();
            EXPECT_LE(d + c.Bytes(), at + b.size());
        }
        if (BgLayer* layer = File2D::Layer(&f, 0, 0)) {
            u32 sum = 0;
            for (u32 i = 0; i < static_cast<u32>(layer->width) * layer->height; ++i) sum += layer->map.get()[i];
            (void)sum;
        }
        if (Messages::Open(f)) {
            ++opened;
            for (u32 n = 0; n < 16; ++n)
                for (const u16* s = Messages::Get(n); s && *s; ++s) {
                }
        }
        Messages::Close();
    }
    GetCapturedStderr();
    ASSERT_EQ(mprotect(region + kRoom, 0x1000, PROT_READ | PROT_WRITE), 0);
    // The damage left some files whole enough to read: the readers were exercised.
    EXPECT_GT(read, 0u);
    EXPECT_GT(opened, 0u);
}

}  // namespace
