// What the cast members read of the game data: their model files and file
// lists, cast 25's three places, the animation-set table and the flights'
// points. The birds (casts 26-45) take the castle grounds' bird files by
// number, their one-entry animation list kept in the console image.
#include <cstddef>
#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/castle/bird.h"
#include "src/actors/castle/grounds_services.h"
#include "src/cutscene/cutscene_object_services.h"

namespace {

constexpr u8 kOneFile = 1, kVariantFiles = 13;

struct BirdFiles {
    P32<SharedFilePtr> anims[1];
};
VX_IMAGE_BAND_OBJECT(BirdFiles, vornax_band_cutscene_bird_files, 16);

using FileList = DataTable<P32<SharedFilePtr>>;

// Every entry of the list's first `count` names a file reference of the game
// data.
bool whole_list(const FileList& list, u8 count) {
    if (list.count < count) return false;
    for (u8 i = 0; i < count; ++i) {
        const u8* ref = reinterpret_cast<const u8*>(list[i].get());
        const GameDataSpan span = game_data_span(ref);
        if (!ref || !span.begin || static_cast<std::size_t>(span.end - ref) < sizeof(SharedFilePtr)) return false;
    }
    return true;
}

CutsceneCastFiles animated(u32 cast, SharedFilePtr* model, const FileList& anims, const FileList& tex_anims, u8 count) {
    if (!model) return {};
    if (!whole_list(anims, count) || !whole_list(tex_anims, count)) {
        static bool told = false;
        if (!told)
            std::fprintf(stderr,
                         "[cutscene] cast %u: a file list names no file reference of the game data; the cast is not "
                         "built\n",
                         cast);
        told = true;
        return {};
    }
    return {model, anims.rows, count, tex_anims.rows, count};
}

CutsceneCastFiles simple(SharedFilePtr* model) { return {model, nullptr, 0, nullptr, 0}; }

// A handle whose file id is 0 names no file (the file table had none for it).
CutsceneCastFiles bird() {
    SharedFilePtr* model = castle_file_handle(kBirdModelFile);
    SharedFilePtr* anim = castle_file_handle(kBirdAnimFile);
    if (!model || !anim || model->file_id == 0 || anim->file_id == 0) return {};
    vornax_band_cutscene_bird_files.anims[0] = anim;
    return {model, vornax_band_cutscene_bird_files.anims, kOneFile, nullptr, 0};
}

}  // namespace

CutsceneCastFiles cutscene_cast_files(u32 cast, bool variant) {
    switch (cast) {
        case 18:
            return animated(cast, data_binding<SharedFilePtr>("cutscene.cast_18.model"),
                            data_table<P32<SharedFilePtr>>("cutscene.cast_18.animations"),
                            data_table<P32<SharedFilePtr>>("cutscene.cast_18.texture_animations"), kOneFile);
        case 19:
            if (variant)
                return animated(cast, data_binding<SharedFilePtr>("cutscene.cast_19.model"),
                                data_table<P32<SharedFilePtr>>("cutscene.cast_19.variant_animations"),
                                data_table<P32<SharedFilePtr>>("cutscene.cast_19.variant_texture_animations"), kVariantFiles);
            return animated(cast, data_binding<SharedFilePtr>("cutscene.cast_19.model"),
                            data_table<P32<SharedFilePtr>>("cutscene.cast_19.animations"),
                            data_table<P32<SharedFilePtr>>("cutscene.cast_19.texture_animations"), kOneFile);
        case 20: return simple(data_binding<SharedFilePtr>("cutscene.cast_20.model"));
        case 21: return simple(data_binding<SharedFilePtr>("cutscene.cast_21.model"));
        case 22: return simple(data_binding<SharedFilePtr>("cutscene.cast_22.model"));
        case 23: return simple(data_binding<SharedFilePtr>("cutscene.cast_23.model"));
        case 24: return simple(data_binding<SharedFilePtr>("cutscene.cast_24.model"));
        case 25: return simple(data_binding<SharedFilePtr>("cutscene.cast_25.model"));
        default: return cast >= 26 && cast <= 45 ? bird() : CutsceneCastFiles{};
    }
}

const Vec3* cutscene_cast25_points() { return data_binding<const Vec3>("cutscene.cast_25.points"); }

AnimSetTable cutscene_anim_set_table() {
    const DataTable<const AnimSetEntry> t = data_table<const AnimSetEntry>("cutscene.anim_sets");
    return {t.rows, t.count};
}

const CutsceneFlightPoints* cutscene_flight_points() {
    return data_binding<const CutsceneFlightPoints>("cutscene.flight_points");
}
