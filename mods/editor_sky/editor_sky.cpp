// The editor's sky swap.
#include "mods/editor_sky/editor_sky.h"

#include <cstdio>

#include "hal/memory/memory_helper_services.h"
#include "hosting/models/model_services.h"
#include "hosting/romdata/game_data.h"
#include "src/framework/actor_services.h"
#include "src/framework/heap.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/stage/stage.h"
#include "src/stage/stage_services.h"

namespace {

// Swaps the Stage's sky model for another at run time and gives the memory back when it can.
// Setting a sky needs the armed flag and a current Stage. It first syncs one process-wide record
// to the level and Stage, then reuses the level's own sky or the editor's last model if either is
// the one wanted, and builds a new model otherwise. Memory marks taken before and after a build
// decide that model's fate at the next build: unchanged marks allow a rewind, changed ones mean it
// is abandoned.
struct SkySwap {
    int level = -1;
    const Stage* stage = nullptr;
    // Stays -1 when the Stage's slot holds something other than a plain model or the level's sky
    // number is outside 1 to 11; it is 0 when the slot was empty.
    int stock = -1;
    Model* stock_model = nullptr;
    int editor_index = 0;
    Model* editor_model = nullptr;
    bool reclaimable = false;
    // `before` is what a rewind returns to; `after` is what the current marks must still equal for
    // the rewind to be allowed.
    SkyMemoryMarks before{}, after{};
    int drawn = -1;
    int built = 0, rewinds = 0, abandoned = 0;
};
SkySwap g_sky;

// A cursor past its end gives 0 instead of a wrapped u32: room(0x100, 0x140) is 0, not 0xFFFFFFC0.
u32 room(u32 end, u32 cursor) { return end > cursor ? end - cursor : 0; }

// Compares the table address in `seat` with the base Model's, so a null pointer or a model
// carrying another table is turned down.
bool plain(const Model* model) {
    return model && model->seat == image_model_table(ModelTable::Model).address();
}

// Writes back the same fields that sky_memory_marks() reads, so the two must change together. The
// model has to be destroyed first, since its memory counts as free afterwards.
void restore(const SkyMemoryMarks& m) {
    TextureUploadWindows& w = texture_upload_windows();
    w.a_begin = m.a_cursor;
    w.a_end = m.a_end;
    w.b_begin = m.b_cursor;
    w.b_end = m.b_end;
    w.cleared[0] = m.palette_cursor;
    w.third = m.palette_end;
    ModelFileTable& t = model_file_table();
    // The files entered after the snapshot went with the memory.
    for (u32 i = m.models; i < t.count && i < static_cast<u32>(kModelFileTableSize); ++i) t.entries[i] = ModelFileEntry{};
    // With 40 files at the snapshot and 42 now, entries 40 and 41 are blanked and the count
    // returns to 40.
    t.count = m.models;
}

// Must run before the slot is changed: on a new level or Stage it takes whatever the slot holds as
// the level's own sky. Old model pointers are forgotten without being freed, and only the three
// counters carry over.
void sync(Stage* stage) {
    const int level = game_current_level();
    if (level == g_sky.level && stage == g_sky.stage) return;
    const int built = g_sky.built, rewinds = g_sky.rewinds, abandoned = g_sky.abandoned;
    g_sky = SkySwap{};
    g_sky.built = built;
    g_sky.rewinds = rewinds;
    g_sky.abandoned = abandoned;
    g_sky.level = level;
    g_sky.stage = stage;
    const int number = GetLevelSkyboxId();
    Model* slot = stage->mSkybox.get();
    const bool valid = number >= 1 && number <= kEditorSkies;
    if (valid && plain(slot)) {
        g_sky.stock = g_sky.drawn = number;
        g_sky.stock_model = slot;
    } else if (!slot) {
        g_sky.stock = g_sky.drawn = 0;
    }
}

// Puts the level's own sky back when it is a plain model; else no sky.
void show_stock(Stage* stage) {
    if (plain(g_sky.stock_model)) {
        stage->mSkybox = g_sky.stock_model;
        g_sky.drawn = g_sky.stock;
    } else {
        stage->mSkybox = nullptr;
        g_sky.drawn = 0;
    }
}

}  // namespace

SkyMemoryMarks sky_memory_marks() {
    const TextureUploadWindows& w = texture_upload_windows();
    return {w.a_begin, w.a_end, w.b_begin, w.b_end, w.cleared[0], w.third, model_file_table().count};
}

bool editor_sky_budget_ok(std::string* reason) {
    // Only measures, changing no memory. The limits are inclusive: exactly 0x6000 bytes free in
    // arena A passes, 0x5FFF does not.
    const SkyMemoryMarks m = sky_memory_marks();
    if (room(m.a_end, m.a_cursor) < kEditorSkyArenaAFree || room(m.b_end, m.b_cursor) < kEditorSkyArenaBFree) {
        *reason = "this level has used too much texture memory to fit another sky; the sky is unchanged";
        return false;
    }
    if (room(m.palette_end, m.palette_cursor) < kEditorSkyPaletteFree) {
        *reason = "this level has used too much palette memory to fit another sky; the sky is unchanged";
        return false;
    }
    // 91 registered models pass and 92 do not, which stops short of the 100 in kGameModelSlots.
    if (m.models >= static_cast<u32>(kEditorSkyModelCeiling)) {
        *reason = "this level has registered too many models to fit another sky; the sky is unchanged";
        return false;
    }
    return true;
}

