// The card patch pass: files and shared-archive members that mods replace are
// what the game reads through the virtual cartridge, and hostile mod answers
// or damaged archives leave the cartridge's bytes in place with one line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cart_support.h"
#include "hal/cartridge/card_patch.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/orvelfs.h"
#include "tests/support/cartridge_fixture.h"

namespace {

// What the fake mod serves: by file id, the decoded bytes that replace the
// cartridge's, or a size to answer without touching the record.
std::vector<u32> g_claimed;
std::map<u32, Bytes> g_served;
// Looked up before g_served, so an id in here reports this size whatever else is set for it.
std::map<u32, std::size_t> g_answer_size;
std::map<u32, u32> g_map;

// Claims are passed on in the order given, duplicates included, so a test can claim one id twice.
void claims(CardPatchClaim* claim) {
    for (u32 id : g_claimed) claim(id);
}

// Stands in for a mod's content hook. An id with nothing set returns the size it was handed and
// leaves the record alone, which means the cartridge's bytes are kept. A served id replaces the
// record's buffer and returns the new length.
std::size_t content(u32 id, FileBytes& record, std::size_t size) {
    if (auto it = g_answer_size.find(id); it != g_answer_size.end()) return it->second;
    auto it = g_served.find(id);
    if (it == g_served.end()) return size;
    record.reset();
    // The new buffer is left to the record. The extra byte keeps the request above zero for an
    // empty replacement, since malloc(0) may return null.
    record.data = static_cast<u8*>(std::malloc(it->second.size() + 1));
    std::memcpy(record.data, it->second.data(), it->second.size());
    record.size = it->second.size();
    return record.size;
}

// Ids without an entry stand for themselves.
u32 map_id(u32 id) {
    auto it = g_map.find(id);
    return it == g_map.end() ? id : it->second;
}

Bytes rom(u32 offset, u32 length) {
    Bytes out(length);
    virtual_rom_read(offset, length, out.data());
    return out;
}

// Reads a little-endian word: the bytes 10 02 00 00 in hex give 0x210. The caller must pass at
// least four bytes from `at`. The upper bytes are widened before the shift, so a top byte of 0x80
// or more does not reach a sign bit.
u32 word(const Bytes& b, std::size_t at) {
    return b[at] | (u32(b[at + 1]) << 8) | (u32(b[at + 2]) << 16) | (u32(b[at + 3]) << 24);
}

// The served FAT pair of a file id.
std::pair<u32, u32> served_span(u32 id) {
    // A row is 8 bytes, the start and then the end just past the last byte, so id 5 has its row 40
    // bytes into the table.
    Bytes pair = rom(FixtureCart::kFat + id * 8, 8);
    return {word(pair, 0), word(pair, 4)};
}

// Goes through the served table as the game does, so it finds a file wherever the pass has placed
// it.
Bytes served_file(u32 id) {
    auto [start, end] = served_span(id);
    return rom(start, end - start);
}

Bytes unwrap(const Bytes& stored) {
    FileBytes out;
    EXPECT_TRUE(lz77_unwrap(stored.data(), stored.size(), out));
    return Bytes(out.data, out.data + out.size);
}

class CardPatch : public testing::Test {
protected:
    // The tables are globals and outlive a test, so they are cleared here before the hooks that
    // read them are installed.
    void SetUp() override {
        cart = standard_cart();
        g_claimed.clear();
        g_served.clear();
        g_answer_size.clear();
        g_map.clear();
        file_claims_hook = claims;
        file_content_hook = content;
        file_id_map_hook = map_id;
    }
    // The hooks are global too. Putting them back to null keeps the fake mod out of other tests in
    // the same program.
    void TearDown() override {
        file_claims_hook = nullptr;
        file_content_hook = nullptr;
        file_id_map_hook = nullptr;
    }
    // Writes the cartridge and runs the pass (the first read), returning what
    // it printed.
    std::string boot() {
        // The cartridge is written only now, so a test can change `cart` up to this call.
        // Capturing starts before the first read because that read runs the pass and prints its
        // lines.
        cart.write(root);
        use_root(root);
        testing::internal::CaptureStderr();
        rom(0, 4);
        return testing::internal::GetCapturedStderr();
    }
    // Nothing may have been placed in the patch area, and each file's table row must still be the
    // cartridge's own. The second check would catch a row that was changed without any bytes being
    // placed.
    void expect_untouched() {
        EXPECT_EQ(orvelfs_tables().patched_used, 0u);
        for (u32 id = 0; id < cart.files.size(); ++id) {
            EXPECT_EQ(served_span(id), std::make_pair(cart.spans[id].first, cart.spans[id].second)) << id;
        }
    }
    TempDir root;
    FixtureCart cart;
};

TEST_F(CardPatch, AModdedFileAndModdedMembersAreWhatTheCardServes) {
    u32 a = cart.id_of("data/a.bin"), b = cart.id_of("data/b.lz"), arc = cart.id_of("ARCHIVE/arc0.narc");
    Bytes new_a = pattern_bytes(333, 77), new_b = pattern_bytes(90, 78), new_m5 = pattern_bytes(64, 79);
    Bytes new_m1 = pattern_bytes(10, 80);
    // Ids from 0x8000 name members of the shared archive, so 0x8001 is member 1 and 0x8005 is
    // member 5. One file and one member are claimed twice, and the repeats must neither fail nor
    // print a line.
    g_claimed = {a, b, a, 0x8001, 0x8005, 0x8001};
    g_served = {{a, new_a}, {b, new_b}, {0x8001, new_m1}, {0x8005, new_m5}};
    std::string log = boot();
    EXPECT_EQ(log.find("[mods]"), std::string::npos) << log;

    // The first replacement starts exactly at the base of the patch area. The archive is only
    // checked to lie at or above it, since its place depends on what was placed before.
    EXPECT_EQ(served_span(a).first, VIRTUAL_ROM_PATCH_BASE);
    EXPECT_EQ(served_file(a), new_a);
    // The cartridge wrapped b.lz, so the replacement is served wrapped too.
    Bytes stored_b = served_file(b);
    ASSERT_GE(stored_b.size(), 8u);
    EXPECT_EQ(std::string(stored_b.begin(), stored_b.begin() + 4), "LZ77");
    EXPECT_EQ(unwrap(stored_b), new_b);
    // Untouched files keep their spans.
    u32 c = cart.id_of("data/sub/c.bin");
    EXPECT_EQ(served_span(c), std::make_pair(cart.spans[c].first, cart.spans[c].second));

    Bytes narc = served_file(arc);
    EXPECT_GE(served_span(arc).first, VIRTUAL_ROM_PATCH_BASE);
    NarcView view;
    const char* why = nullptr;
    ASSERT_TRUE(narc_parse(narc.data(), narc.size(), view, &why)) << why;
    // The word at offset 8 of the archive's header is its whole size, which the rebuild has to
    // bring up to date.
    EXPECT_EQ(word(narc, 8), narc.size());
    std::vector<Bytes> members = standard_members();
    ASSERT_EQ(view.count, members.size());
    for (u32 m = 0; m < view.count; ++m) {
        const u8* data;
        u32 size;
        ASSERT_TRUE(narc_member(view, m, &data, &size, &why)) << why;
        Bytes got(data, data + size);
        if (m == 1) {
            // The allocation row gives the true length of 10, so the comparison leaves out the two
            // filler bytes checked below, which bring the next member to a multiple of 4.
            EXPECT_EQ(got, new_m1);
            // The shrunk member is padded to a multiple of 4 with 0xFF.
            EXPECT_EQ(data[10], 0xFF);
            EXPECT_EQ(data[11], 0xFF);
        } else if (m == 5) {
            // Like b.lz, this member is stored wrapped, so its replacement is wrapped again and
            // has to be unwrapped before it is compared.
            EXPECT_EQ(unwrap(got), new_m5);
        } else {
            EXPECT_EQ(got, members[m]) << m;
        }
    }
}

TEST_F(CardPatch, AMemberThatShrinksMovesTheLaterMembersDown) {
    u32 arc = cart.id_of("ARCHIVE/arc0.narc");
    g_claimed = {0x8000};
    g_served = {{0x8000, pattern_bytes(10, 5)}};
    boot();
    Bytes narc = served_file(arc);
    NarcView before, after;
    const char* why = nullptr;
    const CartFile& old = cart.files[arc];
    ASSERT_TRUE(narc_parse(old.bytes.data(), old.bytes.size(), before, &why));
    ASSERT_TRUE(narc_parse(narc.data(), narc.size(), after, &why));
    // Member 0 starts at 0, so its end word is also its length, and the shrink is 40 - 12 = 28.
    // The file, the image section and the start of each later member must all drop by that same
    // amount; a member that began at 40 now begins at 12.
    u32 shrink = word(Bytes(before.fat, before.fat + 8), 4) - 12;  // member 0 was 40 bytes, now 12 with padding
    EXPECT_EQ(old.bytes.size() - narc.size(), shrink);
    EXPECT_EQ(before.image_size - after.image_size, shrink);
    for (u32 m = 1; m < after.count; ++m) {
        EXPECT_EQ(word(Bytes(after.fat, after.fat + after.count * 8), m * 8),
                  word(Bytes(before.fat, before.fat + before.count * 8), m * 8) - shrink)
            << m;
    }
}

// A block the header counts after the image section stays, byte for byte,
// after the rebuilt images: the rebuilt archive parses and its size word is
// its size.
TEST_F(CardPatch, ABlockAfterTheImagesIsKeptAfterTheRebuiltImages) {
    u32 arc = cart.id_of("ARCHIVE/arc0.narc");
    Bytes& narc = cart.files[arc].bytes;
    // A whole block: a four-letter tag, its size word of 16 that counts the tag and itself, and 8
    // bytes of content.
    const Bytes extra = {'T', 'X', 'E', 'T', 16, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    narc.insert(narc.end(), extra.begin(), extra.end());
    // Set after the insert, so that it takes in the new block.
    put32(narc, 8, u32(narc.size()));
    // Byte 14 is the low byte of the header's block count. Without this step the added bytes would
    // be a stray tail and not a block that the header knows of.
    narc[14] = u8(narc[14] + 1);
    const Bytes old = narc;
    g_claimed = {0x8000};
    g_served = {{0x8000, pattern_bytes(10, 5)}};
    std::string log = boot();
    EXPECT_EQ(log.find("cannot be rebuilt"), std::string::npos) << log;
    Bytes served = served_file(arc);
    NarcView view;
    const char* why = nullptr;
    ASSERT_TRUE(narc_parse(served.data(), served.size(), view, &why)) << why;
    EXPECT_EQ(word(served, 8), served.size());
    ASSERT_GE(served.size(), extra.size());
    EXPECT_EQ(Bytes(served.end() - 16, served.end()), extra);
    EXPECT_LT(served.size(), old.size()) << "member 0 shrank";
}

TEST_F(CardPatch, IdenticalBytesPlaceNothingAndNoClaimsHookDoesNothing) {
    // All three are claimed but nothing is served for them, so the hook returns each size
    // unchanged and the pass finds bytes equal to the cartridge's.
    g_claimed = {cart.id_of("data/a.bin"), cart.id_of("data/b.lz"), 0x8002};
    std::string log = boot();
    EXPECT_EQ(log.find("[mods]"), std::string::npos) << log;
    expect_untouched();
    // A replacement now waits in g_served, but with no claims hook the pass has no id to ask
    // about, so it must not show.
    file_claims_hook = nullptr;
    g_served = {{cart.id_of("data/a.bin"), pattern_bytes(5, 1)}};
    boot();
    expect_untouched();
}

TEST_F(CardPatch, AnIdMappedToAnotherFileIsServedAsThatFile) {
    u32 a = cart.id_of("data/a.bin"), c = cart.id_of("data/sub/c.bin");
    g_claimed = {a};
    // The mod serves no bytes of its own here. The mapping alone makes the table row of a.bin lead
    // to the contents of c.bin.
    g_map = {{a, c}};
    boot();
    EXPECT_EQ(served_file(a), cart.files[c].bytes);
}

// The name also selects, in the loop below, which damage is set up.
struct HostileCase {
    const char* name;
    const char* line;  // the refusal's text
};

TEST_F(CardPatch, HostileAnswersAreRefusedWithALineAndChangeNothing) {
    const HostileCase cases[] = {
        {"huge size", "[mods] a mod served 1073741824 bytes for file id 1 from a 700-byte record; the file keeps the cartridge's bytes\n"},
        {"path with ..", "[mods] a mod claimed file id 6 for the card, and it is not in the catalog; the ROM loaders read it unmodified\n"},
        {"id past the catalogue", "[mods] a mod claimed file id 5000 for the card, and it is not in the catalog; the ROM loaders read it unmodified\n"},
        {"member past the images", "[mods] ARCHIVE/arc0.narc cannot be rebuilt; its claimed members keep the cartridge's bytes\n"},
        {"members that overlap", "[mods] ARCHIVE/arc0.narc cannot be rebuilt; its claimed members keep the cartridge's bytes\n"},
        {"archive missing", "[mods] ARCHIVE/arc0.narc cannot be rebuilt; its claimed members keep the cartridge's bytes\n"},
    };
    for (const HostileCase& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        // SetUp runs once for the whole test, so each case repeats its clearing and gets its own
        // directory. A damaged or deleted file from one case cannot reach the next.
        TempDir fresh;
        cart = standard_cart();
        g_claimed.clear();
        g_served.clear();
        g_answer_size.clear();
        g_map.clear();
        u32 a = cart.id_of("data/a.bin"), arc = cart.id_of("ARCHIVE/arc0.narc");
        // The expected line for the huge size spells out file id 1, so the fixture has to keep
        // a.bin at that id.
        ASSERT_EQ(a, 1u);
        std::string name = hostile.name;
        if (name == "huge size") {
            g_claimed = {a};
            // Answers 2^30, the 1073741824 of the expected line, while the record still holds its
            // 700 bytes. Trusting the answer would read far past the record.
            g_answer_size = {{a, std::size_t(1) << 30}};
        } else if (name == "id past the catalogue") {
            g_claimed = {5000};
        } else if (name == "member past the images" || name == "members that overlap") {
            g_claimed = {0x8000};
            g_served = {{0x8000, pattern_bytes(12, 3)}};
        } else if (name == "archive missing") {
            // The member's bytes come from another file, so it is listed; its
            // archive is what is missing.
            g_claimed = {0x8000};
            g_map = {{0x8000, a}};
        }
        if (name == "member past the images") {
            // Member 3's allocation row ends far past the archive's images.
            Bytes& narc = cart.files[arc].bytes;
            // The allocation rows begin 28 bytes into the archive and take 8 bytes each, so member
            // 3's row is at 52 and its end word at 56.
            put32(narc, 28 + 3 * 8 + 4, 0x7FFFFFF0);
        }
        if (name == "members that overlap") {
            // Member 3's allocation row spans every member's images: each span
            // lies inside the archive, but member 3 shares all of its bytes.
            Bytes& narc = cart.files[arc].bytes;
            NarcView view;
            const char* why = nullptr;
            // The archive is parsed while it is still whole, because the size of its image section
            // is needed to write the overlapping row.
            ASSERT_TRUE(narc_parse(narc.data(), narc.size(), view, &why)) << why;
            u32 image_size = view.image_size;
            put32(narc, 28 + 3 * 8, 0);
            put32(narc, 28 + 3 * 8 + 4, image_size);
        }
        // Changes to `cart` must come before this call, and changes to the files on disk, such as
        // the two below, after it.
        cart.write(fresh);
        if (name == "path with ..") {
            // The added row's path climbs out of the files directory. The file it names does exist
            // and has the listed 12 bytes, so the refusal comes from the path and not from a
            // missing file.
            std::string list = fresh.read("build/assets/files.tsv");
            list += "6\t0x0006\t../outside.bin\tdata\t12\n";
            fresh.write("build/assets/files.tsv", list);
            fresh.write("extracted/qvd/outside.bin", "outside file");
            g_claimed = {6};
        }
        if (name == "archive missing") std::remove(fresh.file("extracted/qvd/files/ARCHIVE/arc0.narc").c_str());
        // Comes after the last change on disk and before the first read, which runs the pass on
        // this case's directory.
        use_root(fresh);
        testing::internal::CaptureStderr();
        rom(0, 4);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(hostile.line), std::string::npos) << log;
        expect_untouched();
    }
}

TEST_F(CardPatch, The257thClaimedMemberKeepsTheCartridgesBytes) {
    // Every claimed id is served as member 0, so each counts as changed.
    for (u32 id = 0x8000; id < 0x8000 + 257; ++id) {
        g_claimed.push_back(id);
        // The first id already stands for itself and needs no entry.
        if (id != 0x8000) g_map[id] = 0x8000;
    }
    g_served = {{0x8000, pattern_bytes(12, 3)}};
    std::string log = boot();
    EXPECT_NE(log.find("[mods] more than 256 archive members claimed; member 33024 keeps the cartridge's bytes\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("member 33023 keeps"), std::string::npos);
}

}  // namespace
