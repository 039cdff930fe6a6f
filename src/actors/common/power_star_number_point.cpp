// The point on the star's model where its numbers and effects appear: the
// first node's place on the normal model, turned by the star's motion yaw and
// set on its position, raised by the model data's height word. Computed once
// a frame (Behavior clears the cache to the zero vector).
//
// The height word is a word of the star's model file; where the file keeps it
// is the game data's (its key names the word's byte offset). The offset is
// bounded against the loaded file: a place outside it is refused with one
// line and reads 0.
#include <cstdio>
#include <cstring>

#include "hosting/romdata/game_data.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/star_services.h"
#include "src/files/shared_file.h"

namespace {

constexpr fx32 kModelToWorld = 8;  // the node matrices are in model units (world >> 3)
constexpr s32 kHeightWordFactor = 13;

// One line for a place the file cannot hold, once for each place the data
// gives (the star reads its word every frame).
void refuse_place(u32 at, u32 size) {
    static u64 reported = ~0ull;
    const u64 key = u64(at) << 32 | size;
    if (reported == key) return;
    reported = key;
    std::fprintf(stderr,
                 "[star] the model's height word at +%#x does not lie in the star's model file (%u bytes); it reads 0\n",
                 at, size);
}

}  // namespace

s32 star_model_height_word(const PowerStar* star) {
    const u32* place = data_binding<const u32>("power_star.height_word_at");
    const u8* file = star ? star->modelNormal.data.file.get() : nullptr;
    if (!place || !file) return 0;
    const u32 at = *place;
    const u32 size = file_extent(file);
    if (at % 4 != 0 || size < 4 || at > size - 4) {
        refuse_place(at, size);
        return 0;
    }
    s32 word;
    std::memcpy(&word, file + at, sizeof word);
    return word;
}

const Vec3* PowerStar::GetNumberPoint() {
    if (numberPoint.x != 0 || numberPoint.y != 0 || numberPoint.z != 0) return &numberPoint;
    Vec3 offset{0, 0, 0};
    if (const Matrix4x3* first = modelNormal.data.matrices.get()) {
        // The node's translation is its offset from the model's root, in model
        // units.
        offset = {fx32(u32(first->m[3][0]) * kModelToWorld), fx32(u32(first->m[3][1]) * kModelToWorld),
                  fx32(u32(first->m[3][2]) * kModelToWorld)};
    }
    Vec3 at{};
    Vec3::RotateYAdd(&at, &position, motionAngle[1], &offset);
    at.y += kHeightWordFactor * star_model_height_word(this);
    numberPoint = at;
    return &numberPoint;
}
