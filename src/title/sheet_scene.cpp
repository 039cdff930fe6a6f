// The sheet screen: the sheet, its two materials, the waves and the eight
// riders, stepped once a frame from the engine's touch, focus cursor and
// states, and the three sheet markers.
#include <cstdio>
#include <cstring>

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/title/camera.h"
#include "src/title/input_history.h"
#include "src/title/layers.h"
#include "src/title/resources.h"
#include "src/title/sheet.h"
#include "src/title/title_screen_services.h"

namespace title {

namespace {

// Builds the sheet screen, advances it and frees it, with one record in the image band holding the
// sheet, materials, waves and riders. A non-null sheet pointer in that record is the sign that the
// scene exists, and the entry points that work on the scene test it first. Each update turns touch
// or focus changes into pushes, moves the waves and the sheet, and only then the riders, whose
// sway and tilt go into the touch items' billboards. Drawing reads the result and changes nothing
// but the sheet's normals.
VX_IMAGE_BAND_OBJECT(SheetSceneRecord, vornax_band_title_sheet_scene, 48);
SheetSceneRecord& scene() { return vornax_band_title_sheet_scene; }

constexpr u32 kEntryBytes = 52;

// The sheet screen's tables from the game's data: the sheet's parameters, its
// three 52-byte entries (the two materials, then the draw position in the
// first 12 bytes of the third), the panel of each material, the wave
// parameters and the parameters of each rider. Null fields are missing.
struct SheetTables {
    const SheetParams* sheet;
    const u8* entries;
    const u8* material_panels;
    const WaveParams* waves;
    const RiderParams* riders;  // kRiders rows
};
SheetTables sheet_tables() {
    return {data_binding<const SheetParams>("title.sheet.params"), data_binding<const u8>("title.sheet.entries"),
            data_binding<const u8>("title.sheet.material_panels"), data_binding<const WaveParams>("title.sheet.waves"),
            data_binding<const RiderParams>("title.sheet.riders")};
}

// Makes material m from the 52-byte entry at 52 x m, so material 1 starts at byte 52. The texture
// word copied from the data is no usable pointer here, so it is always replaced by the panel or by
// null. Without entries the material is untextured and opaque, with colour_a white and colour_b
// left at zero.
SheetMaterial* new_material(const SheetTables* t, u32 m) {
    auto* material = static_cast<SheetMaterial*>(Engine::AllocZeroed(sizeof(SheetMaterial)));
    if (!material) return nullptr;
    if (t && t->entries) {
        std::memcpy(material, t->entries + kEntryBytes * m, sizeof(SheetMaterial));
        material->texture = t->material_panels ? TitlePanels::Panel(t->material_panels[m]) : nullptr;
    } else {
        material->alpha = 31;
        material->colour_a = 0x7fff;
    }
    return material;
}

// Also runs on a half-built record when Create fails, so later fields can still be null here. The
// marker slots belong to the engine and outlive the scene, which is why each is cleared after its
// billboard is deleted.
void free_scene() {
    SheetSceneRecord& s = scene();
    Sheet::Delete(s.sheet);
    for (auto& m : s.materials) Engine::Free(m);
    Waves::Delete(s.waves);
    for (auto& r : s.riders) Rider::Delete(r);
    if (P32<Billboard>* markers = title_engine_sheet_markers()) {
        for (u32 n = 0; n < SheetMarker::kMarkers; ++n) {
            Billboard::Delete(markers[n]);
            markers[n] = nullptr;
        }
    }
    // Clearing the record also clears the sheet pointer, which lets Create build a new scene.
    s = SheetSceneRecord{};
}

// (integer square root of (dx^2 + dy^2) x 4096) / 30: the stylus speed.
fx32 stylus_speed(const TouchHistory* touch) {
    // Widened to 64 bits before squaring so that large deltas cannot overflow. A delta of (30, 40)
    // gives 2500 x 4096, whose root is 3200, and a speed of 106.
    const s64 dx = touch->delta_x, dy = touch->delta_y;
    return static_cast<fx32>(Sqrt64(static_cast<u64>((dx * dx + dy * dy) * 4096)) / 30);
}

struct ColourRow {
    s32 toon_index, frames;
    u16 colour_a, colour_b;
};

const ColourRow& colour_row(s32 top_state) {
    static constexpr ColourRow kRows[4] = {
        {4, 30, 0x7fff, 0x4800}, {5, 60, 0x575c, 0x0178}, {6, 60, 0x631a, 0x7fbf}, {7, 60, 0x7fff, 0x49e0}};
    if (top_state >= 2 && top_state <= 6) return kRows[1];
    if (top_state == 7 || top_state == 8) return kRows[2];
    if (top_state == 9 || top_state == 10) return kRows[3];
    return kRows[0];
}

// Blends material 1 from its present colours, not from a saved start, so a change of top state in
// mid-fade carries on from the colours on show. Material 0 keeps the colours it was made with. The
// light is handled last because its absence ends the function.
void step_colours() {
    const ColourRow& row = colour_row(title_engine_top_state());
    const fx32 p = title_toon_fade_step(row.toon_index, row.frames);
    if (SheetMaterial* m = scene().materials[1]) {
        m->colour_a = ColorLerp555(p, m->colour_a, row.colour_a);
        m->colour_b = ColorLerp555(p, m->colour_b, row.colour_b);
    }
    Light* light = title_engine_light(0);
    const StateCursor* page = title_engine_page_cursor();
    if (!light) return;
    const s32 current = page ? page->current : -1;
    if (current == 10 || current == 11) {
        const u32 frames = page->frames < 30 ? page->frames : 30;
        // Runs from 0 to 4096 over 30 frames and stays there, so frame 15 gives 2048. Page 11
        // heads for a mid grey, 15 of 31 in each channel, and page 10 for white. On other pages
        // white is set at once.
        const fx32 ramp = static_cast<fx32>(frames * 4096 / 30);
        light->colour = ColorLerp555(ramp, light->colour, current == 11 ? 0x3def : 0x7fff);
    } else {
        light->colour = 0x7fff;
    }
}

void step_touch() {
    const TouchHistory* touch = title_engine_touch();
    if (touch && touch->current.touching) {
        // The first frame of a touch pokes at this full strength. From the next frame on it only
        // scales the stylus speed, and the result is capped at 4096 and squared, which weakens
        // slow strokes more than fast ones. A stylus held still pokes with strength 0.
        fx32 s = Engine::GetFlag(0) ? 3000 : 4096;
        if (touch->held_frames >= 1) {
            const fx32 v = title_mul(stylus_speed(touch), s);
            s = v < 4096 ? v : 4096;
            s = title_mul_trunc(s, s);
        }
        SheetScene::Poke(touch->current.x, touch->current.y, s);
        return;
    }
    const StateCursor* focus = title_focus_cursor_state();
    // Frame 0 of the focus state is the frame of the change, so leaving an item gives one push per
    // change as long as the state's counter advances. A touch returns above and takes precedence
    // over this.
    if (!focus || focus->frames != 0) return;
    if (focus->current < 0 || focus->current > 23 || focus->before < 0 || focus->before > 23) return;
    // Billboard positions are 20.12 pixels, while Poke takes whole ones.
    if (const Billboard* left = title_touch_item_billboard(static_cast<u32>(focus->before)))
        SheetScene::Poke(left->x >> 12, left->y >> 12, 2000);
}

}  // namespace

SheetSceneRecord* SheetScene::Get() { return scene().sheet ? &scene() : nullptr; }

void SheetScene::Create() {
    if (scene().sheet) return;
    const SheetTables tables = sheet_tables();
    const SheetTables* t = &tables;
    // Only these three tables are required. Missing entries or panels are tolerated, since
    // new_material and Draw have fallbacks for them.
    if (!t->sheet || !t->waves || !t->riders) {
        std::fprintf(stderr, "[title] sheet: the game data holds no sheet tables; no sheet is made\n");
        return;
    }
    SheetSceneRecord& s = scene();
    // Each step runs only if the ones before it succeeded, and any failure frees the lot. A scene
    // that exists therefore has its waves and all eight riders, and the other functions use them
    // without a null test.
    bool ok = (s.sheet = Sheet::New(kColumns, kRows, kWidth, t->sheet)) != nullptr;
    for (u32 m = 0; ok && m < 2; ++m) ok = (s.materials[m] = new_material(t, m)) != nullptr;
    ok = ok && (s.waves = Waves::New(t->waves));
    for (u32 i = 0; ok && i < kRiders; ++i) ok = (s.riders[i] = Rider::New(&t->riders[i])) != nullptr;
    if (!ok) {
        std::fprintf(stderr, "[title] sheet: no memory for the sheet; none is made\n");
        free_scene();
        return;
    }
    const TitleCamera* camera = title_engine_camera(1);
    for (u32 i = 0; i < kRiders; ++i) PinRider(camera, i);
    if (P32<Billboard>* markers = title_engine_sheet_markers())
        for (u32 n = 0; n < SheetMarker::kMarkers; ++n) markers[n] = SheetMarker::New(n);
    // Runs the whole scene forward 20 steps before the first draw, touch, waves and colour fades
    // included. The riders must be pinned by now, because Update steps them.
    for (int i = 0; i < 20; ++i) Update();
}

void SheetScene::Delete() {
    if (scene().sheet) free_scene();
}

void SheetScene::Poke(s32 x, s32 y, fx32 strength) {
    SheetSceneRecord& s = scene();
    const TitleCamera* camera = title_engine_camera(0);
    if (!s.sheet || !camera) return;
    const s32 v = s.sheet->Nearest(camera, x, y, -1);
    // A touch with no vertex found changes nothing, the waves' pause included.
    if (v < 0) return;
    const u32 columns = s.sheet->Columns();
    // Vertices are stored row after row, so with 15 columns vertex 32 is column 2 of row 2.
    s.sheet->Push(static_cast<u32>(v) % columns, static_cast<u32>(v) / columns, strength);
    // Set afresh and not added to, so repeated pokes hold the pause at 120 instead of piling it
    // up.
    s.waves->pause = 120;
}

void SheetScene::PinRider(const TitleCamera* camera, u32 i) {
    SheetSceneRecord& s = scene();
    const Billboard* item = title_touch_item_billboard(i);
    if (!s.sheet || i >= kRiders || !item || !camera) return;
    // Works on a copy, so the depth, size and projection needed to find the item's place on the
    // sheet leave the real billboard as it was. Size and Project must come before Place, which
    // takes the world centre and extents from the copy.
    Billboard copy = *item;
    copy.depth = -camera->distance;
    copy.Size(camera);
    copy.Project(camera);
    s.riders[i]->Place(&copy.world, copy.world_width, copy.world_height);
    s.riders[i]->Attach(s.sheet);
}

void SheetScene::Update() {
    SheetSceneRecord& s = scene();
    if (!s.sheet) return;
    // Pushes from touch and waves come before the sheet's step so that they act in the same frame.
    // The riders follow the step and so read the sheet's new shape.
    step_touch();
    s.waves->Step(s.sheet);
    s.sheet->Step(2);
    const TitleCamera* camera = title_engine_camera(1);
    for (u32 i = 0; i < kRiders; ++i) {
        // An item in motion state 2 is pinned again every frame, even while hidden, so its rider
        // keeps up with it. The rider's step and pose are skipped for hidden items, which keep
        // their last sway and tilt.
        if (title_touch_item_motion_state(i) == 2) PinRider(camera, i);
        Billboard* item = title_touch_item_billboard(i);
        if (!item || !title_touch_item_visible(i)) continue;
        s.riders[i]->Step(2);
        s.riders[i]->Pose(&item->sway_x, &item->sway_y, &item->tilt1, &item->tilt2);
        item->sway_x = title_mul(item->sway_x, 100);
        item->sway_y = title_mul(item->sway_y, 100);
    }
    step_colours();
}

void SheetScene::Draw() {
    SheetSceneRecord& s = scene();
    if (!s.sheet) return;
    Vec3 position{0, 0, 0};
    if (const u8* entries = sheet_tables().entries) std::memcpy(&position, entries + 2 * kEntryBytes, sizeof(position));
    position.z += 512;
    SheetMesh::Draw(s.sheet, s.materials[0], &position, 1000, 1);
    // Sits between the two layers, so the first is lit with the normals already stored and the
    // second with normals from the present vertices. The layers lie 512 apart in z.
    s.sheet->Normals();
    position.z += 512;
    SheetMesh::Draw(s.sheet, s.materials[1], &position, 1000, 1);
}

// ---- Sheet markers ----

Billboard* SheetMarker::New(u32 n) {
    const s16* x = data_binding<const s16>("title.sheet_markers.x");
    const s16* y = data_binding<const s16>("title.sheet_markers.y");
    const u16* width = data_binding<const u16>("title.sheet_markers.width");
    const u16* height = data_binding<const u16>("title.sheet_markers.height");
    const u32* cells = data_binding<const u32>("title.sheet_markers.cells");
    // The index is checked before any table is read, and one missing table is enough to make no
    // marker.
    if (n >= kMarkers || !x || !y || !width || !height || !cells) return nullptr;
    Billboard* b = Billboard::New(1);
    if (!b) return nullptr;
    b->x = x[n] * 4096;
    b->y = y[n] * 4096;
    b->width = width[n];
    b->height = height[n];
    b->depth = 20;
    b->values[0] = p32_narrow(TitlePanels::Panel(kPanel));
    b->word1 = 3;
    b->words[0] = 0;
    b->words[1] = 1;
    b->cell_offset = cells[n];
    const Billboard* parent = title_touch_item_billboard(kParentItem);
    // Without the parent item or the camera, the marker keeps the plain size from its tables.
    if (const TitleCamera* camera = title_engine_camera(1); parent && camera) parent->SizeUnder(b, camera);
    return b;
}

}  // namespace title
