// The model seats' words (and that a second run changes nothing), the
// embedded part's destructor pair, the set-file, render and box traces under
// their switches, the palette-upload line and the register routines. The
// seated bodies are the model classes' own over the synthetic model; each call
// a case counts is noted on its way to its own body.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/models/model_entries.h"
#include "hosting/models/model_seats.h"
#include "hosting/models/model_services.h"
#include "hosting/static_init.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"
#include "src/g3d/g3.h"
#include "tests/src/models/model_fixture.h"
#include "tests/support/fresh_process.h"
#include "test_wraps.h"

namespace {

// Filled by the wrappers below in the order the bodies are entered. It outlives a case, so a case
// clears it just before the calls it counts.
std::vector<std::string> g_calls;
const void* g_destroyed;
std::string g_which_destroy;

void call(const std::string& what) { g_calls.push_back(what); }
// Keeps just the latest note: a destructor entered later overwrites an earlier one, so a case sees
// the last one entered.
void destroyed(const void* object, const char* which) {
    g_destroyed = object;
    g_which_destroy = which;
}

}  // namespace

// The model classes' bodies the seats and the entries forward to, each noted
// on its way there (the linker routes the seats' and entries' calls here).
extern "C" {
void REAL_model_do_set_file(Model* model, void* file, s32 a, s32 b);
// The note is made before the real body runs, so calls made inside that body follow their caller
// in the list. The arguments are part of the note, which lets a case tell one set-file from
// another.
void WRAP_model_do_set_file(Model* model, void* file, s32 a, s32 b) {
    call("DoSetFile " + std::to_string(a) + " " + std::to_string(b));
    REAL_model_do_set_file(model, file, a, b);
}
void REAL_model_base_set_file(Model* model, void* file, s32 a, s32 b);
void WRAP_model_base_set_file(Model* model, void* file, s32 a, s32 b) {
    call("ModelBase::SetFile " + std::to_string(a) + " " + std::to_string(b));
    REAL_model_base_set_file(model, file, a, b);
}
void* REAL_shared_file_load_bmd(void* file_pointer);
// The loaded pointer goes back unchanged, since the set-file case compares what model_loadfile
// hands out with the file itself.
void* WRAP_shared_file_load_bmd(void* file_pointer) {
    call("LoadBMD");
    return REAL_shared_file_load_bmd(file_pointer);
}
void REAL_model_render(Model* model, const fx32* scale);
void WRAP_model_render(Model* model, const fx32* scale) {
    call("Model::Render");
    REAL_model_render(model, scale);
}
void REAL_model_anim_update_verts(Model* model);
void WRAP_model_anim_update_verts(Model* model) {
    call("ModelAnim::UpdateVerts");
    REAL_model_anim_update_verts(model);
}
void REAL_model_anim_virtual10(Model* model, const fx32* root);
void WRAP_model_anim_virtual10(Model* model, const fx32* root) {
    call("ModelAnim::Virtual10");
    REAL_model_anim_virtual10(model, root);
}
void REAL_model_anim_render(Model* model, const fx32* scale);
void WRAP_model_anim_render(Model* model, const fx32* scale) {
    call("ModelAnim::Render");
    REAL_model_anim_render(model, scale);
}
void REAL_model_anim_virtual18(Model* model, const fx32* root, const fx32* scale);
// Virtual18 reaches Virtual10 on its way, so one call of this leaves two notes, this one first.
void WRAP_model_anim_virtual18(Model* model, const fx32* root, const fx32* scale) {
    call("ModelAnim::Virtual18");
    REAL_model_anim_virtual18(model, root, scale);
}
void* REAL_model_anim_destroy(Model* model);
// Destructors are noted by object address as well as by name, so that a case can tell whether the
// whole object was reached or just its embedded part.
void* WRAP_model_anim_destroy(Model* model) {
    destroyed(model, "anim D1");
    return REAL_model_anim_destroy(model);
}
void* REAL_model_anim_destroy_and_free(Model* model);
void* WRAP_model_anim_destroy_and_free(Model* model) {
    destroyed(model, "anim D0");
    return REAL_model_anim_destroy_and_free(model);
}
void* REAL_model_anim2_destroy(Model* model);
void* WRAP_model_anim2_destroy(Model* model) {
    destroyed(model, "anim2 D1");
    return REAL_model_anim2_destroy(model);
}
void* REAL_model_anim2_destroy_and_free(Model* model);
void* WRAP_model_anim2_destroy_and_free(Model* model) {
    destroyed(model, "anim2 D0");
    return REAL_model_anim2_destroy_and_free(model);
}
void* REAL_shadow_model_destroy(Model* model);
void* WRAP_shadow_model_destroy(Model* model) {
    destroyed(model, "shadow");
    return REAL_shadow_model_destroy(model);
}
// The palette upload is the 3D engine's own, noted on its way there.
void REAL_gx_load_tex_palette(const void* data, u32 offset, u32 size);
// Offset and size are noted in decimal, so an upload to 0x1A30 of 0x200 bytes would read "palette
// 6704 512".
void WRAP_gx_load_tex_palette(const void* data, u32 offset, u32 size) {
    call("palette " + std::to_string(offset) + " " + std::to_string(size));
    REAL_gx_load_tex_palette(data, offset, size);
}
}

