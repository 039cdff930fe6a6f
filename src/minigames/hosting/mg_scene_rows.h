// The thirty minigame scene classes' rows, in scene id order; the scene
// registry lists them with the other scene rows (cmake/HostedUnits.cmake) and
// their create functions, fills and seats are the minigame block's
// (mg_host_block.h). Every game is not built yet: its row is marked unbuilt,
// only the framework's words are seated and its own words stay cartridge
// words, which the fill counts, names in its FILL INCOMPLETE line and traps
// (mg_raw_traps.h). Building a game gives its row the class's own seats
// (own()), its factory and its summary and clears the mark.
#pragma once

#include "hosting/romdata/game_data.h"
#include "src/minigames/hosting/mg_host_block.h"
#include "src/minigames/hosting/mg_hosting.h"

inline constexpr MgTableRef kMgSingle3D[] = {mg_table_ref(DataKeyFor<void>("mg.tables.single3d_base").index, "dScMgSingle3DBase_c")};
inline constexpr MgTableRef kMgD3D[] = {mg_table_ref(DataKeyFor<void>("mg.tables.d3d_base").index, "dScMgD3DBase_c")};
inline constexpr MgTableRef kMgD3DOf36[] = {mg_table_ref(DataKeyFor<void>("mg.tables.d3d_base").index, "dScMgD3DBase_c", true)};

