// A loaded model's spans in video memory, as the wipe trace hashes them: each
// texture where its upload put it, then each palette; a record that would run
// past texture memory gives no span, and the count stops at the room given.
#include <cstdint>

#include "src/fader/fader_services.h"
#include "tests/src/models/model_fixture.h"

namespace {

using namespace modeltest;
namespace sm = synthetic_model;

class ModelVramSpans : public ModelTest {};

TEST_F(ModelVramSpans, TexturesThenPalettesWhereTheUploadPutThem) {
    void* file = load_bmd(sm::bmd());
    Model model;
    model.Model::Construct();
    ModelBase::SetFile(&model, file, 0, -1);
    const BmdHeader* h = bmd_header(file);
    const BmdTexture* t = bmd_ptr<const BmdTexture>(h->textures);
    const BmdPalette* p = bmd_ptr<const BmdPalette>(h->palettes);
    ASSERT_EQ(h->texture_count, 2u);
    ASSERT_EQ(h->palette_count, 1u);

    u32 at[8] = {}, size[8] = {};
    ASSERT_EQ(model_vram_spans(&model, at, size, 8), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(at[i], kTexImageWindow + (t[i].teximage_param & 0xFFFF) * 8) << "texture " << i;
        EXPECT_EQ(size[i], t[i].size) << "texture " << i;
    }
    EXPECT_EQ(at[2], kTexPaletteWindow + p[0].vram_offset);
    EXPECT_EQ(size[2], p[0].size);
    // The spans hold what the upload wrote there.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(std::uintptr_t{at[0]}), bmd_ptr<const u8>(t[0].data), size[0]),
              0);

    u32 two_at[2] = {}, two_size[2] = {};
    EXPECT_EQ(model_vram_spans(&model, two_at, two_size, 2), 2) << "no more spans than the room given";
    EXPECT_EQ(two_at[1], at[1]);
    model.Model::Destroy();
}

TEST_F(ModelVramSpans, ARecordPastTextureMemoryOrNoFileGivesNoSpan) {
    void* file = load_bmd(sm::bmd());
    Model model;
    model.Model::Construct();
    u32 at[8] = {}, size[8] = {};
    EXPECT_EQ(model_vram_spans(&model, at, size, 8), 0) << "a model without a file";
    EXPECT_EQ(model_vram_spans(nullptr, at, size, 8), 0);
    ModelBase::SetFile(&model, file, 0, -1);
    BmdTexture* t = bmd_ptr<BmdTexture>(bmd_header(file)->textures);
    const u32 kept = t[1].size;
    t[1].size = 0x80001;  // from any offset it would leave texture memory
    EXPECT_EQ(model_vram_spans(&model, at, size, 8), 2);
    EXPECT_EQ(size[0], t[0].size);
    EXPECT_EQ(at[1], kTexPaletteWindow + bmd_ptr<BmdPalette>(bmd_header(file)->palettes)[0].vram_offset);
    t[1].size = kept;
    model.Model::Destroy();
}

}  // namespace