namespace {

namespace sm = synthetic_model;
using modeltest::ModelTest;

// Matrix entries are fixed point with 4096 standing for 1.0. The first three rows are the axes and
// the fourth is the position, here the origin.
constexpr Matrix4x3 kIdentity = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 0, 0}}};

// The address of a function as the 32-bit word a table holds, so that a table word can be compared
// with the entry expected in it.
template <class F> u32 w(F* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

// Returns a copy, so a snapshot taken before a later install still shows the earlier words.
std::vector<u32> words(ModelTable t) {
    const ModelSeat& s = image_model_table(t);
    return {s.word, s.word + ModelSeat::words};
}

// The four tables as a case found them, put back when it ends.
class SavedModelTables {
public:
    // Must be built before a case writes to the tables, because it saves whatever they hold at
    // that moment.
    SavedModelTables() {
        for (ModelTable t : kTables) saved_.push_back(words(t));
    }
    // Running from a destructor, the restore also happens when a case returns early. Without it,
    // later cases in the same process would dispatch through the marker words.
    ~SavedModelTables() {
        for (std::size_t i = 0; i < kTables.size(); ++i)
            std::memcpy(image_model_table(kTables[i]).word, saved_[i].data(), sizeof(u32) * ModelSeat::words);
    }

private:
    // The position in this array is what pairs a table with its saved words, so saving and
    // restoring both have to walk it in the same order.
    static constexpr std::array<ModelTable, 4> kTables = {ModelTable::Model, ModelTable::ModelAnim,
                                                          ModelTable::ModelAnim2, ModelTable::ShadowModel};
    std::vector<std::vector<u32>> saved_;
};

// Fills the four tables with one marker value, installs, and reads from each word whether it was
// replaced. Comparing against the marker finds a missing write and a stray write alike.
TEST(ModelSeats, WordsWrittenAndOnlyThose) {
    using namespace model_slot;
    SavedModelTables keep;
    for (ModelTable t : {ModelTable::Model, ModelTable::ModelAnim, ModelTable::ModelAnim2, ModelTable::ShadowModel}) {
        ModelSeat& s = image_model_table(t);
        for (u32& x : s.word) x = 0x02100000u;  // the cartridge's words
    }
    model_seats_install();
    model_dispatch_tables_install();
    // These snapshots serve twice: for the checks of single words, and as the reference for the
    // second install at the end.
    const std::vector<u32> model = words(ModelTable::Model), anim = words(ModelTable::ModelAnim),
                           anim2 = words(ModelTable::ModelAnim2), shadow = words(ModelTable::ShadowModel);
    const u32 rom = 0x02100000u;
    // Model: 2 to 5 only.
    for (int k = 0; k < 14; ++k) {
        const bool written = k >= 2 && k <= 5;
        // Both sides are truth values, so the check fails when a word from 2 to 5 kept the marker
        // and also when a word outside that range lost it.
        EXPECT_EQ(model[k] != rom, written) << "Model word " << k;
    }
    EXPECT_EQ(model[2], w(entry<DoSetFile, &model_do_set_file_entry>));
    EXPECT_EQ(model[5], w(entry<Render, &model_render_entry>));
    // ModelAnim: 0-6, 10, 11; ModelAnim2: 0-6, 12, 13; shared bodies in 0-6.
    for (int k = 0; k < 14; ++k) {
        // The two classes part ways after word 6. Word 10, for example, must be written in
        // ModelAnim's table and still hold the marker in ModelAnim2's, while word 12 is the other
        // way round.
        EXPECT_EQ(anim[k] != rom, k <= 6 || k == 10 || k == 11) << "ModelAnim word " << k;
        EXPECT_EQ(anim2[k] != rom, k <= 6 || k == 12 || k == 13) << "ModelAnim2 word " << k;
        if (k <= 6) {
            EXPECT_EQ(anim[k], anim2[k]) << k;
        }
    }
    // Words 0 and 1 get bodies that do nothing, which is why the dispatch case below gets null
    // from Destroy on a whole animated model.
    EXPECT_EQ(anim[0], w(empty<Destroy>));
    EXPECT_EQ(anim[1], w(empty<DestroyAndFree>));
    EXPECT_EQ(anim[2], model[2]) << "one set-file body in all three tables";
    // Word 3 is where the animated models differ from the plain one, although word 2 beside it is
    // shared.
    EXPECT_NE(anim[3], model[3]);
    // ShadowModel: slot 0 only.
    for (int k = 0; k < 14; ++k) EXPECT_EQ(shadow[k] != rom, k == 0) << "ShadowModel word " << k;
    // A second run leaves everything as it was.
    model_seats_install();
    model_dispatch_tables_install();
    EXPECT_EQ(words(ModelTable::Model), model);
    EXPECT_EQ(words(ModelTable::ModelAnim), anim);
    EXPECT_EQ(words(ModelTable::ModelAnim2), anim2);
    EXPECT_EQ(words(ModelTable::ShadowModel), shadow);
}

// The synthetic model's files and objects in the fixture's heap, the seats
// as the program seats them, the 3D engine in its default state.
class ModelSeatDraw : public ModelTest {
protected:
    // The notes are globals and would otherwise carry over from the case before. The base SetUp
    // runs first, ahead of the engine state and of anything a case allocates.
    void SetUp() override {
        ModelTest::SetUp();
        G3::InitDefaultState(31);
        g_calls.clear();
        g_destroyed = nullptr;
        g_which_destroy.clear();
    }
    // Takes raw heap memory and runs T's own Construct on it. No C++ destructor is tied to the
    // result, so the block stays allocated until a case gives it back.
    template <class T> T* make() {
        auto* object = static_cast<T*>(Memory::AllocFromHeap(sizeof(T), 4, nullptr));
        EXPECT_NE(object, nullptr);
        object->T::Construct();
        return object;
    }
    // Compared before and after a destructor, this shows whether blocks really went back to the
    // heap.
    u32 free_bytes() const { return heap_total_free(heap); }
};

// First checks that slot calls on an animated model arrive at the noted bodies, then that
// destructor calls on the embedded part act on the object around it, and last that the shadow's
// destructor takes it off the list.
TEST_F(ModelSeatDraw, DispatchReachesTheMethodsAndThePartPairTheWholeObject) {
    using namespace model_slot;
    void* file = load_bmd(sm::bmd());
    ModelAnim* object = make<ModelAnim>();
    ModelBase::SetFile(object, file, 0, -1);
    ASSERT_NE(object->node_buffer.get(), nullptr);
    // Setting a file up leads to UpdateVerts by itself, so the notes are cleared to leave just the
    // four slot calls and what they cause.
    g_calls.clear();
    slot_call<UpdateVerts>(object);
    slot_call<Virtual10>(object, static_cast<const fx32*>(nullptr));
    slot_call<Render>(object, static_cast<const fx32*>(nullptr));
    slot_call<Virtual18>(object, &kIdentity.m[0][0], static_cast<const fx32*>(nullptr));
    // A draw evaluates the bones through the object's own slots first.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ModelAnim::UpdateVerts", "ModelAnim::Virtual10", "ModelAnim::Render",
                                                 "ModelAnim::UpdateVerts", "ModelAnim::Virtual18",
                                                 "ModelAnim::Virtual10"}));
    // Each square is two triangles, so one draw adds 4. Render and Virtual18 draw once each, which
    // makes 8; the two other calls add none.
    EXPECT_EQ(frame_triangle_count(), 8u) << "two draws of the model's two squares";
    model_dispatch_tables_install();
    EXPECT_EQ(slot_call<Destroy>(object), nullptr) << "an empty body until the destructor words are seated";
    EXPECT_NE(object->node_buffer.get(), nullptr) << "the empty body destroys nothing";

    // Through the embedded animation part's own table, the pair runs the
    // whole object's destructors: the complete one leaves the object's block,
    // the deleting one gives it back too.
    struct Case {
        bool second;  // a ModelAnim2
        bool free;    // the deleting destructor
        const char* which;
    };
    const Case cases[] = {
        {false, false, "anim D1"}, {false, true, "anim D0"}, {true, false, "anim2 D1"}, {true, true, "anim2 D0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        // Taken before the object and its node buffer exist, so coming back to this figure means
        // that both were returned.
        const u32 before = free_bytes();
        ModelAnim* whole = c.second ? make<ModelAnim2>() : make<ModelAnim>();
        ModelBase::SetFile(whole, file, 0, -1);
        ASSERT_NE(whole->node_buffer.get(), nullptr);
        // From here the calls start at the embedded part, not at the object. The two classes have
        // their own offset functions, and the distance has to agree with the one for the class at
        // hand.
        Animation* part = &whole->anim;
        EXPECT_EQ(reinterpret_cast<u8*>(part) - reinterpret_cast<u8*>(whole),
                  std::ptrdiff_t(c.second ? model_anim2_part_offset() : model_anim_part_offset()));
        // Blocks freed in one round may be handed out again at the same address in the next, so a
        // stale pointer left here could pass for a fresh note.
        g_destroyed = nullptr;
        void* back = c.free ? slot_call<DestroyAndFree>(part) : slot_call<Destroy>(part);
        // Both destructors return the address of the whole object, not of the part. After the
        // deleting one it is just a number to compare and must not be read through.
        EXPECT_EQ(back, whole);
        EXPECT_EQ(g_destroyed, whole);
        EXPECT_EQ(g_which_destroy, c.which);
        if (c.free) {
            EXPECT_EQ(free_bytes(), before) << "the node buffer and the object back in the heap";
        } else {
            EXPECT_EQ(whole->node_buffer.get(), nullptr) << "the node buffer freed";
            EXPECT_LT(free_bytes(), before) << "the object's own block kept";
            // The complete destructor leaves the storage to its caller. Freeing it here brings the
            // heap back to its starting figure, so the next round begins level.
            Memory::FreeToHeap(whole, nullptr);
            EXPECT_EQ(free_bytes(), before);
        }
    }

    // The shadow's destructor unlinks it from the shadow list.
    List_UnlinkAll();
    ShadowModel* shadow = make<ShadowModel>();
    ShadowList_Add(shadow, &kIdentity, 0, 0, 0, 0);
    ASSERT_EQ(shadow_list_head(), shadow);
    EXPECT_EQ(slot_call<Destroy>(shadow), shadow);
    EXPECT_EQ(g_which_destroy, "shadow");
    EXPECT_EQ(shadow_list_head(), nullptr);
    List_UnlinkAll();
}

