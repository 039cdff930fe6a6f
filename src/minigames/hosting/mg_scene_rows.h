// The thirty minigame scene classes' rows, in scene id order; the scene
// registry lists them with the other scene rows (cmake/HostedUnits.cmake) and
// their create functions, fills and seats are the minigame block's
// (mg_host_block.h). Every game is not built yet: its row is an
// MgUnbuiltGameRow (mg_hosting.h), one line of what tells it apart, and only
// the framework's words are seated and its own words stay cartridge
// words, which the fill counts, names in its FILL INCOMPLETE line and traps
// (mg_raw_traps.h). Building a game gives its row the class's own seats
// (own()), its factory and its summary and clears the mark.
#pragma once

#include "hosting/romdata/game_data.h"
#include "src/minigames/hosting/mg_host_block.h"
#include "src/minigames/hosting/mg_hosting.h"

// The fill defaults to Named, so the line's leading word is the scene name past the nine
// characters of "SCENE_MG_": here "CUP".
struct dScMgCup_c_scene_row : MgUnbuiltGameRow<361, "SCENE_MG_CUP", "dScMgCup_c", "mg.tables.cup", MgBase::Single3D> {
};
// The leading word comes from the scene name and not from the class, so this row's line begins
// with "MEMORY1".
struct dScMgMemory_c_scene_row : MgUnbuiltGameRow<362, "SCENE_MG_MEMORY1", "dScMgMemory_c", "mg.tables.memory", MgBase::Single3D> {
};
struct dScMgMemory2_c_scene_row : MgUnbuiltGameRow<363, "SCENE_MG_MEMORY2", "dScMgMemory2_c", "mg.tables.memory2", MgBase::Single3D> {
};
// A table of two words; the final true makes its piece of the line give the word count.
inline constexpr MgTableRef kMgSlot1Objects[] = {mg_table_ref<2>(DataKeyFor<void>("mg.tables.slot1_bet_icon").index, "betIcon_c", true)};
// The key is spelled out as an MgTableKey because a bare string would leave the word count flag
// false. No base is given, so no intermediate table is filled.
struct dScMgSlot1_c_scene_row : MgUnbuiltGameRow<364, "SCENE_MG_SLOT1", "dScMgSlot1_c", MgTableKey{"mg.tables.slot1", 36, true}> {
    static constexpr std::span<const MgTableRef> objects{kMgSlot1Objects};
};
struct dScMgSlot3_c_scene_row : MgUnbuiltGameRow<365, "SCENE_MG_SLOT3", "dScMgSlot3_c", "mg.tables.slot3", MgBase::Single3D> {
};
// MgBase::None is written out only because the fill form comes after it. Class is a first block
// form, so mg_first_block holds for this row, and its leading word stays "MINIGAME".
struct dScMgGarro_c_scene_row : MgUnbuiltGameRow<366, "SCENE_MG_GARRO", "dScMgGarro_c", "mg.tables.garro", MgBase::None, MgFill::Class> {
    // Hides the false of MgHostRowBase; the block reads these settings through the row type, so
    // redeclaring one here is enough.
    static constexpr bool shared_hits = true;
};
// Scene name and class name differ here: the line is led by "BOOMBOX" but names the table
// dScMgSound_c.
struct dScMgSound_c_scene_row : MgUnbuiltGameRow<367, "SCENE_MG_BOOMBOX", "dScMgSound_c", "mg.tables.sound", MgBase::Single3D> {
};
struct dScMgPachinko_c_scene_row : MgUnbuiltGameRow<368, "SCENE_MG_PACHINKO", "dScMgPachinko_c", "mg.tables.pachinko", MgBase::None, MgFill::FrameworkAndClass> {
    // The one row that turns the slot 0 and 9 switches off; the others inherit true.
    static constexpr bool switches = false;
};
struct dScMgPachinko2_c_scene_row : MgUnbuiltGameRow<369, "SCENE_MG_PACHINKO2", "dScMgPachinko2_c", "mg.tables.pachinko2", MgBase::None, MgFill::FrameworkAndClass> {
    // With this set, mg_block_state(369) gives the address of the block's live pointer and not
    // null.
    static constexpr bool keeps_live = true;
};
// The Minigame form leads the line with "MINIGAME" instead of "BOMROOM", yet does not put the row
// in the first block.
struct dScMgBomroom_c_scene_row : MgUnbuiltGameRow<370, "SCENE_MG_BOMROOM", "dScMgBomroom_c", "mg.tables.bomroom", MgBase::None, MgFill::Minigame> {
    static constexpr bool keeps_live = true;
};
// The only class table here with 37 words, so its last slot is 36. The trap arrays have to cover
// that slot, or mg_trap_raw_words would refuse the whole table.
struct dScMgAmida_c_scene_row : MgUnbuiltGameRow<371, "SCENE_MG_AMIDA", "dScMgAmida_c", MgTableKey{"mg.tables.amida", 37, true}> {
};
// Has the same base as the next row but another fill form, so this line begins with "MINIGAME" and
// the next one with "JUMP2".
struct dScMgJump_c_scene_row : MgUnbuiltGameRow<372, "SCENE_MG_JUMP", "dScMgJump_c", "mg.tables.jump", MgBase::D3D, MgFill::Minigame> {
};
struct dScMgJump2_c_scene_row : MgUnbuiltGameRow<373, "SCENE_MG_JUMP2", "dScMgJump2_c", "mg.tables.jump2", MgBase::D3D> {
};
struct dScMgCurling_c_scene_row : MgUnbuiltGameRow<374, "SCENE_MG_CURLING", "dScMgCurling_c", "mg.tables.curling", MgBase::None, MgFill::FrameworkAndClass> {
    static constexpr bool shared_hits = true, keeps_live = true;
};
// Unlike the row before, this one keeps the default shared_hits of false and is not a first block
// game.
struct dScMgCurling2_c_scene_row : MgUnbuiltGameRow<375, "SCENE_MG_CURLING2", "dScMgCurling2_c", "mg.tables.curling2"> {
    static constexpr bool keeps_live = true;
};
// Twelve tables of three words, with keys ending in 0 to 11; the number is not padded, so the
// tenth ends in 9 and the eleventh in 10. The keys are resolved at compile time.
inline constexpr auto kMgSmartballObjects = mg_numbered_tables<3, 12>("mg.tables.smartball_object_", "cMgSmartball_object_c");
struct dScMgSmartball_c_scene_row : MgUnbuiltGameRow<376, "SCENE_MG_SMARTBALL", "dScMgSmartball_c", "mg.tables.smartball", MgBase::None, MgFill::Class> {
    static constexpr bool shared_hits = true;
    // Points at the constant array above, which has static storage, so the span stays valid for
    // the whole run.
    static constexpr std::span<const MgTableRef> objects{kMgSmartballObjects};
};
struct dScMgSnowball_c_scene_row : MgUnbuiltGameRow<377, "SCENE_MG_SNOWBALL", "dScMgSnowball_c", "mg.tables.snowball", MgBase::Single3D> {
};
struct dScMgCoin_c_scene_row : MgUnbuiltGameRow<378, "SCENE_MG_COIN", "dScMgCoin_c", "mg.tables.coin", MgBase::None, MgFill::Class> {
    static constexpr bool shared_hits = true, keeps_live = true;
};
// The order matters: object_list takes a table's index, so 0 means the card's table and 1 the
// dilar card's.
inline constexpr MgTableRef kMgCardObjects[] = {mg_table_ref<3>(DataKeyFor<void>("mg.tables.card_obj").index, "dMgCardObj_c", true),
                                       mg_table_ref<3>(DataKeyFor<void>("mg.tables.dilar_card_obj").index, "dMgDilarCardObj_c", true)};
