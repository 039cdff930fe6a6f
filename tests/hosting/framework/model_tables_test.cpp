// The model tables' destroy words: the blend animation's member words destroy
// the whole object, and the words seat_model_tables writes run the model
// classes' own destructor (noted on its way), giving a freed object's block
// back to the game heap.
#include <gtest/gtest.h>

#include <string>

#include "hosting/framework/framework_tables.h"
#include "hosting/models/model_services.h"
#include "src/models/animation.h"
#include "src/models/model.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_heap.h"
#include "test_wraps.h"

// Where the blend animation's embedded animation lies (the framework's
// services, whose heap slots this unit's heap header names otherwise).
u32 blend_anim_member_offset();

namespace {

const void* g_destroyed;
std::string g_destroy;

}  // namespace

// The model classes' destructor, noted on its way to its own body.
extern "C" void* REAL_model_class_destroy(ModelTable table, Model* model, bool free);
extern "C" void* WRAP_model_class_destroy(ModelTable table, Model* model, bool free) {
    g_destroyed = model;
    g_destroy = std::to_string(static_cast<int>(table)) + (free ? " free" : " destroy");
    return REAL_model_class_destroy(table, model, free);
}

namespace {

u32 free_bytes(Heap* heap) { return static_cast<ExpandingHeap*>(heap)->expanding()->GetTotalFreeSize(); }

// A blend animation from the game heap, as the game makes one.
BlendModelAnim* new_blend_anim() {
    auto* m = static_cast<BlendModelAnim*>(Memory::operator_new(sizeof(BlendModelAnim)));
    m->Construct();
    return m;
}

TEST(ModelTables, BlendMemberWordsDestroyTheWholeObject) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        Heap* heap = game_heap::install(game_heap::region<1u << 20>(), 1u << 20);
        c.expect(heap != nullptr, "a game heap");
        if (!heap) return;
        seat_model_anim_tables();
        seat_model_tables();
        ModelSeat& t = image_model_table(ModelTable::BlendModelAnim);
        struct Case {
            int word;
            std::string want;
            bool freed;
        };
        for (const Case& k : {Case{10, std::to_string(static_cast<int>(ModelTable::BlendModelAnim)) + " destroy", false},
                              Case{11, std::to_string(static_cast<int>(ModelTable::ModelAnim2)) + " free", true}}) {
            const std::string what = "word " + std::to_string(k.word);
            BlendModelAnim* object = new_blend_anim();
            // The embedded animation lies right after the model.
            void* member = reinterpret_cast<u8*>(object) + blend_anim_member_offset();
            c.expect(member == static_cast<void*>(static_cast<Animation*>(&object->anim)), what + ": the member");
            const u32 free_before = free_bytes(heap);
            auto* e = reinterpret_cast<void* (*)(void*)>(static_cast<std::uintptr_t>(t.word[k.word]));
            g_destroyed = nullptr;
            c.expect(e(member) == object, what + ": gives the whole object");
            c.expect(g_destroyed == object, what + ": destroys the whole object");
            c.eq(g_destroy, k.want, what);
            c.eq(free_bytes(heap) > free_before, k.freed, what + ": the block given back");
        }
        // seat_model_tables wrote the destroy words over the empty bodies.
        static BlendModelAnim kept;
        kept.Construct();
        auto* d0 = reinterpret_cast<void* (*)(void*)>(static_cast<std::uintptr_t>(t.word[0]));
        d0(&kept);
        c.eq(g_destroy, std::to_string(static_cast<int>(ModelTable::BlendModelAnim)) + " destroy", "word 0");
        auto* transformer = static_cast<TextureTransformer*>(Memory::operator_new(sizeof(TextureTransformer)));
        TextureTransformer_Construct(transformer);
        const u32 free_before = free_bytes(heap);
        auto* tt = reinterpret_cast<void* (*)(void*)>(
            static_cast<std::uintptr_t>(image_model_table(ModelTable::TextureTransformer).word[0]));
        tt(transformer);
        c.eq(g_destroy, std::to_string(static_cast<int>(ModelTable::TextureTransformer)) + " free", "the transformer");
        c.expect(free_bytes(heap) > free_before, "the transformer's block given back");
    });
}

}  // namespace
