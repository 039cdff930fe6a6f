/*
 * Builds the level the HUD and minimap tests run on by writing straight into the game's own tables
 * and records, and reads the drawn sprites back. A test calls hud_world_reset first, because it
 * empties the tables that the player, star and camera helpers then fill. Those helpers reuse
 * static blocks, so placing the same slot again overwrites the earlier record. Minimap data goes
 * through two steps: build_minimap_record lays out the bytes, and use_minimap_record places and
 * binds them. The save record is outside the reset; set_save_stars and set_save_bit change it.
 */
#include "tests/src/hud/hud_world.h"

#include <cstring>

#include "hosting/p32.h"
#include "platform/fixed_memory.h"
#include "qvo/backup/backup_services.h"
#include "src/camera/camera.h"
#include "src/framework/actor.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/player/player.h"
#include "src/player/player_table.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/stage/stage_words.h"
#include "src/twod/twod_game.h"
#include "render/twod/twod_services.h"
#include "test_wraps.h"

namespace {

constexpr int kPlayerSlots = 16;
int g_star_asks = 0;

// Low blocks for the world's records, zeroed as each is placed.
Player* player_block(int slot) {
    // Mapped on the first call and kept for the whole program, so a slot has the same address in
    // every test.
    static u8* block = static_cast<u8*>(low_map(kPlayerSlots * sizeof(Player)));
    return reinterpret_cast<Player*>(block + static_cast<std::size_t>(slot) * sizeof(Player));
}
dActor_c* star_block(int i) {
    static u8* block = static_cast<u8*>(low_map(kStarSlotCount * sizeof(dActor_c)));
    return reinterpret_cast<dActor_c*>(block + static_cast<std::size_t>(i) * sizeof(dActor_c));
}
Camera* camera_block() {
    static Camera* block = static_cast<Camera*>(low_map(sizeof(Camera)));
    return block;
}

void put_word(std::vector<u8>& v, u32 at, u32 value) { std::memcpy(v.data() + at, &value, 4); }

}  // namespace

// Each ask of the tracked-object table is noted on its way to its reader.
extern "C" {
bool REAL_map_star_object(int i, MapObject* out);
bool WRAP_map_star_object(int i, MapObject* out) {
    // Keeps the highest index plus one, not a number of calls: asks for 0, 3 and 1 give 4.
    if (i + 1 > g_star_asks) g_star_asks = i + 1;
    return REAL_map_star_object(i, out);
}
}

void hud_world_player(int slot, fx32 x, fx32 y, fx32 z, s8 area) {
    if (slot < 0 || slot >= kPlayerSlots) return;
    Player* p = player_block(slot);
    std::memset(static_cast<void*>(p), 0, sizeof(Player));
    p->profileId = kPlayerProfileId;
    p->position = {x, y, z};
    p->area = area;
    game_player_actor_set(slot, p);
}

void hud_world_star(int i, fx32 x, fx32 y, fx32 z, u8 kind, s8 area) {
    if (i < 0 || i >= kStarSlotCount) return;
    dActor_c* a = star_block(i);
    std::memset(static_cast<void*>(a), 0, sizeof(dActor_c));
    a->position = {x, y, z};
    a->area = area;
    game_star_slots()[i] = StarSlot{a, kind, {}};
}

void hud_world_camera(u32 flags, u16 y_angle) {
    Camera* c = camera_block();
    std::memset(static_cast<void*>(c), 0, sizeof(Camera));
    c->mFlags = flags;
    c->mYaw = y_angle;
    level_object_state().camera = c;
}

int hud_world_star_asks() { return g_star_asks; }

// The minimap record lies at the very end of main memory, so that a read past
// its end leaves the mapped memory and faults.
constexpr u32 kMainMemoryEnd = 0x02400000;

void use_minimap_record(const std::vector<u8>& record) {
    static TestGameData data;
    static u32 records[52];
    // Drops the previous binding first, so an empty record returns with no minimap record bound.
    data.clear();
    if (record.empty()) return;
    // Rounding down to a word boundary can leave up to three bytes between the record and the end
    // of memory: 46 bytes start at 0x023FFFD0 and end 2 bytes short.
    const u32 address = (kMainMemoryEnd - static_cast<u32>(record.size())) & ~3u;
    u8* at = p32_widen<u8>(address);
    std::memcpy(at, record.data(), record.size());
    for (u32& r : records) r = address;
    data.object("test minimap record", at, record.size()).bind("level.minimap_records", records);
}

u8* hud_world_touch(int player) { return const_cast<u8*>(hud_touch_record(player)); }