// Runs the same calls with the switch on and off. The trace lines may differ between the runs, but
// the calls made and the reference count may not.
TEST_F(ModelSeatDraw, SetFileLinesOnlyUnderTheSwitch) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "PORT_TRACE_SETFILE set" : "unset");
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            if (on) {
                env_set("PORT_TRACE_SETFILE", "");
            } else {
                env_unset("PORT_TRACE_SETFILE");
            }
            void* file = load_bmd(sm::bmd());
            ModelAnim2* m = make<ModelAnim2>();
            // A reference that four users hold already: the load hands out
            // its file and counts a fifth.
            auto* fp = static_cast<SharedFilePtr*>(Memory::AllocFromHeap(sizeof(SharedFilePtr), 4, nullptr));
            c.expect(fp != nullptr, "the reference");
            fp->file_id = 1558;
            // Starting at 4 makes both counts visible in the trace: refs=4 on the way in and
            // refs=5 on the way out.
            fp->ref_count = 4;
            fp->pad = 0;
            fp->data = file;
            g_calls.clear();
            // Capturing starts after the setup, so the text holds lines from the four traced calls
            // alone.
            StderrCapture err;
            // This goes straight through the slot, so it leaves a DoSetFile note without a
            // ModelBase::SetFile note before it. The call through model_setfile further down
            // leaves both.
            slot_call<model_slot::DoSetFile>(m, file, 3, -1);
            c.expect(m->node_buffer.get() != nullptr, "the model set up from its file");
            c.eq(model_loadfile(fp), file, "loaded file");
            c.eq(unsigned(fp->ref_count), 5u, "references");
            model_setfile(reinterpret_cast<Model*>(m), file, 1, 7);
            // With no model there is no table to read, so the trace shows (nil) for the object,
            // its table and its slot. ModelBase::SetFile is entered, but no DoSetFile follows.
            model_setfile(nullptr, file, 1, 8);
            const ModelSeat& a2 = image_model_table(ModelTable::ModelAnim2);
            void* const model_vt = &image_model_table(ModelTable::Model);
            char want[2048];
            // The lines are listed in the order of the calls. The model_setfile on m gives two
            // lines, its own and then the one from the DoSetFile it leads to, while the call with
            // no model gives one.
            std::snprintf(want, sizeof want,
                          "  dosetfile self=%p f=%p a=3 b=-1\n"
                          "  model_loadfile fp=%p id=1558 refs=4\n"
                          "    model_loadfile -> buf=%p refs=5\n"
                          "  setfile self=%p vt=%p slot1=%p bmd=%p b=7 (model_vt=%p ma2_vt=%p)\n"
                          "  dosetfile self=%p f=%p a=1 b=7\n"
                          "  setfile self=(nil) vt=(nil) slot1=(nil) bmd=%p b=8 (model_vt=%p ma2_vt=%p)\n",
                          static_cast<void*>(m), file, static_cast<void*>(fp), file, static_cast<void*>(m),
                          static_cast<const void*>(&a2), p32_widen<void>(a2.word[1]), file, model_vt,
                          static_cast<const void*>(&a2), static_cast<void*>(m), file, file, model_vt,
                          static_cast<const void*>(&a2));
            // Kept apart from the trace lines because this message is expected whether the switch
            // is set or not.
            char refused[160];
            std::snprintf(refused, sizeof refused, "[model] set-file asked of no model (file %p); nothing is set up\n",
                          file);
            c.eq(err.text(), (on ? std::string(want) : std::string()) + refused, "lines");
            // The lists are compared as printed text, so a mismatch shows both in full. The same
            // list is expected in both runs.
            c.eq(::testing::PrintToString(g_calls),
                 ::testing::PrintToString(std::vector<std::string>{
                     "DoSetFile 3 -1", "ModelAnim::UpdateVerts", "LoadBMD", "ModelBase::SetFile 1 7",
                     "DoSetFile 1 7", "ModelAnim::UpdateVerts", "ModelBase::SetFile 1 8"}),
                 "calls (a set-file of no model still reaches ModelBase::SetFile)");
        });
    }
}

