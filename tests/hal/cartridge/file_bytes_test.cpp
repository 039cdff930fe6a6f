// The host readers' file store: a cartridge file by id answers what the card
// serves for it (an "LZ77"-wrapped file unpacked, an archive member by its id),
// the same bytes at the same place on every ask, and null for an id the
// cartridge does not have.
#include <gtest/gtest.h>

#include "cart_support.h"
#include "render/twod/twod_services.h"
#include "tests/support/cartridge_fixture.h"

namespace {

class FileBytesStore : public testing::Test {
protected:
    void SetUp() override {
        cart = standard_cart();
        cart.write(root);
        use_root(root);
    }
    Bytes read(u32 id) {
        u32 size = 0xDEAD;
        const u8* bytes = cartridge_file_bytes(id, &size);
        if (!bytes) {
            EXPECT_EQ(size, 0u) << "no file, no size";
            return {};
        }
        return Bytes(bytes, bytes + size);
    }
    TempDir root;
    FixtureCart cart;
};

TEST_F(FileBytesStore, EachFileAnswersWhatTheCardServes) {
    Bytes text(1500);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = std::uint8_t("the quick brown fox "[i % 20]);
    const std::vector<Bytes> members = standard_members();
    struct Case {
        const char* what;
        u32 id;
        Bytes want;
    };
    const Case cases[] = {
        {"a raw file", cart.id_of("data/a.bin"), cart.by_path("data/a.bin")->bytes},
        {"an LZ77-wrapped file, unpacked", cart.id_of("data/b.lz"), text},
        {"the first archive's second member", 0x8001, members[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.id), c.want);
    }
}

TEST_F(FileBytesStore, TheBytesStayWhereTheStoreKeepsThem) {
    const u32 id = cart.id_of("data/sub/c.bin");
    u32 first_size = 0, second_size = 0;
    const u8* first = cartridge_file_bytes(id, &first_size);
    const u8* second = cartridge_file_bytes(id, &second_size);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first_size, 1100u);
    EXPECT_EQ(second_size, first_size);
}

TEST_F(FileBytesStore, AnIdTheCartridgeLacksAnswersNull) {
    for (u32 id : {u32(cart.files.size()) + 40, u32(0x7FFF), u32(0x80C5)}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(read(id).empty());
    }
}

}  // namespace
