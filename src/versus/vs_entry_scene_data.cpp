// The versus entry scene's cartridge data, read by key from the game's data
// (its overlay's tables): the stages' levels and pictures, the icons' and
// banners' sprite definitions (console addresses), the rows' places and the
// options' texts. A table whose rows the scene counts (the title, winner and
// loser parts, the link icons) takes its count from its binding.
#include <cstring>

#include "hosting/romdata/game_data.h"
#include "src/versus/vs_entry_services.h"

namespace {

// The word a key binds, 0 when it binds none; whether it binds one is noted.
template <class T> T word(const T* bound, bool& any) {
    any = any || bound;
    return bound ? *bound : T{};
}
template <class T> const T* table(const T* bound, bool& any) {
    any = any || bound;
    return bound;
}
template <class T> const T* counted(const DataTable<const T>& bound, u32& count, bool& any) {
    any = any || bound.rows;
    count = bound.count;
    return bound.rows;
}
template <class T, std::size_t N> void copy(const T* bound, T (&to)[N], bool& any) {
    any = any || bound;
    if (bound) std::memcpy(to, bound, sizeof to);
}

}  // namespace

bool vs_entry_scene_data(VsEntrySceneData* out) {
    VsEntrySceneData d{};
    bool any = false;
    copy(data_binding<const u8>("versus.entry.stage_levels"), d.stageLevels, any);
    d.stagePictures = table(data_binding<const u32>("versus.entry.stage_pictures"), any);
    d.stageCursors = table(data_binding<const u32>("versus.entry.stage_cursors"), any);
    copy(data_binding<const u32>("versus.entry.arrows"), d.arrows, any);
    d.titleSprite = word(data_binding<const u32>("versus.entry.title_sprite"), any);
    d.stageSelectSprite = word(data_binding<const u32>("versus.entry.stage_select_sprite"), any);
    d.modePreviews = table(data_binding<const u32>("versus.entry.mode_previews"), any);
    d.pointer = word(data_binding<const u32>("versus.entry.pointer"), any);
    d.optionSprites = table(data_binding<const u32>("versus.entry.option_sprites"), any);
    d.titleParts = counted(data_table<const u32>("versus.entry.title_parts"), d.titlePartCount, any);
    d.winnerParts = counted(data_table<const u32>("versus.entry.winner_parts"), d.winnerPartCount, any);
    d.loserParts = counted(data_table<const u32>("versus.entry.loser_parts"), d.loserPartCount, any);
    d.starSprite = word(data_binding<const u32>("versus.entry.star_sprite"), any);
    d.pointsSprite = word(data_binding<const u32>("versus.entry.points_sprite"), any);
    d.digits = table(data_binding<const u32>("versus.entry.digits"), any);
    d.winDigits = table(data_binding<const u32>("versus.entry.win_digits"), any);
    d.linkIcons = counted(data_table<const u32>("versus.entry.link_icons"), d.linkIconCount, any);
    d.winnerPanels = word(data_binding<const u32>("versus.entry.winner_panels"), any);
    copy(data_binding<const u32>("versus.entry.loser_panels"), d.loserPanels, any);
    d.rowX = table(data_binding<const s16>("versus.entry.row_x"), any);
    d.displayOffset = word(data_binding<const s16>("versus.entry.display_offset"), any);
    d.backX = table(data_binding<const s16>("versus.entry.back_x"), any);
    d.optionMessages = table(data_binding<const u16>("versus.entry.option_messages"), any);
    d.joinRows = table(data_binding<const u16>("versus.entry.join_rows"), any);
    d.winnerNameLine = table(data_binding<const u16>("versus.entry.winner_name_line"), any);
    if (!any) return false;
    *out = d;
    return true;
}
