// The demo cartridge's title tables, mounted as the game data: every key the
// demo binds meets its readers' least size, the engine makes all 24 touch
// items at their layout positions, the sprite set builds its nine page
// sprites, every file slot the tables name lies in the cache, and the message
// ids of the window and the options page find their messages.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "src/title/page_sprites.h"
#include "src/title/resources.h"
#include "src/title/text.h"
#include "src/title/touch_items.h"
#include "tests/src/title/screen_fixture.h"
#include "tests/support/demo_set.h"

namespace {

using namespace screen_fixture;

// The demo's title objects copied into the engine's heap (the records keep
// 32-bit pointers to them) and mounted over the fixture's tables, with the
// common module's rows their words point at: each pointer word is pointed at
// the copy of its row, as the program's relink of the module does.
struct DemoTitle : ScreenTest {
    std::vector<std::string> keys;
    std::vector<GameDataObject> objects;
    std::vector<DataBindingRow> rows;
    std::map<std::string, u8*> homes;  // every copied object by its name
    GameDataSet set{};

    // Copies the object and, first, every object its pointer words name.
    u8* copy(const DemoSet& demo, const std::string& name) {
        if (auto at = homes.find(name); at != homes.end()) return at->second;
        for (const DemoObject& o : demo.objects()) {
            if (o.name != name) continue;
            u8* home = make<u8>(static_cast<u32>(o.bytes.size()));
            std::memcpy(home, o.bytes.data(), o.bytes.size());
            homes[name] = home;
            objects.push_back({o.name.c_str(), home, static_cast<u32>(o.bytes.size())});
            for (const DemoRef& r : o.refs) {
                if (r.kind != DemoRef::Kind::Pointer) continue;
                u8* target = copy(demo, r.target);
                const u32 word = target ? p32_narrow(target + r.addend) : 0;
                std::memcpy(home + r.at, &word, 4);
            }
            return home;
        }
        return nullptr;
    }

    void SetUp() override {
        ScreenTest::SetUp();
        const DemoSet& demo = demo_set();
        for (const DemoBinding& b : demo.bindings())
            if (b.key.rfind("title.", 0) == 0) keys.push_back(b.key);
        for (const std::string& key : keys)
            for (const DemoBinding& b : demo.bindings()) {
                if (b.key != key) continue;
                for (const DemoObject& o : demo.objects()) {
                    if (o.name != b.symbol) continue;
                    u8* home = copy(demo, o.name);
                    rows.push_back({key.c_str(), o.name.c_str(), home + b.offset,
                                    static_cast<u32>(o.bytes.size() - b.offset)});
                }
            }
        set = {objects.data(), static_cast<u32>(objects.size()), rows.data(), static_cast<u32>(rows.size())};
        game_data_mount(&set);
    }
    void TearDown() override {
        game_data_unmount(&set);
        ScreenTest::TearDown();
    }
    // The key's bound bytes; null when it is not bound or under its least size.
    static const u8* bound(const std::string& key) {
        for (u32 k = 0; k < kDataKeyCount; ++k)
            if (key == kDataKeys[k].key) return data_bound(k).home;
        return nullptr;
    }
};

TEST_F(DemoTitle, EveryKeyMeetsItsLeastSize) {
    ASSERT_EQ(rows.size(), keys.size()) << "every demo key names one of its objects";
    ASSERT_GE(keys.size(), 40u);
    for (const DataBindingRow& r : rows) EXPECT_EQ(bound(r.key), r.home) << r.key;
}

TEST_F(DemoTitle, TheEngineMakesEveryItemAtItsLayoutPosition) {
    make_engine(0, 0);
    const auto* layouts = data_binding<const title::ItemLayoutRow>("title.items.layouts");
    ASSERT_NE(layouts, nullptr);
    for (u32 k = 0; k < title::TouchItem::kCount; ++k) {
        ASSERT_NE(item(k), nullptr) << k;
        EXPECT_EQ(item(k)->motion->x, layouts[k].x * 4096) << k;
        EXPECT_EQ(item(k)->motion->y, layouts[k].y * 4096) << k;
        EXPECT_LE(layouts[k].type, 7u) << k;
    }
}

TEST_F(DemoTitle, TheSpriteSetBuildsItsNinePageSpritesAndItsWidgets) {
    make_engine(0, 0);
    make_sprite_set();
    for (u32 n = 0; n < title::PageSprite::kCount; ++n) EXPECT_NE(e->page_sprites[n].get(), nullptr) << n;
    EXPECT_EQ(e->page_sprites[1]->node->anim_count, 10u) << "sprite 1 has its ten faces";
    for (u32 k = 1; k < 8; ++k) EXPECT_NE(e->widgets[k].get(), nullptr) << k;
}

TEST_F(DemoTitle, EverySlotTheTablesNameLiesInTheCache) {
    for (const DataTable<const u16> t :
         {data_table<const u16>("title.faces.model_slots"), data_table<const u16>("title.faces.joint_slots"),
          data_table<const u16>("title.faces.pattern_slots"), data_table<const u16>("title.figure.anim_slots"),
          data_table<const u16>("title.sprite_set.char_slots"), data_table<const u16>("title.sprite_set.palette_slots"),
          data_table<const u16>("title.sprite_set.anim_slots")}) {
        ASSERT_NE(t.rows, nullptr);
        for (u32 i = 0; i < t.count; ++i) EXPECT_LT(t[i], title::TitleFiles::kSlots) << i;
    }
    const auto* nodes = data_binding<const title::LayerNodeRow>("title.sprite_set.layer_nodes");
    ASSERT_NE(nodes, nullptr);
    for (u32 k = 0; k < 8; ++k) EXPECT_LT(nodes[k].screen_slot, title::TitleFiles::kSlots) << k;
}

TEST_F(DemoTitle, TheWindowsAndOptionsMessagesFindTheirMessages) {
    const auto* ids = data_binding<const u16>("title.window.ids");
    const auto* sounds = data_binding<const u16>("title.text.sound_messages");
    ASSERT_NE(ids, nullptr);
    ASSERT_NE(sounds, nullptr);
    for (u32 n = 0; n < 13; ++n) EXPECT_GE(title::MessageIdToIndex(ids[n]), 0) << n;
    for (u32 c = 0; c < 4; ++c) EXPECT_GE(title::MessageIdToIndex(sounds[c]), 0) << c;
    EXPECT_EQ(title::MessageIdToIndex(8000), 400);
    EXPECT_EQ(title::MessageIdToIndex(17), 17);
}

}  // namespace