// Renders one model without a file and one with, and compares the whole trace. The first must give
// a matrix line with zero counts and no bone line.
TEST_F(ModelSeatDraw, RenderMatrixLines) {
    EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
        env_set("VORNAX_TRACE_ACTOR_MAT", "1");
        void* file = load_bmd(sm::bmd());
        Model* bare = make<Model>();  // no file: no bones and no node matrices
        Model* m = make<Model>();
        ModelBase::SetFile(m, file, 0, -1);
        c.expect(m->data.matrices.get() != nullptr, "node matrices");
        for (int i = 0; i < 12; ++i) {
            // Twelve different values, from 100 at row 0, column 0 to 1200 at row 3, column 2, so
            // that swapped rows or columns would show in the printed line.
            bare->transform.m[i / 3][i % 3] = (i + 1) * 100;
            m->transform.m[i / 3][i % 3] = (i + 1) * 100;
        }
        // The expected lines show a single scale number, 4096, which is the first of these three.
        const fx32 scale[3] = {4096, 0, 0};
        g_calls.clear();
        StderrCapture err;
        model_render_entry(bare, scale);
        model_render_entry(m, scale);
        const char* rows = " | 100 200 300 | 400 500 600 | 700 800 900 | 1000 1100 1200\n";
        char mat[256];
        // The shift is expected to be the first byte of the model file, so it is read from there
        // and not written out as a number.
        std::snprintf(mat, sizeof mat, "  [amat] file %p shift %u bones %d scale 4096", file, unsigned(sm::bmd()[0]),
                      sm::kBones);
        // The first node matrix is the root bone's, at the model's origin.
        c.eq(err.text(),
             std::string("  [amat] file (nil) shift 0 bones 0 scale 4096") + rows + mat + rows +
                 "  [abone] 4096 0 0 | 0 4096 0 | 0 0 4096 | 0 0 0\n",
             "lines");
        // Both renders reach the real body, including the one of the model without a file.
        c.eq(g_calls.size(), 2u, "renders");
    });
}