struct dScMgCard_c_scene_row : MgUnbuiltGameRow<379, "SCENE_MG_CARD", "dScMgCard_c", "mg.tables.card", MgBase::Single3D> {
    static constexpr std::span<const MgTableRef> objects{kMgCardObjects};
};
struct dScMgPanel_c_scene_row : MgUnbuiltGameRow<380, "SCENE_MG_PANEL", "dScMgPanel_c", "mg.tables.panel", MgBase::None, MgFill::Class> {
    static constexpr bool shared_hits = true, keeps_live = true;
};
// One table of two words. While object_list keeps its empty default, no seat list is given for it.
inline constexpr MgTableRef kMgMCarloObjects[] = {mg_table_ref<2>(DataKeyFor<void>("mg.tables.mcarlo_card_obj").index, "dMgMCarloCardObj_c", true)};
struct dScMgMCarlo_c_scene_row : MgUnbuiltGameRow<381, "SCENE_MG_MCARLO", "dScMgMCarlo_c", "mg.tables.mcarlo", MgBase::Single3D> {
    static constexpr std::span<const MgTableRef> objects{kMgMCarloObjects};
};
// Differs from the array before in key and name; each row needs its own array, since the key picks
// the table that gets filled.
inline constexpr MgTableRef kMgMCarlo2Objects[] = {mg_table_ref<2>(DataKeyFor<void>("mg.tables.mcarlo2_card_obj").index, "dMgMCarlo2CardObj_c", true)};
struct dScMgMCarlo2_c_scene_row : MgUnbuiltGameRow<382, "SCENE_MG_MCARLO2", "dScMgMCarlo2_c", "mg.tables.mcarlo2", MgBase::Single3D> {
    static constexpr std::span<const MgTableRef> objects{kMgMCarlo2Objects};
};
struct dScMgRoulette_c_scene_row : MgUnbuiltGameRow<383, "SCENE_MG_ROULETTE", "dScMgRoulette_c", "mg.tables.roulette", MgBase::Single3D> {
};
inline constexpr MgTableRef kMgPelloObjects[] = {mg_table_ref<5>(DataKeyFor<void>("mg.tables.trampoline_pello").index, "dMgTrmpln3DPello_c", true)};
// D3DOf36 names the same base table as D3D; only the line differs, giving the base's word count as
// well.
struct dScMgTrampoline_c_scene_row : MgUnbuiltGameRow<384, "SCENE_MG_TRAMPOLINE", "dScMgTrampoline_c", MgTableKey{"mg.tables.trampoline", 36, true}, MgBase::D3DOf36> {
    static constexpr std::span<const MgTableRef> objects{kMgPelloObjects};
};
// Takes plain D3D and a bare key, so neither its base table nor its own has the word count flag
// set.
struct dScMgTrampoline2_c_scene_row : MgUnbuiltGameRow<385, "SCENE_MG_TRAMPOLINE2", "dScMgTrampoline2_c", "mg.tables.trampoline2", MgBase::D3D> {
};
struct dScMgTsubomin_c_scene_row : MgUnbuiltGameRow<386, "SCENE_MG_SQUIRMET", "dScMgTsubomin_c", "mg.tables.tsubomin", MgBase::None, MgFill::Minigame> {
};
struct dScMgPallow_c_scene_row : MgUnbuiltGameRow<387, "SCENE_MG_SPEKKSEEK", "dScMgPallow_c", "mg.tables.pallow", MgBase::None, MgFill::Minigame> {
};
// The line is led by "LUCKYSTARS", while the table keeps the class's name, dScMgBSC_c.
struct dScMgBSC_c_scene_row : MgUnbuiltGameRow<388, "SCENE_MG_LUCKYSTARS", "dScMgBSC_c", "mg.tables.bsc", MgBase::Single3D> {
};
struct dScMg3DEsp_c_scene_row : MgUnbuiltGameRow<389, "SCENE_MG_ESP3D", "dScMg3DEsp_c", "mg.tables.esp3d", MgBase::Single3D> {
};
// The last id of the range. Removing a row or changing the order of the ids stops the build at the
// assertion in mg_host_rows.cpp.
struct dScMgFlower_c_scene_row : MgUnbuiltGameRow<390, "SCENE_MG_FLOWER", "dScMgFlower_c", "mg.tables.flower", MgBase::Single3D> {
};