struct dScMgCup_c_scene_row : MgHostRowBase {
    static constexpr int id = 361;
    static constexpr const char* scene_name = "SCENE_MG_CUP";
    static constexpr const char* class_name = "dScMgCup_c";
    static constexpr const char* fill_word = "CUP";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.cup").index, "dScMgCup_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgSingle3D};
};
struct dScMgMemory_c_scene_row : MgHostRowBase {
    static constexpr int id = 362;
    static constexpr const char* scene_name = "SCENE_MG_MEMORY1";
    static constexpr const char* class_name = "dScMgMemory_c";
    static constexpr const char* fill_word = "MEMORY1";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.memory").index, "dScMgMemory_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgSingle3D};
};
struct dScMgMemory2_c_scene_row : MgHostRowBase {
    static constexpr int id = 363;
    static constexpr const char* scene_name = "SCENE_MG_MEMORY2";
    static constexpr const char* class_name = "dScMgMemory2_c";
    static constexpr const char* fill_word = "MEMORY2";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.memory2").index, "dScMgMemory2_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgSingle3D};
};
inline constexpr MgTableRef kMgSlot1Objects[] = {mg_table_ref<2>(DataKeyFor<void>("mg.tables.slot1_bet_icon").index, "betIcon_c", true)};
struct dScMgSlot1_c_scene_row : MgHostRowBase {
    static constexpr int id = 364;
    static constexpr const char* scene_name = "SCENE_MG_SLOT1";
    static constexpr const char* class_name = "dScMgSlot1_c";
    static constexpr const char* fill_word = "SLOT1";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.slot1").index, "dScMgSlot1_c", true);
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> objects{kMgSlot1Objects};
};
struct dScMgSlot3_c_scene_row : MgHostRowBase {
    static constexpr int id = 365;
    static constexpr const char* scene_name = "SCENE_MG_SLOT3";
    static constexpr const char* class_name = "dScMgSlot3_c";
    static constexpr const char* fill_word = "SLOT3";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.slot3").index, "dScMgSlot3_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgSingle3D};
};
struct dScMgGarro_c_scene_row : MgHostRowBase {
    static constexpr int id = 366;
    static constexpr const char* scene_name = "SCENE_MG_GARRO";
    static constexpr const char* class_name = "dScMgGarro_c";
    static constexpr const char* fill_word = "MINIGAME";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.garro").index, "dScMgGarro_c");
    static constexpr bool unbuilt = true;
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgGarro_c leaves %u of 36 raw QV words. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::Class;
    static constexpr bool shared_hits = true, first_block = true;
};
struct dScMgSound_c_scene_row : MgHostRowBase {
    static constexpr int id = 367;
    static constexpr const char* scene_name = "SCENE_MG_BOOMBOX";
    static constexpr const char* class_name = "dScMgSound_c";
    static constexpr const char* fill_word = "BOOMBOX";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.sound").index, "dScMgSound_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgSingle3D};
};
struct dScMgPachinko_c_scene_row : MgHostRowBase {
    static constexpr int id = 368;
    static constexpr const char* scene_name = "SCENE_MG_PACHINKO";
    static constexpr const char* class_name = "dScMgPachinko_c";
    static constexpr const char* fill_word = "MINIGAME";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.pachinko").index, "dScMgPachinko_c");
    static constexpr bool unbuilt = true;
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgPachinko_c leaves %u. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::FrameworkAndClass;
    static constexpr bool first_block = true, switches = false;
};
struct dScMgPachinko2_c_scene_row : MgHostRowBase {
    static constexpr int id = 369;
    static constexpr const char* scene_name = "SCENE_MG_PACHINKO2";
    static constexpr const char* class_name = "dScMgPachinko2_c";
    static constexpr const char* fill_word = "MINIGAME";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.pachinko2").index, "dScMgPachinko2_c");
    static constexpr bool unbuilt = true;
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgPachinko2_c leaves %u. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::FrameworkAndClass;
    static constexpr bool first_block = true, keeps_live = true;
};
struct dScMgBomroom_c_scene_row : MgHostRowBase {
    static constexpr int id = 370;
    static constexpr const char* scene_name = "SCENE_MG_BOMROOM";
    static constexpr const char* class_name = "dScMgBomroom_c";
    static constexpr const char* fill_word = "MINIGAME";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.bomroom").index, "dScMgBomroom_c");
    static constexpr bool unbuilt = true;
    static constexpr bool keeps_live = true;
};
struct dScMgAmida_c_scene_row : MgHostRowBase {
    static constexpr int id = 371;
    static constexpr const char* scene_name = "SCENE_MG_AMIDA";
    static constexpr const char* class_name = "dScMgAmida_c";
    static constexpr const char* fill_word = "AMIDA";
    static constexpr MgTableRef table = mg_table_ref<37>(DataKeyFor<void>("mg.tables.amida").index, "dScMgAmida_c", true);
    static constexpr bool unbuilt = true;
};
struct dScMgJump_c_scene_row : MgHostRowBase {
    static constexpr int id = 372;
    static constexpr const char* scene_name = "SCENE_MG_JUMP";
    static constexpr const char* class_name = "dScMgJump_c";
    static constexpr const char* fill_word = "MINIGAME";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.jump").index, "dScMgJump_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgD3D};
};
struct dScMgJump2_c_scene_row : MgHostRowBase {
    static constexpr int id = 373;
    static constexpr const char* scene_name = "SCENE_MG_JUMP2";
    static constexpr const char* class_name = "dScMgJump2_c";
    static constexpr const char* fill_word = "JUMP2";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.jump2").index, "dScMgJump2_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgD3D};
};
struct dScMgCurling_c_scene_row : MgHostRowBase {
    static constexpr int id = 374;
    static constexpr const char* scene_name = "SCENE_MG_CURLING";
    static constexpr const char* class_name = "dScMgCurling_c";
    static constexpr const char* fill_word = "MINIGAME";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.curling").index, "dScMgCurling_c");
    static constexpr bool unbuilt = true;
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgBase_c leaves %u of 36 raw QV words, dScMgCurling_c leaves %u. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::FrameworkAndClass;
    static constexpr bool shared_hits = true, first_block = true, keeps_live = true;
};
struct dScMgCurling2_c_scene_row : MgHostRowBase {
    static constexpr int id = 375;
    static constexpr const char* scene_name = "SCENE_MG_CURLING2";
    static constexpr const char* class_name = "dScMgCurling2_c";
    static constexpr const char* fill_word = "CURLING2";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.curling2").index, "dScMgCurling2_c");
    static constexpr bool unbuilt = true;
    static constexpr bool keeps_live = true;
};
inline constexpr MgTableRef kMgSmartballObjects[] = {mg_table_ref<3>(DataKeyFor<void>("mg.tables.smartball_object_0").index, "cMgSmartball_object_c", true), mg_table_ref<3>(DataKeyFor<void>("mg.tables.smartball_object_1").index, "cMgSmartball_object_c", true), mg_table_ref<3>(DataKeyFor<void>("mg.tables.smartball_object_2").index, "cMgSmartball_object_c", true),  mg_table_ref<3>(DataKeyFor<void>("mg.tables.smartball_object_3").index, "cMgSmartball_object_c", true),
                                            mg_table_ref<3>(DataKeyFor<void>("mg.tables.smartball_object_4").index, "cMgSmartball_object_c", true), mg_table_ref<3>(DataKeyFor<void>("mg.tables.smartball_object_5").index, "cMgSmartball_object_c", true), mg_table_ref<3>(DataKeyFor<void>("mg.tables.smartball_object_6").index, "cMgSmartball_object_c", true),  mg_table_ref<3>(DataKeyFor<void>("mg.tables.smartball_object_7").index, "cMgSmartball_object_c", true),
                                            mg_table_ref<3>(DataKeyFor<void>("mg.tables.smartball_object_8").index, "cMgSmartball_object_c", true), mg_table_ref<3>(DataKeyFor<void>("mg.tables.smartball_object_9").index, "cMgSmartball_object_c", true), mg_table_ref<3>(DataKeyFor<void>("mg.tables.smartball_object_10").index, "cMgSmartball_object_c", true), mg_table_ref<3>(DataKeyFor<void>("mg.tables.smartball_object_11").index, "cMgSmartball_object_c", true)};