// Where a point of the scene lands in the picture: the camera 8 back, a
// 40-degree vertical field, aspect 4:3, the viewport over the whole picture.
struct Projected {
    double x, y;
};
// Works the projection out apart from the renderer. 3849 and 1401 are the cosine and sine of 20
// degrees, half the field, in units of 1/4096, so g is about 2.747. The last step turns y over
// because picture rows count downwards: the point (0, 1, 0) has ny of about 0.343 and lands about
// 0.328 of the height from the top.
Projected project(double x, double y, double z) {
    const double g = 3849.0 / 1401.0, aspect = 5461.0 / 4096.0, depth = 8.0 - z;
    const double nx = x * g / aspect / depth, ny = y * g / depth;
    return {(nx + 1.0) * 0.5 * picture_width, (1.0 - (ny + 1.0) * 0.5) * picture_height};
}

// Follows the report's table of files from empty to full: a file seen before is silent, a new one
// reports once, and with 32 files recorded a further file reports every time because it can't be
// remembered.
TEST_F(ModelSeatDraw, BoxReportOncePerFileUntilTheTableIsFull) {
    EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
        env_set("VORNAX_ACTOR_BOX", "1");
        // Forty files of the model, each drawn by a model of its own behind
        // the camera, where no triangle of it reaches the frame.
        constexpr int kModels = 40;
        void* files[kModels];
        Model* models[kModels];
        for (int i = 0; i < kModels; ++i) {
            // Each model gets a load of its own, since the report tells files apart and not
            // models.
            files[i] = load_bmd(sm::bmd());
            models[i] = make<Model>();
            ModelBase::SetFile(models[i], files[i], 0, -1);
            // At z = 16 the depth from the camera at z = 8 is 8 - 16 = -8, behind it.
            models[i]->transform.m[3][2] = 16 << 12;
        }
        const unsigned shift = sm::bmd()[0];
        auto draw = [&](int i) { model_render_entry(models[i], nullptr); };
        auto none = [&](int i) {
            char line[128];
            std::snprintf(line, sizeof line, "[abox] file %p shift %u: NO TRIANGLES\n", files[i], shift);
            return std::string(line);
        };
        {
            StdoutCapture out;
            draw(0);
            draw(0);
            c.eq(out.text(), none(0), "no triangles, once");
        }
        {
            // Model 1 in front of the camera, at (1, -1, -1.98).
            Model* front = models[1];
            front->transform.m[3][0] = 1 << 12;
            front->transform.m[3][1] = -(1 << 12);
            // This is -8093, or about -1.976 in scene units. The report is expected to print -2,
            // so the position has to be rounded; cutting the fraction off would give -1.
            front->transform.m[3][2] = -(2 << 12) + 99;
            // Drawn through the class body and not through the reporting entry, so 4 triangles are
            // in the frame already while the file is still unreported. The line must say 4 tris,
            // not 8.
            Model::Render(front, nullptr);  // drawn before: not counted
            const u32 before = frame_triangle_count();
            c.eq(before, 4u, "the earlier draw's triangles");
            StdoutCapture out;
            draw(1);
            const std::string text = out.text();
            c.eq(frame_triangle_count(), 2 * before, "the draw's triangles");
            char prefix[128];
            std::snprintf(prefix, sizeof prefix, "[abox] file %p shift %u scene(1,-1,-2) 4 tris screen x[", files[1],
                          shift);
            c.eq(text.substr(0, std::strlen(prefix)), std::string(prefix), "triangle line");
            int x0 = 0, x1 = 0, y0 = 0, y1 = 0, h = 0;
            // The fixed part was compared exactly above; the box numbers are read back for a
            // looser check. The min keeps the start inside the text when the report came out
            // shorter than the prefix.
            c.eq(std::sscanf(text.c_str() + std::min(text.size(), std::strlen(prefix)), "%d..%d] y[%d..%d] h=%d", &x0,
                             &x1, &y0, &y1, &h),
                 5, "the box's numbers");
            c.expect(!text.empty() && text.back() == '\n', "one line");
            // The model's two squares span x -2 to 2.25 and y -0.75 to 0.75.
            const double z = (-(2 << 12) + 99) / 4096.0;
            // The corners are the model's extent moved by its position: x from -1 to 3.25 and y
            // from -0.25 down to -1.75. The higher y goes into lo because it has the smaller
            // picture row. For lo, x comes to about 0.397 of the picture's width.
            const Projected lo = project(-2.0 + 1.0, 0.75 - 1.0, z), hi = project(2.25 + 1.0, -0.75 - 1.0, z);
            // The report prints whole numbers while the projection gives fractions, so a
            // difference of up to one pixel passes.
            auto near = [&](double got, double want, const char* what) {
                c.expect(std::fabs(got - want) <= 1.0,
                         std::string(what) + " " + std::to_string(got) + " not near " + std::to_string(want));
            };
            near(x0, lo.x, "x from");
            near(x1, hi.x, "x to");
            near(y0, lo.y, "y from");
            near(y1, hi.y, "y to");
            near(h, hi.y - lo.y, "height");
        }
        // Files 2..31 fill the table; 32 and later report on every draw.
        {
            StdoutCapture out;
            std::string lines;
            // Files 0 and 1 hold two entries already, and these 30 bring the table to 32.
            for (int i = 2; i < 32; ++i) {
                draw(i);
                lines += none(i);
            }
            c.eq(out.text(), lines, "one line for each new file");
        }
        StdoutCapture out;
        // File 5 is in the table and stays silent. File 32 found no room, so its second draw
        // reports again.
        draw(5);
        draw(32);
        draw(32);
        draw(33);
        c.eq(out.text(), none(32) + none(32) + none(33), "after the 32nd file");
    });
}

