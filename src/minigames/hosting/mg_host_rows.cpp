// The thirty minigame scene classes' rows, in scene id order, and the
// registry's entries made from them. A game issue that builds a class gives
// its row the class's own seats (own()), its factory and its summary.
#include <array>

#include "src/minigames/hosting/mg_host_block.h"

namespace {

template <u32 Words = 36> constexpr MgTableRef ref(u32 key, const char* name, bool of_words = false) {
    return {key, Words, name, of_words};
}
#define VX_MG_KEY(k) DataKeyFor<void>("mg.tables." k).index

constexpr MgTableRef kSingle3D[] = {ref(VX_MG_KEY("single3d_base"), "dScMgSingle3DBase_c")};
constexpr MgTableRef kD3D[] = {ref(VX_MG_KEY("d3d_base"), "dScMgD3DBase_c")};
constexpr MgTableRef kD3DOf36[] = {ref(VX_MG_KEY("d3d_base"), "dScMgD3DBase_c", true)};

// A class on the single-screen or dual-screen 3D base, or directly on the
// framework, with the form-2 fill.
#define VX_MG_ROW_T(Row, Id, Cls, Word, Table)          \
    struct Row : MgHostRowBase {                        \
        static constexpr u16 id = Id;                   \
        static constexpr const char* class_name = #Cls; \
        static constexpr const char* fill_word = Word;  \
        static constexpr MgTableRef table = Table;
#define VX_MG_ROW(Row, Id, Cls, Key, Word) VX_MG_ROW_T(Row, Id, Cls, Word, ref(VX_MG_KEY(Key), #Cls))
#define VX_MG_END };

VX_MG_ROW(CupRow, 361, dScMgCup_c, "cup", "CUP")
    static constexpr std::span<const MgTableRef> bases{kSingle3D};
VX_MG_END
VX_MG_ROW(MemoryRow, 362, dScMgMemory_c, "memory", "MEMORY1")
    static constexpr std::span<const MgTableRef> bases{kSingle3D};
VX_MG_END
VX_MG_ROW(Memory2Row, 363, dScMgMemory2_c, "memory2", "MEMORY2")
    static constexpr std::span<const MgTableRef> bases{kSingle3D};
VX_MG_END
constexpr MgTableRef kSlot1Objects[] = {ref<2>(VX_MG_KEY("slot1_bet_icon"), "betIcon_c", true)};
VX_MG_ROW_T(Slot1Row, 364, dScMgSlot1_c, "SLOT1", ref(VX_MG_KEY("slot1"), "dScMgSlot1_c", true))
    static constexpr std::span<const MgTableRef> objects{kSlot1Objects};
VX_MG_END
VX_MG_ROW(Slot3Row, 365, dScMgSlot3_c, "slot3", "SLOT3")
    static constexpr std::span<const MgTableRef> bases{kSingle3D};
VX_MG_END
VX_MG_ROW(GarroRow, 366, dScMgGarro_c, "garro", "MINIGAME")
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgGarro_c leaves %u of 36 raw QV words. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::Class;
    static constexpr bool shared_hits = true, first_block = true;
VX_MG_END
VX_MG_ROW(SoundRow, 367, dScMgSound_c, "sound", "BOOMBOX")
    static constexpr std::span<const MgTableRef> bases{kSingle3D};
VX_MG_END
VX_MG_ROW(PachinkoRow, 368, dScMgPachinko_c, "pachinko", "MINIGAME")
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgPachinko_c leaves %u. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::FrameworkAndClass;
    static constexpr bool first_block = true, switches = false;
VX_MG_END
VX_MG_ROW(Pachinko2Row, 369, dScMgPachinko2_c, "pachinko2", "MINIGAME")
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgPachinko2_c leaves %u. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::FrameworkAndClass;
    static constexpr bool first_block = true, keeps_live = true;
VX_MG_END
VX_MG_ROW(BomroomRow, 370, dScMgBomroom_c, "bomroom", "MINIGAME")
    static constexpr bool keeps_live = true;
VX_MG_END
VX_MG_ROW_T(AmidaRow, 371, dScMgAmida_c, "AMIDA", ref<37>(VX_MG_KEY("amida"), "dScMgAmida_c", true))
VX_MG_END
VX_MG_ROW(JumpRow, 372, dScMgJump_c, "jump", "MINIGAME")
    static constexpr std::span<const MgTableRef> bases{kD3D};
VX_MG_END
VX_MG_ROW(Jump2Row, 373, dScMgJump2_c, "jump2", "JUMP2")
    static constexpr std::span<const MgTableRef> bases{kD3D};
VX_MG_END
VX_MG_ROW(CurlingRow, 374, dScMgCurling_c, "curling", "MINIGAME")
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgCurling_c leaves %u. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::FrameworkAndClass;
    static constexpr bool shared_hits = true, first_block = true, keeps_live = true;
VX_MG_END
VX_MG_ROW(Curling2Row, 375, dScMgCurling2_c, "curling2", "CURLING2")
    static constexpr bool keeps_live = true;
VX_MG_END
#define VX_MG_OBJECT(k) ref<3>(VX_MG_KEY("smartball_object_" #k), "cMgSmartball_object_c", true)
constexpr MgTableRef kSmartballObjects[] = {VX_MG_OBJECT(0), VX_MG_OBJECT(1), VX_MG_OBJECT(2),  VX_MG_OBJECT(3),
                                            VX_MG_OBJECT(4), VX_MG_OBJECT(5), VX_MG_OBJECT(6),  VX_MG_OBJECT(7),
                                            VX_MG_OBJECT(8), VX_MG_OBJECT(9), VX_MG_OBJECT(10), VX_MG_OBJECT(11)};
#undef VX_MG_OBJECT
VX_MG_ROW(SmartballRow, 376, dScMgSmartball_c, "smartball", "MINIGAME")
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgSmartball_c leaves %u of 36 raw QV words. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::Class;
    static constexpr bool shared_hits = true, first_block = true;
    static constexpr std::span<const MgTableRef> objects{kSmartballObjects};
VX_MG_END
VX_MG_ROW(SnowballRow, 377, dScMgSnowball_c, "snowball", "SNOWBALL")
    static constexpr std::span<const MgTableRef> bases{kSingle3D};
VX_MG_END
VX_MG_ROW(CoinRow, 378, dScMgCoin_c, "coin", "MINIGAME")
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgCoin_c leaves %u of 36 raw QV words. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::Class;
    static constexpr bool shared_hits = true, first_block = true, keeps_live = true;
VX_MG_END
constexpr MgTableRef kCardObjects[] = {ref<3>(VX_MG_KEY("card_obj"), "dMgCardObj_c", true),
                                       ref<3>(VX_MG_KEY("dilar_card_obj"), "dMgDilarCardObj_c", true)};
VX_MG_ROW(CardRow, 379, dScMgCard_c, "card", "CARD")
    static constexpr std::span<const MgTableRef> bases{kSingle3D};
    static constexpr std::span<const MgTableRef> objects{kCardObjects};
VX_MG_END
VX_MG_ROW(PanelRow, 380, dScMgPanel_c, "panel", "MINIGAME")
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgPanel_c leaves %u of 36 raw QV words. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::Class;
    static constexpr bool shared_hits = true, first_block = true, keeps_live = true;
VX_MG_END
constexpr MgTableRef kMCarloObjects[] = {ref<2>(VX_MG_KEY("mcarlo_card_obj"), "dMgMCarloCardObj_c", true)};
VX_MG_ROW(MCarloRow, 381, dScMgMCarlo_c, "mcarlo", "MCARLO")
    static constexpr std::span<const MgTableRef> bases{kSingle3D};
    static constexpr std::span<const MgTableRef> objects{kMCarloObjects};
VX_MG_END
constexpr MgTableRef kMCarlo2Objects[] = {ref<2>(VX_MG_KEY("mcarlo2_card_obj"), "dMgMCarlo2CardObj_c", true)};
VX_MG_ROW(MCarlo2Row, 382, dScMgMCarlo2_c, "mcarlo2", "MCARLO2")
    static constexpr std::span<const MgTableRef> bases{kSingle3D};
    static constexpr std::span<const MgTableRef> objects{kMCarlo2Objects};
VX_MG_END
VX_MG_ROW(RouletteRow, 383, dScMgRoulette_c, "roulette", "ROULETTE")
    static constexpr std::span<const MgTableRef> bases{kSingle3D};
VX_MG_END
constexpr MgTableRef kPelloObjects[] = {ref<5>(VX_MG_KEY("trampoline_pello"), "dMgTrmpln3DPello_c", true)};
VX_MG_ROW_T(TrampolineRow, 384, dScMgTrampoline_c, "TRAMPOLINE",
            ref(VX_MG_KEY("trampoline"), "dScMgTrampoline_c", true))
    static constexpr std::span<const MgTableRef> bases{kD3DOf36};
    static constexpr std::span<const MgTableRef> objects{kPelloObjects};
VX_MG_END
VX_MG_ROW(Trampoline2Row, 385, dScMgTrampoline2_c, "trampoline2", "TRAMPOLINE2")
    static constexpr std::span<const MgTableRef> bases{kD3D};
VX_MG_END
VX_MG_ROW(TsubominRow, 386, dScMgTsubomin_c, "tsubomin", "MINIGAME")
VX_MG_END
VX_MG_ROW(PallowRow, 387, dScMgPallow_c, "pallow", "MINIGAME")
VX_MG_END
VX_MG_ROW(BscRow, 388, dScMgBSC_c, "bsc", "LUCKYSTARS")
    static constexpr std::span<const MgTableRef> bases{kSingle3D};
VX_MG_END
VX_MG_ROW(Esp3DRow, 389, dScMg3DEsp_c, "esp3d", "ESP3D")
    static constexpr std::span<const MgTableRef> bases{kSingle3D};
VX_MG_END
VX_MG_ROW(FlowerRow, 390, dScMgFlower_c, "flower", "FLOWER")
    static constexpr std::span<const MgTableRef> bases{kSingle3D};
VX_MG_END
#undef VX_MG_ROW
#undef VX_MG_ROW_T
#undef VX_MG_END

struct MgEntry {
    u16 id;
    const char* class_name;
    MgCreate create;
    void (*fill)();
    MgBlockState (*state)();
};

template <class Row> MgBlockState state_of() {
    using B = mg_block::Block<Row>;
    return {&B::hits(), &B::noops(), Row::keeps_live ? &B::live : nullptr};
}
template <class Row> constexpr MgEntry entry_of() {
    using B = mg_block::Block<Row>;
    return {Row::id, Row::class_name, &B::create, &B::fill, &state_of<Row>};
}
template <class... Rows> constexpr std::array<MgEntry, sizeof...(Rows)> entries() { return {entry_of<Rows>()...}; }

constexpr auto kEntries =
    entries<CupRow, MemoryRow, Memory2Row, Slot1Row, Slot3Row, GarroRow, SoundRow, PachinkoRow, Pachinko2Row,
            BomroomRow, AmidaRow, JumpRow, Jump2Row, CurlingRow, Curling2Row, SmartballRow, SnowballRow, CoinRow,
            CardRow, PanelRow, MCarloRow, MCarlo2Row, RouletteRow, TrampolineRow, Trampoline2Row, TsubominRow,
            PallowRow, BscRow, Esp3DRow, FlowerRow>();

constexpr bool ids_in_order() {
    for (u32 i = 0; i < kEntries.size(); ++i)
        if (kEntries[i].id != 361 + i) return false;
    return kEntries.size() == 30;
}
static_assert(ids_in_order(), "one row per minigame id, 361 to 390 in order");

const MgEntry* entry_for(u16 id) { return id >= 361 && id <= 390 ? &kEntries[id - 361] : nullptr; }

}  // namespace

MgCreate mg_scene_create(u16 id) {
    const MgEntry* e = entry_for(id);
    return e ? e->create : nullptr;
}

bool mg_scene_fill(u16 id) {
    const MgEntry* e = entry_for(id);
    if (!e) return false;
    e->fill();
    return true;
}

MgBlockState mg_block_state(u16 id) {
    const MgEntry* e = entry_for(id);
    return e ? e->state() : MgBlockState{};
}

const char* mg_class_name(u16 id) {
    const MgEntry* e = entry_for(id);
    return e ? e->class_name : "?";
}