struct dScMgSmartball_c_scene_row : MgHostRowBase {
    static constexpr int id = 376;
    static constexpr const char* scene_name = "SCENE_MG_SMARTBALL";
    static constexpr const char* class_name = "dScMgSmartball_c";
    static constexpr const char* fill_word = "MINIGAME";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.smartball").index, "dScMgSmartball_c");
    static constexpr bool unbuilt = true;
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgSmartball_c leaves %u of 36 raw QV words. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::Class;
    static constexpr bool shared_hits = true, first_block = true;
    static constexpr std::span<const MgTableRef> objects{kMgSmartballObjects};
};
struct dScMgSnowball_c_scene_row : MgHostRowBase {
    static constexpr int id = 377;
    static constexpr const char* scene_name = "SCENE_MG_SNOWBALL";
    static constexpr const char* class_name = "dScMgSnowball_c";
    static constexpr const char* fill_word = "SNOWBALL";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.snowball").index, "dScMgSnowball_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgSingle3D};
};
struct dScMgCoin_c_scene_row : MgHostRowBase {
    static constexpr int id = 378;
    static constexpr const char* scene_name = "SCENE_MG_COIN";
    static constexpr const char* class_name = "dScMgCoin_c";
    static constexpr const char* fill_word = "MINIGAME";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.coin").index, "dScMgCoin_c");
    static constexpr bool unbuilt = true;
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgCoin_c leaves %u of 36 raw QV words. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::Class;
    static constexpr bool shared_hits = true, first_block = true, keeps_live = true;
};
inline constexpr MgTableRef kMgCardObjects[] = {mg_table_ref<3>(DataKeyFor<void>("mg.tables.card_obj").index, "dMgCardObj_c", true),
                                       mg_table_ref<3>(DataKeyFor<void>("mg.tables.dilar_card_obj").index, "dMgDilarCardObj_c", true)};
