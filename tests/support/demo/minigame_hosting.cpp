// The minigame scenes: the profile record of each of the thirty (ids 361 to
// 390, the records the scene registry names g_profile_MG_*), the framework's
// 36-slot table with the cartridge's words of its slots, the two 3D bases'
// tables, each class's table and its object classes' tables, and the nineteen
// counted state tables with the cartridge's word of each of their 80 states.
// A class table inherits the framework's words (and its base's) and holds the
// cartridge's word of each slot of its own, which stays raw while the class's
// game is not built.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/demo_set.h"

namespace {

// The framework table's words, slot by slot: the scene-fill bodies in slots
// 0, 3, 4, 8, 11, 13, 14 and 15, the framework seat list's words elsewhere.
constexpr u32 kFramework[36] = {
    0x0202E638, 0x020B0930, 0x020B08F0, 0x0202E638, 0x0202E3C8, 0x020B0840, 0x020B0618, 0x020B0620, 0x02043494,
    0x020B04EC, 0x020B04F4, 0x0204357C, 0x020B04E8, 0x0202E5D0, 0x0202E5F0, 0x0202E62C, 0x020B2A84, 0x020B2A18,
    0x020B299C, 0x020B2994, 0x020B2990, 0x020B298C, 0x020AE198, 0x020AE1A0, 0x020AE140, 0x020AE128, 0x020B04E0,
    0x020AF27C, 0x020AF04C, 0x020AF094, 0x020AEED8, 0x020B2880, 0x020B27F4, 0x020B265C, 0x020AE3B4, 0x020AD660};

using Slots = std::vector<std::pair<int, u32>>;

// The single-screen 3D base's own slots; the dual-screen base's, made up.
const Slots kSingle3DOwn = {{2, 0x0210A6E4},  {5, 0x0210A608},  {7, 0x0210A698},  {10, 0x0210A664},
                            {16, 0x0210A4B0}, {17, 0x0210A4E8}, {26, 0x0210A600}, {33, 0x0210A708}};
// These are the same eight slots as kSingle3DOwn, so the two 3D bases replace the same framework
// entries and differ from each other only there. The words step by 4 from 0x020CB004, which keeps
// each one distinct.
const Slots kD3DOwn = {{2, 0x020CB004},  {5, 0x020CB008},  {7, 0x020CB00C},  {10, 0x020CB010},
                       {16, 0x020CB014}, {17, 0x020CB018}, {26, 0x020CB01C}, {33, 0x020CB020}};

// One row per scene. The key names the slot table and the profile names the record, and the two
// need not resemble each other: "sound" goes with MG_BOOMBOX and "tsubomin" with MG_SQUIRMET.
// Changing one does not rename the other.
struct Class {
    const char* key;
    u16 id;
    const char* profile;
    int base;  // 0 the framework, 1 the single-screen 3D base, 2 the dual-screen base
    // Only the slots that differ from the chosen base are listed; a slot left out keeps the base's
    // word.
    Slots own;
    // How many words are written out. Rows that leave it off get 36; "amida" gives 37 to include
    // the extra last slot. It must not exceed 37, the size of the scratch table in class_tables.
    int words = 36;
};

// A made-up class's own words: slots 0, 6, 9, 16, 17 and 18 at its own place.
Slots made_up(u32 at) { return {{0, at}, {6, at + 4}, {9, at + 8}, {16, at + 12}, {17, at + 16}, {18, at + 20}}; }

// Copies exactly n words from w on. No length is checked, so the caller must keep n within the
// array, also when w points into its middle.
DemoBytes words(const u32* w, int n) {
    DemoBytes b;
    for (int i = 0; i < n; ++i) b.u32v(w[i]);
    return b;
}

// Writes each word straight to its slot without a bounds check, so a slot number must lie inside
// the table passed in. Slots not named are untouched, and if a slot were listed twice the later
// pair would win.
void over(u32* table, const Slots& slots) {
    for (auto [slot, word] : slots) table[slot] = word;
}

// Eight bytes: a zero word, the scene id as a halfword and a zero halfword. The cup scene's id 361
// is stored as 0x0169.
std::vector<u8> profile_record(u16 id) { return DemoBytes().u32v(0).u16v(id).u16v(0); }

// Builds the tables in layers: framework words first, then a 3D base's words, then the class's
// own. Slot 16 of "snowball" starts as 0x020B2A84, becomes 0x0210A4B0 in the single-screen base
// and ends as 0x0212568C, while its slot 1 stays the framework's 0x020B0930.
void class_tables(DemoSet& set) {
    const Class classes[] = {
        {"cup", 361, "MG_CUP", 1, made_up(0x020E0000)},
        {"memory", 362, "MG_MEMORY1", 1, made_up(0x020F3000)},
        {"memory2", 363, "MG_MEMORY2", 1, made_up(0x020F5000)},
        {"slot1", 364, "MG_SLOT1", 0, made_up(0x0210A800)},
        {"slot3", 365, "MG_SLOT3", 1, made_up(0x0210B000)},
        {"garro", 366, "MG_GARRO", 0,
         {{0, 0x020F3460}, {5, 0x020EFC68}, {6, 0x020F3414}, {9, 0x020F33C0}, {16, 0x020EFC0C}, {17, 0x020EFC30},
          {18, 0x020F3294}}},
        {"sound", 367, "MG_BOOMBOX", 1, made_up(0x02119900)},
        {"pachinko", 368, "MG_PACHINKO", 0,
         {{0, 0x020FEFC0}, {6, 0x020FEE24}, {9, 0x020FEDC4}, {16, 0x020FA75C}, {17, 0x020FA780}, {18, 0x020FED58}}},
        {"pachinko2", 369, "MG_PACHINKO2", 0,
         {{0, 0x02103ED0}, {6, 0x02103D78}, {9, 0x02103D28}, {16, 0x020FF420}, {17, 0x020FF444}, {18, 0x02103CBC}}},
        {"bomroom", 370, "MG_BOMROOM", 0,
         {{0, 0x020D9244}, {6, 0x020D91B0}, {9, 0x020D9160}, {16, 0x020D5A54}, {17, 0x020D5A78}, {18, 0x020D9104}}},
        {"amida", 371, "MG_AMIDA", 0, made_up(0x020D2000), 37},
        {"jump", 372, "MG_JUMP", 2,
         {{0, 0x020EE690}, {3, 0x020EDFFC}, {6, 0x020EE27C}, {9, 0x020EE034}, {16, 0x020EDEC0}, {17, 0x020EDF54},
          {18, 0x020EE994}, {19, 0x020EE8DC}}},
        {"jump2", 373, "MG_JUMP2", 2,
         {{0, 0x020EF834}, {3, 0x020EF110}, {6, 0x020EF3E0}, {9, 0x020EF148}, {16, 0x020EEBE8}, {17, 0x020EEC9C},
          {18, 0x020EFAA8}, {19, 0x020EFA84}}},
        {"curling", 374, "MG_CURLING", 0,
         {{0, 0x020E3578}, {6, 0x020E3528}, {9, 0x020E34EC}, {16, 0x020E0638}, {17, 0x020E065C}, {18, 0x020E3470}}},
        {"curling2", 375, "MG_CURLING2", 0,
         {{0, 0x020E6894}, {6, 0x020E683C}, {9, 0x020E67F0}, {16, 0x020E3854}, {17, 0x020E3878}, {18, 0x020E6774}}},
        {"smartball", 376, "MG_SMARTBALL", 0,
         {{0, 0x02118B70}, {5, 0x0211944C}, {6, 0x02118488}, {9, 0x021173C8}, {16, 0x0210D740}, {17, 0x0210D7E0},
          {18, 0x02118A8C}, {25, 0x021147AC}, {31, 0x02118AE4}}},
        {"snowball", 377, "MG_SNOWBALL", 1,
         {{0, 0x02129268}, {3, 0x021291F8}, {6, 0x021283A4}, {9, 0x02127D10}, {16, 0x0212568C}, {17, 0x0212573C},
          {18, 0x0212921C}, {23, 0x021291D4}, {24, 0x02128FB8}, {25, 0x021291B0}}},
        {"coin", 378, "MG_COIN", 0,
         {{0, 0x020DE704}, {6, 0x020DE69C}, {9, 0x020DE63C}, {16, 0x020DBE40}, {17, 0x020DBE64}, {18, 0x020DE5B0}}},
        {"card", 379, "MG_CARD", 1,
         {{0, 0x020DBAF0}, {3, 0x020DA994}, {6, 0x020DABEC}, {9, 0x020DA9C4}, {16, 0x020D95A4}, {17, 0x020D9638},
          {18, 0x020DB9DC}, {19, 0x020DB720}, {21, 0x020DB6EC}}},
        {"panel", 380, "MG_PANEL", 0,
         {{0, 0x021073B0}, {6, 0x02107358}, {9, 0x0210730C}, {16, 0x0210428C}, {17, 0x021042B0}, {18, 0x021071FC}}},
        {"mcarlo", 381, "MG_MCARLO", 1, made_up(0x020F8000)},
        {"mcarlo2", 382, "MG_MCARLO2", 1, made_up(0x020F9000)},
        {"roulette", 383, "MG_ROULETTE", 1,
         {{0, 0x0210A194}, {3, 0x0210980C}, {6, 0x02109AAC}, {9, 0x02109834}, {16, 0x0210788C}, {17, 0x02107920},
          {18, 0x021095CC}, {19, 0x021096C8}}},
        {"trampoline", 384, "MG_TRAMPOLINE", 2,
         {{0, 0x02122198}, {3, 0x021212E0}, {6, 0x021214F8}, {9, 0x021212FC}, {16, 0x021207DC}, {17, 0x02120880},
          {18, 0x02121FA4}, {19, 0x02121F70}, {23, 0x0212101C}, {24, 0x021211E0}, {25, 0x021211BC}, {34, 0x02120DA8}}},
        {"trampoline2", 385, "MG_TRAMPOLINE2", 2,
         {{0, 0x021243EC}, {3, 0x0212318C}, {6, 0x02123340}, {9, 0x021231AC}, {16, 0x021225AC}, {17, 0x021226B0},
          {18, 0x021242CC}, {19, 0x02124298}, {23, 0x02122F24}, {24, 0x021230E8}, {25, 0x021230C4}, {34, 0x02122CB0}}},
        {"tsubomin", 386, "MG_SQUIRMET", 0, made_up(0x02125000)},
        {"pallow", 387, "MG_SPEKKSEEK", 0, made_up(0x02126000)},
        {"bsc", 388, "MG_LUCKYSTARS", 1, made_up(0x02127000)},
        {"esp3d", 389, "MG_ESP3D", 1,
         {{0, 0x020E9E70}, {3, 0x020E9CEC}, {6, 0x020E9E00}, {9, 0x020E9D1C}, {16, 0x020E7660}, {17, 0x020E76E4},
          {18, 0x020E9C20}, {20, 0x020E9C10}}},
        {"flower", 390, "MG_FLOWER", 1, made_up(0x020EA000)},
    };
    // Both bases start as full framework copies, since kFramework must stay unchanged for the
    // classes that build on it directly. They have to be complete before the class loop copies
    // from them.
    u32 single3d[36], d3d[36];
    std::copy(kFramework, kFramework + 36, single3d);
    std::copy(kFramework, kFramework + 36, d3d);
    over(single3d, kSingle3DOwn);
    over(d3d, kD3DOwn);
    set.table("mg.tables.framework", words(kFramework, 36));
    set.table("mg.tables.single3d_base", words(single3d, 36));
    set.table("mg.tables.d3d_base", words(d3d, 36));
    for (const Class& c : classes) {
        // One word longer than the bases, to make room for slot 36.
        u32 t[37];
        // Values other than 1 and 2 select the plain framework table.
        const u32* base = c.base == 1 ? single3d : c.base == 2 ? d3d : kFramework;
        std::copy(base, base + 36, t);
        // The base copy fills slots 0 to 35 only, so this one is set for every class; with the
        // usual count of 36 it is never written out.
        t[36] = 0x020D2090;  // the ladder lottery's own slot 36
        // Goes last so that the class's words win over the base's. Slots 16 and 17 are set by both
        // 3D bases and again by the classes built on them.
        over(t, c.own);
        set.table(std::string("mg.tables.") + c.key, words(t, c.words));
        set.common(std::string("g_profile_") + c.profile, profile_record(c.id));
    }
}

void object_tables(DemoSet& set) {
    // Twelve runs of three words laid end to end, not a 36-slot class table despite the equal
    // length. Inserting or dropping a word would shift every later object's run.
    const u32 smartball[36] = {0x02113F1C, 0x02113E54, 0x02114458, 0x02110A20, 0x02110928, 0x02110BB4, 0x02111144,
                               0x0211102C, 0x021111F0, 0x0211134C, 0x02111268, 0x02111560, 0x02114724, 0x02114720,
                               0x02114738, 0x0210E014, 0x0210DDF0, 0x0210E098, 0x0210E3E8, 0x0210E364, 0x0210E460,
                               0x021116F0, 0x02111654, 0x02111750, 0x0210F564, 0x0210E4F4, 0x0210F914, 0x021100A8,
                               0x0210FF1C, 0x02110154, 0x0211192C, 0x021117BC, 0x02111B20, 0x021106B4, 0x021104C0,
                               0x02110850};
    // Object k takes words 3k to 3k + 2: object 5 gets words 15 to 17, from 0x0210E014 to
    // 0x0210E098.
    for (int k = 0; k < 12; ++k) set.table("mg.tables.smartball_object_" + std::to_string(k), words(smartball + 3 * k, 3));
    const u32 bet[2] = {0x0210C410, 0x0210C374};
    // Two objects' words in one array: the first three for card_obj, the last three for
    // dilar_card_obj.
    const u32 card[6] = {0x020D9BDC, 0x020D9C5C, 0x020D9BD0, 0x020D970C, 0x020D978C, 0x020D9998};
    const u32 pello[5] = {0x020CAFAC, 0x020CAFA4, 0x020CAF44, 0x020CAF4C, 0x020CD720};
    // Placed 0x100 past the starts given to made_up for these two classes, whose words reach only
    // 0x14 past them, so no address is used twice.
    const u32 mcarlo[2] = {0x020F8100, 0x020F8104}, mcarlo2[2] = {0x020F9100, 0x020F9104};
    set.table("mg.tables.slot1_bet_icon", words(bet, 2));
    set.table("mg.tables.card_obj", words(card, 3));
    set.table("mg.tables.dilar_card_obj", words(card + 3, 3));
    set.table("mg.tables.trampoline_pello", words(pello, 5));
    set.table("mg.tables.mcarlo_card_obj", words(mcarlo, 2));
    set.table("mg.tables.mcarlo2_card_obj", words(mcarlo2, 2));
}

// The nineteen counted state tables as the games' static constructors leave
// them (every pair the cartridge's word with adjustment 0), and the words.
void counted_state_tables(DemoSet& set) {
    struct Table {
        const char* name;
        // The list only refers to its words. They live as long as the tables array below, so a
        // Table must not be kept beyond this function.
        std::initializer_list<u32> states;
    };
    // Names ascend as hexadecimal addresses, and the sizes agree with them: 021417c8 has four
    // pairs of 8 bytes, 0x20 in all, which ends where 021417e8 begins. The order also fixes each
    // state's position in mg.seat4.words.
    const Table tables[] = {
        {"02141708", {0x020D7A84, 0x020D795C, 0x020D7958, 0x020D777C, 0x020D7778}},
        {"021417c8", {0x020DC294, 0x020DC1C4, 0x020DC154, 0x020DBF7C}},
        {"021417e8", {0x020DC6D0, 0x020DC5C4, 0x020DC4C8, 0x020DC4B0, 0x020DC414}},
        {"021418c0", {0x020E1264, 0x020E1214, 0x020E0D84}},
        {"021419a0", {0x020E3DB4, 0x020E3CE0, 0x020E3C4C}},
        {"021419b8", {0x020E4630, 0x020E4520, 0x020E440C, 0x020E4348}},
        {"021419f8", {0x020E41D0, 0x020E4094, 0x020E3F54, 0x020E3E4C}},
        {"02141a18", {0x020E64E4, 0x020E6354, 0x020E628C, 0x020E61C4, 0x020E61C0}},
        {"02141f1c", {0x020E8928, 0x020E8830}},
        {"02141fac", {0x020E97B0, 0x020E96F4, 0x020E968C, 0x020E9670}},
        {"021421ec", {0x020F002C, 0x020EFFB8, 0x020EFF20}},
        {"0214221c", {0x020F0A6C, 0x020F088C, 0x020F06FC}},
        {"021422bc", {0x020F4888, 0x020F47D8, 0x020F46EC, 0x020F456C}},
        {"02142304", {0x020F4C38, 0x020F4BBC, 0x020F4B30, 0x020F4AD4, 0x020F4A40, 0x020F49AC}},
        {"021423c0", {0x020F6538, 0x020F6488, 0x020F639C, 0x020F6230}},
        {"02142440",
         {0x020F6BF0, 0x020F6B78, 0x020F6B00, 0x020F6A78, 0x020F6A00, 0x020F6904, 0x020F6830, 0x020F67A0, 0x020F670C,
          0x020F6678}},
        {"02143020", {0x02129894, 0x021297C0, 0x0212972C}},
        {"02143050", {0x0212A110, 0x0212A000, 0x02129EEC, 0x02129E28}},
        {"02143070", {0x02129CB0, 0x02129B74, 0x02129A34, 0x0212992C}},
    };
    // Gathers the bare words of all the tables in order, without adjustments. The first table has
    // five states, so the second one's first word is at index 5; the last of the 80 is at index
    // 79.
    DemoBytes all;
    for (const Table& t : tables) {
        // Started afresh for each table, whereas the combined list keeps growing.
        DemoBytes pairs;
        for (u32 w : t.states) {
            // The word comes first and its zero adjustment second, making 8 bytes a state. No
            // count or end marker is added to the pairs, so a five-state table is 40 bytes.
            pairs.u32v(w).u32v(0);
            all.u32v(w);
        }
        set.table(std::string("mg.seat4.table_") + t.name, pairs);
    }
    set.table("mg.seat4.words", all);
}

}  // namespace

// The three steps pass nothing to one another; they share only the set. Class and object tables
// both use the mg.tables. prefix, so a new class key must differ from the object and base names as
// well as from the other classes.
void demo_tables_minigame_hosting(DemoSet& set) {
    class_tables(set);
    object_tables(set);
    counted_state_tables(set);
}