bool editor_sky_set(int index, std::string* reason) {
    if (!editor_sky_armed()) {
        *reason = "the editor channel is not armed";
        return false;
    }
    if (index < 0 || index > kEditorSkies) {
        *reason = "the sky is 0 for none, or 1 to 11";
        return false;
    }
    auto* stage = static_cast<Stage*>(stage_current());
    if (!stage) {
        *reason = "no level is up";
        return false;
    }
    sync(stage);
    // Only the slot is emptied. The editor's model stays remembered, so asking for the same sky
    // again shows it without a build.
    if (index == 0) {
        stage->mSkybox = nullptr;
        g_sky.drawn = 0;
        return true;
    }
    if (index == g_sky.stock && plain(g_sky.stock_model)) {
        stage->mSkybox = g_sky.stock_model;
        g_sky.drawn = index;
        return true;
    }
    if (g_sky.editor_model && index == g_sky.editor_index && plain(g_sky.editor_model)) {
        stage->mSkybox = g_sky.editor_model;
        g_sky.drawn = index;
        return true;
    }
    bool budget_tested = false;
    // When the old sky's memory cannot be rewound, the budget is tested while that sky is still
    // intact, so a refusal leaves everything as it was. When a rewind is possible, the test waits
    // until after it, because the memory it frees counts.
    if (!g_sky.editor_model || !g_sky.reclaimable || !(sky_memory_marks() == g_sky.after)) {
        if (!editor_sky_budget_ok(reason)) return false;
        budget_tested = true;
    }
    if (Model* old = g_sky.editor_model) {
        // The slot must let go of the old model before it is destroyed, or the Stage would keep a
        // pointer to freed memory.
        if (stage->mSkybox.get() == old) stage->mSkybox = nullptr;
        if (g_sky.reclaimable && sky_memory_marks() == g_sky.after) {
            slot_call<model_slot::DestroyAndFree>(old);
            restore(g_sky.before);
            ++g_sky.rewinds;
        } else {
            ++g_sky.abandoned;
            std::fprintf(stderr,
                         "[editor] sky %d left in place: something else loaded after it, so its memory cannot be reclaimed safely\n",
                         g_sky.editor_index);
        }
        g_sky.editor_model = nullptr;
        g_sky.editor_index = 0;
        g_sky.reclaimable = false;
    }
    if (!budget_tested && !editor_sky_budget_ok(reason)) {
        // The old editor model has been destroyed by now, so the sky shown before the call cannot
        // simply stay.
        show_stock(stage);
        *reason = "there was not enough texture memory after all; the level's own sky is showing instead";
        return false;
    }
    const DataTable<const u16> files = data_table<const u16>("level.skybox_files");
    Model* model = nullptr;
    u32 file = 0;
    // The table is indexed by the sky number itself. A number beyond its count leaves `model` null
    // and ends in the failure branch below.
    if (static_cast<u32>(index) < files.count) {
        file = files[static_cast<u32>(index)];
        // Taken before the allocation and the load, so that a rewind undoes what they add to these
        // counters.
        g_sky.before = sky_memory_marks();
        model = static_cast<Model*>(Memory::AllocFromHeap(sizeof(Model), 4, nullptr));
        if (model) {
            model->Model::Construct();
            Model::LoadAndSetFile(model, file, 0, 2);
            ++g_sky.built;
        }
    }
    if (!model) {
        const bool stock = plain(g_sky.stock_model);
        show_stock(stage);
        *reason = stock ? "the game would not build that sky; the level's own sky is showing instead"
                        : "the game would not build that sky; the level is showing no sky";
        return false;
    }
    // Taken once the load is done; a later difference in one of the seven values makes the next
    // build abandon this model.
    g_sky.after = sky_memory_marks();
    g_sky.editor_model = model;
    g_sky.editor_index = index;
    g_sky.reclaimable = true;
    const SkyMemoryMarks& m = g_sky.after;
    std::fprintf(stderr,
                 "[editor] sky %d loaded (file %u); texture arenas %u/%u bytes free, palette %u, models %d/%d (rewinds %d, abandoned %d)\n",
                 index, file, room(m.a_end, m.a_cursor), room(m.b_end, m.b_cursor), room(m.palette_end, m.palette_cursor),
                 static_cast<int>(m.models), kGameModelSlots, g_sky.rewinds, g_sky.abandoned);
    stage->mSkybox = model;
    g_sky.drawn = index;
    return true;
}

int editor_sky_current() {
    if (!editor_sky_armed()) return -1;
    auto* stage = static_cast<Stage*>(stage_current());
    if (!stage) return -1;
    // Even this query may reset the record, since the level or Stage can have changed since the
    // last call.
    sync(stage);
    return g_sky.drawn;
}

void editor_sky_stats() {
    const SkyMemoryMarks m = sky_memory_marks();
    std::fprintf(stderr,
                 "[editor] sky stats: %d model(s) built, %d rewind(s), %d abandoned, drawing %d, arenaA %u free, arenaB %u free, palette %u free, uploaded %u bytes, models %d/%d\n",
                 g_sky.built, g_sky.rewinds, g_sky.abandoned, g_sky.drawn, room(m.a_end, m.a_cursor), room(m.b_end, m.b_cursor),
                 room(m.palette_end, m.palette_cursor), texture_upload_windows().cleared[1], static_cast<int>(m.models),
                 kGameModelSlots);
    std::fflush(stderr);
}

EditorSkyCounts editor_sky_counts() { return {g_sky.built, g_sky.rewinds, g_sky.abandoned, g_sky.drawn}; }

void editor_sky_reset_for_tests() {
    // Unlike sync(), this zeroes the counters too; no model is freed.
    g_sky = SkySwap{};
    editor_sky_disarm_for_tests();
}

// The sky swap's armed flag, apart from the swap: the editor channel sets it at start and needs
// nothing else of the swap.
namespace {

bool g_armed = false;

}  // namespace

void editor_sky_arm() { g_armed = true; }
bool editor_sky_armed() { return g_armed; }
void editor_sky_disarm_for_tests() { g_armed = false; }