// The upload has to happen with and without the log; the switch decides on the line alone.
TEST(ModelEntries, PaletteUploadLine) {
    for (const bool on : {false, true}) {
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            if (on) {
                env_set("VORNAX_TEX_LOG", "1");
            } else {
                env_unset("VORNAX_TEX_LOG");
            }
            // Comes before the upload, which writes to the console's own address ranges.
            c.expect(io_init(), "the console's ranges");
            static const u8 colours[0x200] = {};
            g_calls.clear();
            StdoutCapture out;
            gx_load_tex_palette_logged(colours, 0x1A30, 0x200);
            // The last number is the offset in steps of 16 bytes: 0x1A30 / 16 = 0x1A3.
            c.eq(out.text(), on ? std::string("[palup]  off=01a30 size=00200 -> pltt 01a3\n") : std::string(),
                 "line");
            c.eq(g_calls.size(), 1u, "uploads");
        });
    }
}

// Calls each routine on the emulated registers and reads the result back. io_init must come first,
// because the code below uses the console's addresses directly as pointers.
TEST(ModelEntries, RegisterRoutines) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "io_init");
        auto r16 = [](u32 a) { return *reinterpret_cast<volatile u16*>(static_cast<std::uintptr_t>(a)); };
        auto w16 = [](u32 a, u16 v) { *reinterpret_cast<volatile u16*>(static_cast<std::uintptr_t>(a)) = v; };
        // One 32-bit write covers two 16-bit registers: the low half, 0x0123, is the horizontal
        // offset and the high half, 0x0040, the vertical one.
        reg_bg0_offset_write(0x00400123u);
        c.eq_hex(*reinterpret_cast<volatile u32*>(static_cast<std::uintptr_t>(0x04000010)), 0x00400123u, "BG0 offsets");
        // The four steps build on one another from this value. Bit 7 adds 0x80 and bit 11 adds
        // 0x800, and the bits of 0x6001 have to survive each step, so the last read gives the
        // starting value again.
        w16(0x04000204, 0x6001);
        reg_exmem_bit7_set();
        c.eq_hex(r16(0x04000204), 0x6081, "bit 7 set");
        reg_exmem_bit11_set();
        c.eq_hex(r16(0x04000204), 0x6881, "bit 11 set");
        reg_exmem_bit7_clear();
        c.eq_hex(r16(0x04000204), 0x6801, "bit 7 clear");
        reg_exmem_bit11_clear();
        c.eq_hex(r16(0x04000204), 0x6001, "bit 11 clear");
        // This value and the next differ in bit 0 alone, so the test has to follow that bit and
        // ignore the others that are set. It must return exactly 0 or 1.
        w16(0x04000304, 0x820E);
        c.eq(reg_display_power_test(), 0u, "power off");
        w16(0x04000304, 0x820F);
        c.eq(reg_display_power_test(), 1u, "power on");
    });
}

}  // namespace