struct dScMgCard_c_scene_row : MgHostRowBase {
    static constexpr int id = 379;
    static constexpr const char* scene_name = "SCENE_MG_CARD";
    static constexpr const char* class_name = "dScMgCard_c";
    static constexpr const char* fill_word = "CARD";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.card").index, "dScMgCard_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgSingle3D};
    static constexpr std::span<const MgTableRef> objects{kMgCardObjects};
};
struct dScMgPanel_c_scene_row : MgHostRowBase {
    static constexpr int id = 380;
    static constexpr const char* scene_name = "SCENE_MG_PANEL";
    static constexpr const char* class_name = "dScMgPanel_c";
    static constexpr const char* fill_word = "MINIGAME";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.panel").index, "dScMgPanel_c");
    static constexpr bool unbuilt = true;
    static constexpr int form = 1;
    // clang-format off
    static constexpr const char* message = "  [scene] MINIGAME FILL INCOMPLETE: dScMgPanel_c leaves %u of 36 raw QV words. A dispatch of any of them jumps to a QV address as a host one.\n";
    // clang-format on
    static constexpr MgCounted counted = MgCounted::Class;
    static constexpr bool shared_hits = true, first_block = true, keeps_live = true;
};
inline constexpr MgTableRef kMgMCarloObjects[] = {mg_table_ref<2>(DataKeyFor<void>("mg.tables.mcarlo_card_obj").index, "dMgMCarloCardObj_c", true)};
struct dScMgMCarlo_c_scene_row : MgHostRowBase {
    static constexpr int id = 381;
    static constexpr const char* scene_name = "SCENE_MG_MCARLO";
    static constexpr const char* class_name = "dScMgMCarlo_c";
    static constexpr const char* fill_word = "MCARLO";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.mcarlo").index, "dScMgMCarlo_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgSingle3D};
    static constexpr std::span<const MgTableRef> objects{kMgMCarloObjects};
};
inline constexpr MgTableRef kMgMCarlo2Objects[] = {mg_table_ref<2>(DataKeyFor<void>("mg.tables.mcarlo2_card_obj").index, "dMgMCarlo2CardObj_c", true)};
struct dScMgMCarlo2_c_scene_row : MgHostRowBase {
    static constexpr int id = 382;
    static constexpr const char* scene_name = "SCENE_MG_MCARLO2";
    static constexpr const char* class_name = "dScMgMCarlo2_c";
    static constexpr const char* fill_word = "MCARLO2";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.mcarlo2").index, "dScMgMCarlo2_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgSingle3D};
    static constexpr std::span<const MgTableRef> objects{kMgMCarlo2Objects};
};
struct dScMgRoulette_c_scene_row : MgHostRowBase {
    static constexpr int id = 383;
    static constexpr const char* scene_name = "SCENE_MG_ROULETTE";
    static constexpr const char* class_name = "dScMgRoulette_c";
    static constexpr const char* fill_word = "ROULETTE";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.roulette").index, "dScMgRoulette_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgSingle3D};
};
inline constexpr MgTableRef kMgPelloObjects[] = {mg_table_ref<5>(DataKeyFor<void>("mg.tables.trampoline_pello").index, "dMgTrmpln3DPello_c", true)};
struct dScMgTrampoline_c_scene_row : MgHostRowBase {
    static constexpr int id = 384;
    static constexpr const char* scene_name = "SCENE_MG_TRAMPOLINE";
    static constexpr const char* class_name = "dScMgTrampoline_c";
    static constexpr const char* fill_word = "TRAMPOLINE";
    static constexpr MgTableRef table =
        mg_table_ref(DataKeyFor<void>("mg.tables.trampoline").index, "dScMgTrampoline_c", true);
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgD3DOf36};
    static constexpr std::span<const MgTableRef> objects{kMgPelloObjects};
};
struct dScMgTrampoline2_c_scene_row : MgHostRowBase {
    static constexpr int id = 385;
    static constexpr const char* scene_name = "SCENE_MG_TRAMPOLINE2";
    static constexpr const char* class_name = "dScMgTrampoline2_c";
    static constexpr const char* fill_word = "TRAMPOLINE2";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.trampoline2").index, "dScMgTrampoline2_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgD3D};
};
struct dScMgTsubomin_c_scene_row : MgHostRowBase {
    static constexpr int id = 386;
    static constexpr const char* scene_name = "SCENE_MG_SQUIRMET";
    static constexpr const char* class_name = "dScMgTsubomin_c";
    static constexpr const char* fill_word = "MINIGAME";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.tsubomin").index, "dScMgTsubomin_c");
    static constexpr bool unbuilt = true;
};
struct dScMgPallow_c_scene_row : MgHostRowBase {
    static constexpr int id = 387;
    static constexpr const char* scene_name = "SCENE_MG_SPEKKSEEK";
    static constexpr const char* class_name = "dScMgPallow_c";
    static constexpr const char* fill_word = "MINIGAME";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.pallow").index, "dScMgPallow_c");
    static constexpr bool unbuilt = true;
};
struct dScMgBSC_c_scene_row : MgHostRowBase {
    static constexpr int id = 388;
    static constexpr const char* scene_name = "SCENE_MG_LUCKYSTARS";
    static constexpr const char* class_name = "dScMgBSC_c";
    static constexpr const char* fill_word = "LUCKYSTARS";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.bsc").index, "dScMgBSC_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgSingle3D};
};
struct dScMg3DEsp_c_scene_row : MgHostRowBase {
    static constexpr int id = 389;
    static constexpr const char* scene_name = "SCENE_MG_ESP3D";
    static constexpr const char* class_name = "dScMg3DEsp_c";
    static constexpr const char* fill_word = "ESP3D";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.esp3d").index, "dScMg3DEsp_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgSingle3D};
};
struct dScMgFlower_c_scene_row : MgHostRowBase {
    static constexpr int id = 390;
    static constexpr const char* scene_name = "SCENE_MG_FLOWER";
    static constexpr const char* class_name = "dScMgFlower_c";
    static constexpr const char* fill_word = "FLOWER";
    static constexpr MgTableRef table = mg_table_ref(DataKeyFor<void>("mg.tables.flower").index, "dScMgFlower_c");
    static constexpr bool unbuilt = true;
    static constexpr std::span<const MgTableRef> bases{kMgSingle3D};
};
