// The area-table probe (VORNAX_MM_STALE): the Stage's area table, the level's
// marker arrays and its view object, at the labelled points of a level boot.
#include <cstdio>

#include "hal/level/level_diagnostics_services.h"
#include "hal/level/level_services.h"
#include "host/settings/env_switch.h"

namespace {

// Counts the words that are not zero, with a null array giving 0, so the probe can print a marker
// array that is absent. The probe fills one view, reduces it to totals on a single line and then
// names the areas that hold a change list.
int nonzero_words(const u32* words, int count) {
    int n = 0;
    for (int i = 0; words && i < count; ++i) n += words[i] != 0;
    return n;
}

}  // namespace

void area_table_probe(const char* label) {
    // Read once, on the first call; while it is off the view is not even built.
    static const bool on = switch_present("VORNAX_MM_STALE");
    if (!on) return;
    AreaTableView view;
    area_table_view(&view);
    int animated = 0, flagged = 0, listed = 0;
    for (const AreaTableView::Area& area : view.areas) {
        // Each comparison adds 0 or 1, so the totals are numbers of areas.
        animated += area.animation != nullptr;
        flagged += area.flag != 0;
        listed += area.change_list != nullptr;
    }
    std::fprintf(stderr,
                 "[mm-stale] %s: area table %p anim=%d flag=%d CHANGELIST=%d | markers f40c=%d f3e8=%d f3a4=%d | viewobj f354=%p f1f8=%d\n",
                 label, view.table, animated, flagged, listed, nonzero_words(view.markers[0], view.marker_words[0]),
                 nonzero_words(view.markers[1], view.marker_words[1]),
                 nonzero_words(view.markers[2], view.marker_words[2]), view.view_object, view.view_byte);
    // Prints the head pointers so they can be compared between two labels.
    for (int a = 0; a < AreaTableView::kAreas; ++a)
        if (view.areas[a].change_list)
            std::fprintf(stderr, "[mm-stale]   area %d change-list head %p\n", a, view.areas[a].change_list);
    std::fflush(stderr);
}