void hud_world_reset() {
    g_star_asks = 0;
    for (int slot = 0; slot < kPlayerSlots; ++slot) game_player_actor_set(slot, nullptr);
    for (int i = 0; i < kStarSlotCount; ++i) game_star_slots()[i] = StarSlot{};
    level_object_state().camera = nullptr;
    stage_words_reset_for_tests();
    pending_level().lives = 0;
    game_display_layer_mask_set(0, 0);
    game_display_layer_mask_set(1, 0);
    for (int p = 0; p < 4; ++p) {
        std::memset(hud_input_record(p), 0, 4);  // held and pressed keys
        std::memset(hud_world_touch(p), 0, 4);
    }
    use_minimap_record({});
    game_level_words().current_reason = 0;  // the entry mode
    // The static initialiser runs on the first reset only; the sprite bindings are then kept for
    // the rest of the program.
    static TestGameData* sprites = [] {
        auto* data = new TestGameData;
        bind_hud_sprites(*data);
        return data;
    }();
    (void)sprites;
}

std::vector<SpriteAt> sprites_with_tile(int list, u16 tile) {
    std::vector<SpriteAt> out;
    const OamList& l = oam_list(list);
    // The tile is the low ten bits of the third attribute. The nine-bit x is shifted up and back
    // to extend its sign, so 0x1F0 reads as -16, while y stays an unsigned byte from 0 to 255.
    for (u32 i = 0; i < l.count && i < 128; ++i)
        if ((l.entries[i][2] & 0x3FF) == tile)
            out.push_back({static_cast<s32>(l.entries[i][1] << 23) >> 23, static_cast<s32>(l.entries[i][0] & 0xFF)});
    return out;
}

std::vector<u8> build_minimap_record(const std::vector<MapArea>& areas, const std::vector<u16>& layer_files,
                                     const std::vector<u16>& zooms, s32 size_constant) {
    std::vector<u8> r(44, 0);
    const u32 n = static_cast<u32>(areas.size());
    put_word(r, 8, n);
    put_word(r, 16, static_cast<u32>(size_constant));
    put_word(r, 20, static_cast<u32>(layer_files.size()));
    put_word(r, 28, static_cast<u32>(zooms.size()));
    // Returns the offset at which the bytes start, which is what the header stores. With one area,
    // one layer and one zoom, the rows start at 44, the layer files at 56, the zooms at 58 and the
    // switch-list offsets at 60.
    auto append = [&](const void* p, size_t bytes) {
        const u32 at = static_cast<u32>(r.size());
        r.insert(r.end(), static_cast<const u8*>(p), static_cast<const u8*>(p) + bytes);
        return at;
    };
    std::vector<u8> rows(12 * n, 0);
    for (u32 a = 0; a < n; ++a) std::memcpy(rows.data() + 12 * a + 8, &areas[a].defaultLayer, 4);
    put_word(r, 12, append(rows.data(), rows.size()));
    put_word(r, 24, append(layer_files.data(), 2 * layer_files.size()));
    put_word(r, 32, append(zooms.data(), 2 * zooms.size()));
    // Reserved as zeros and filled in below once each list's place is known; an area without
    // switches keeps offset 0.
    std::vector<u32> lists(n, 0);
    const u32 lists_at = append(lists.data(), 4 * n);
    put_word(r, 36, lists_at);
    for (u32 a = 0; a < n; ++a) {
        if (areas[a].switches.empty()) continue;
        const u32 count = static_cast<u32>(areas[a].switches.size());
        const u32 at = append(&count, 4);
        for (const MapSwitch& s : areas[a].switches) {
            append(&s.threshold, 4);
            append(&s.layer, 4);
        }
        put_word(r, lists_at + 4 * a, at);
    }
    return r;
}

void set_save_stars(u32 n) {
    u8* record = reinterpret_cast<u8*>(data_0209caa0());
    std::memset(record + 20, 0, 30);
    // One bit per star, eight to a byte: 10 stars give 0xFF, then 0x03. The 30 bytes hold 240, and
    // anything above that is dropped.
    for (u32 c = 0; c < 30 && n; ++c) {
        const u32 k = n < 8 ? n : 8;
        record[20 + c] = static_cast<u8>((1u << k) - 1);
        n -= k;
    }
}

void set_save_bit(bool on) {
    u8* record = reinterpret_cast<u8*>(data_0209caa0());
    record[8] = static_cast<u8>(on ? record[8] | 0x80 : record[8] & ~0x80);
}
