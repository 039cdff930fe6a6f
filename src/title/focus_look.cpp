// The focus marker's look for an item group: the background panel it shows and
// the texture row inside it, its size, the cell's extra width and height and
// the anchor offsets, from the cartridge's table by group; its depth; then its
// size in the world for the item camera.
//
// The billboard keeps the look where the drawing routine reads it: the panel's
// texture in word 0 with its number in the value word, the texture row in the
// one value (x | y << 16), the extra size in the first display word and the
// anchor offsets in the last word (each x | y << 16).
#include <cstdio>

#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "src/title/camera.h"
#include "src/title/focus_cursor.h"
#include "src/title/layers.h"
#include "src/title/resources.h"
#include "src/title/title_display_services.h"

namespace title::FocusMarker {

namespace {

u32 pair(u32 low, u32 high) { return (low & 0xFFFF) | (high & 0xFFFF) << 16; }

void refuse_once(u32 kind, u32 count) {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "[title] focus marker: group %u is past the look table's %u rows; the marker keeps its look\n",
                 kind, count);
}

}  // namespace

void Look(Billboard* marker, u32 kind) {
    if (!marker) return;
    const DataTable<const FocusLookRow> looks = data_table<const FocusLookRow>("title.focus.looks");
    const FocusLookTables tables{looks.rows, looks.count};
    const FocusLookTables* t = looks.rows ? &tables : nullptr;
    if (t && t->rows && kind < t->count) {
        const FocusLookRow& row = t->rows[kind];
        marker->value_word = row.panel;
        Texture* panel = TitlePanels::Panel(row.panel);
        marker->word0 = panel ? p32_narrow(panel) : 0;
        if (marker->value_count > 0 && marker->values) marker->values[0] = pair(row.texture_x, row.texture_y);
        marker->width = row.width;
        marker->height = row.height;
        marker->words[0] = pair(row.extra_width, row.extra_height);
        marker->word2 = pair(static_cast<u16>(row.anchor_x), static_cast<u16>(row.anchor_y));
    } else if (t && t->rows) {
        refuse_once(kind, t->count);
    }
    marker->depth = kind == 1 ? -4288 : -4296;
    if (const TitleCamera* camera = title_engine_camera(1)) marker->Size(camera);
}

}  // namespace title::FocusMarker
