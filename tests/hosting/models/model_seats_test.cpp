// The model seats' words (and that a second run changes nothing), the embedded
// part's destructor pair, the set-file, render and box traces under their
// switches, the palette-upload line and the register routines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hosting/models/model_entries.h"
#include "hosting/models/model_seats.h"
#include "hosting/models/model_services.h"
#include "hosting/static_init.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "tests/support/fresh_process.h"

namespace {

// A model as the fakes below see it: its table word, a file and a matrix.
struct FakeModel {
    u32 table = 0;
    const u8* file = nullptr;
    s32 matrix[12] = {};
    const s32* node = nullptr;
    int triangles = 0;  // what a draw adds to the frame's list
};

std::vector<std::string> g_calls;
std::vector<FrameTriangleScreen> g_frame;
const void* g_destroyed;
std::string g_which_destroy;

void call(const std::string& what) { g_calls.push_back(what); }

}  // namespace

// The model classes and the 3D engine, as this test provides them.
void model_do_set_file(Model*, void*, s32 a, s32 b) { call("DoSetFile " + std::to_string(a) + " " + std::to_string(b)); }
void model_update_verts(Model*) { call("Model::UpdateVerts"); }
void model_virtual10(Model*, const fx32*) { call("Model::Virtual10"); }
void model_render(Model* m, const fx32*) {
    call("Model::Render");
    auto* f = reinterpret_cast<FakeModel*>(m);
    for (int i = 0; i < f->triangles; ++i) {
        const float b = static_cast<float>(10 * (i + 1));
        g_frame.push_back({{b, b + 5.4f, b - 3.0f}, {b * 2, b * 2 + 7.0f, b * 2 - 1.6f}});
    }
}
void model_anim_update_verts(Model*) { call("ModelAnim::UpdateVerts"); }
void model_anim_virtual10(Model*, const fx32*) { call("ModelAnim::Virtual10"); }
void model_anim_render(Model*, const fx32*) { call("ModelAnim::Render"); }
void model_anim_virtual18(Model*, const fx32*, const fx32*) { call("ModelAnim::Virtual18"); }
void* model_anim_destroy(Model* m) {
    g_destroyed = m;
    g_which_destroy = "anim D1";
    return m;
}
void* model_anim_destroy_and_free(Model* m) {
    g_destroyed = m;
    g_which_destroy = "anim D0";
    return m;
}
void* model_anim2_destroy(Model* m) {
    g_destroyed = m;
    g_which_destroy = "anim2 D1";
    return m;
}
void* model_anim2_destroy_and_free(Model* m) {
    g_destroyed = m;
    g_which_destroy = "anim2 D0";
    return m;
}
void* shadow_model_destroy(Model* m) {
    g_destroyed = m;
    g_which_destroy = "shadow";
    return m;
}
u32 model_anim_part_offset() { return 0x24; }
u32 model_anim2_part_offset() { return 0x30; }
void model_base_set_file(Model*, void*, s32 a, s32 b) { call("ModelBase::SetFile " + std::to_string(a) + " " + std::to_string(b)); }
void* shared_file_load_bmd(void* fp) {
    static_cast<u8*>(fp)[2] += 1;
    call("LoadBMD");
    return reinterpret_cast<void*>(0x4321);
}
// The palette upload is the 3D engine's own, noted on its way there.
extern "C" {
void __real__Z19gx_load_tex_palettePKvjj(const void* data, u32 offset, u32 size);
void __wrap__Z19gx_load_tex_palettePKvjj(const void* data, u32 offset, u32 size) {
    call("palette " + std::to_string(offset) + " " + std::to_string(size));
    __real__Z19gx_load_tex_palettePKvjj(data, offset, size);
}
}
ModelDrawView model_draw_view(const Model* m) {
    const auto* f = reinterpret_cast<const FakeModel*>(m);
    return {f->file, 21, f->matrix, f->node};
}
u32 frame_triangle_count() { return static_cast<u32>(g_frame.size()); }
FrameTriangleScreen frame_triangle_screen(u32 i) { return g_frame.at(i); }

namespace {

template <class F> u32 w(F* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

std::vector<u32> words(ModelTable t) {
    const ModelSeat& s = image_model_table(t);
    return {s.word, s.word + ModelSeat::words};
}

TEST(ModelSeats, WordsWrittenAndOnlyThose) {
    using namespace model_slot;
    for (ModelTable t : {ModelTable::Model, ModelTable::ModelAnim, ModelTable::ModelAnim2, ModelTable::ShadowModel}) {
        ModelSeat& s = image_model_table(t);
        for (u32& x : s.word) x = 0x02100000u;  // the cartridge's words
    }
    model_seats_install();
    model_dispatch_tables_install();
    const std::vector<u32> model = words(ModelTable::Model), anim = words(ModelTable::ModelAnim),
                           anim2 = words(ModelTable::ModelAnim2), shadow = words(ModelTable::ShadowModel);
    const u32 rom = 0x02100000u;
    // Model: 2 to 5 only.
    for (int k = 0; k < 14; ++k) {
        const bool written = k >= 2 && k <= 5;
        EXPECT_EQ(model[k] != rom, written) << "Model word " << k;
    }
    EXPECT_EQ(model[2], w(entry<DoSetFile, &model_do_set_file_entry>));
    EXPECT_EQ(model[5], w(entry<Render, &model_render_entry>));
    // ModelAnim: 0-6, 10, 11; ModelAnim2: 0-6, 12, 13; shared bodies in 0-6.
    for (int k = 0; k < 14; ++k) {
        EXPECT_EQ(anim[k] != rom, k <= 6 || k == 10 || k == 11) << "ModelAnim word " << k;
        EXPECT_EQ(anim2[k] != rom, k <= 6 || k == 12 || k == 13) << "ModelAnim2 word " << k;
        if (k <= 6) {
            EXPECT_EQ(anim[k], anim2[k]) << k;
        }
    }
    EXPECT_EQ(anim[0], w(empty<Destroy>));
    EXPECT_EQ(anim[1], w(empty<DestroyAndFree>));
    EXPECT_EQ(anim[2], model[2]) << "one set-file body in all three tables";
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

TEST(ModelSeats, DispatchReachesTheMethodsAndThePartPairTheWholeObject) {
    using namespace model_slot;
    model_seats_install();
    model_dispatch_tables_install();
    struct Whole {
        u32 words[32];
    };
    static Whole object;
    object.words[0] = image_model_table(ModelTable::ModelAnim).address();
    g_calls.clear();
    slot_call<UpdateVerts>(&object);
    slot_call<Virtual10>(&object, static_cast<const fx32*>(nullptr));
    slot_call<Render>(&object, static_cast<const fx32*>(nullptr));
    slot_call<Virtual18>(&object, static_cast<const fx32*>(nullptr), static_cast<const fx32*>(nullptr));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ModelAnim::UpdateVerts", "ModelAnim::Virtual10",
                                                 "ModelAnim::Render", "ModelAnim::Virtual18"}));
    EXPECT_EQ(slot_call<Destroy>(&object), nullptr) << "an empty body until the destructor words are seated";
    struct Case {
        ModelTable table;
        int slot;
        u32 offset;
        const char* which;
    };
    const Case cases[] = {{ModelTable::ModelAnim, 10, 0x24, "anim D1"}, {ModelTable::ModelAnim, 11, 0x24, "anim D0"},
                          {ModelTable::ModelAnim2, 12, 0x30, "anim2 D1"},
                          {ModelTable::ModelAnim2, 13, 0x30, "anim2 D0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        u8* part = reinterpret_cast<u8*>(&object) + c.offset;
        auto* e = reinterpret_cast<void* (*)(void*)>(
            static_cast<std::uintptr_t>(image_model_table(c.table).word[c.slot]));
        g_destroyed = nullptr;
        EXPECT_EQ(e(part), &object);
        EXPECT_EQ(g_destroyed, &object);
        EXPECT_EQ(g_which_destroy, c.which);
    }
    object.words[0] = image_model_table(ModelTable::ShadowModel).address();
    EXPECT_EQ(slot_call<Destroy>(&object), &object);
    EXPECT_EQ(g_which_destroy, "shadow");
}

TEST(ModelTraces, SetFileLinesOnlyUnderTheSwitch) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "PORT_TRACE_SETFILE set" : "unset");
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            if (on) {
                env_set("PORT_TRACE_SETFILE", "");
            } else {
                env_unset("PORT_TRACE_SETFILE");
            }
            model_seats_install();
            model_dispatch_tables_install();
            static FakeModel m;
            m.table = image_model_table(ModelTable::ModelAnim2).address();
            image_model_table(ModelTable::ModelAnim2).word[1] = 0x00123450u;
            static u8 fp[8] = {0x16, 0x06, 4, 0};
            static u8 file[4];
            StderrCapture err;
            slot_call<model_slot::DoSetFile>(&m, static_cast<void*>(file), 3, -1);
            c.eq(model_loadfile(fp), reinterpret_cast<void*>(0x4321), "loaded file");
            model_setfile(reinterpret_cast<Model*>(&m), file, 1, 7);
            model_setfile(nullptr, file, 1, 8);
            char want[1024];
            std::snprintf(want, sizeof want,
                          "  dosetfile self=%p f=%p a=3 b=-1\n"
                          "  model_loadfile fp=%p id=1558 refs=4\n"
                          "    model_loadfile -> buf=0x4321 refs=5\n"
                          "  setfile self=%p vt=%p slot1=0x123450 bmd=%p b=7 (model_vt=%p ma2_vt=%p)\n"
                          "  setfile self=(nil) vt=(nil) slot1=(nil) bmd=%p b=8 (model_vt=%p ma2_vt=%p)\n",
                          static_cast<void*>(&m), static_cast<void*>(file), static_cast<void*>(fp),
                          static_cast<void*>(&m), static_cast<void*>(&image_model_table(ModelTable::ModelAnim2)),
                          static_cast<void*>(file), static_cast<void*>(&image_model_table(ModelTable::Model)),
                          static_cast<void*>(&image_model_table(ModelTable::ModelAnim2)), static_cast<void*>(file),
                          static_cast<void*>(&image_model_table(ModelTable::Model)),
                          static_cast<void*>(&image_model_table(ModelTable::ModelAnim2)));
            c.eq(err.text(), on ? std::string(want) : std::string(), "lines");
            c.eq(g_calls.size(), 4u, "calls");
            if (g_calls.size() == 4) {
                c.eq(g_calls[0], std::string("DoSetFile 3 -1"), "set-file call");
                c.eq(g_calls[2], std::string("ModelBase::SetFile 1 7"), "SetFile");
                c.eq(g_calls[3], std::string("ModelBase::SetFile 1 8"), "SetFile of a null object still runs");
            }
        });
    }
}

TEST(ModelTraces, RenderMatrixLines) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_TRACE_ACTOR_MAT", "1");
        static const u8 file[4] = {3};
        static const s32 node[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        static FakeModel m;
        m.file = file;
        for (int i = 0; i < 12; ++i) m.matrix[i] = (i + 1) * 100;
        const fx32 scale[3] = {4096, 0, 0};
        StderrCapture err;
        model_render_entry(reinterpret_cast<Model*>(&m), scale);
        m.node = node;
        model_render_entry(reinterpret_cast<Model*>(&m), scale);
        char mat[256];
        std::snprintf(mat, sizeof mat,
                      "  [amat] file %p shift 3 bones 21 scale 4096 | 100 200 300 | 400 500 600 | 700 800 900 | "
                      "1000 1100 1200\n",
                      static_cast<const void*>(file));
        c.eq(err.text(), std::string(mat) + mat + "  [abone] 1 2 3 | 4 5 6 | 7 8 9 | 10 11 12\n", "lines");
        c.eq(g_calls.size(), 2u, "renders");
    });
}

TEST(ModelTraces, BoxReportOncePerFileUntilTheTableIsFull) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_ACTOR_BOX", "1");
        static u8 files[40][2];
        static FakeModel models[40];
        for (int i = 0; i < 40; ++i) {
            files[i][0] = static_cast<u8>(i);
            models[i].file = files[i];
        }
        auto draw = [](int i) { model_render_entry(reinterpret_cast<Model*>(&models[i]), nullptr); };
        char want[256];
        {
            StdoutCapture out;
            draw(0);
            draw(0);
            std::snprintf(want, sizeof want, "[abox] file %p shift 0: NO TRIANGLES\n",
                          static_cast<const void*>(files[0]));
            c.eq(out.text(), std::string(want), "no triangles, once");
        }
        {
            models[1].triangles = 2;
            models[1].matrix[9] = 5 << 12;
            models[1].matrix[10] = -(3 << 12);
            models[1].matrix[11] = (7 << 12) + 99;
            g_frame.push_back({{900, 900, 900}, {900, 900, 900}});  // drawn before: not counted
            StdoutCapture out;
            draw(1);
            // Triangles at 10 and 20: x 7..25.4, y 18.4..47.
            std::snprintf(want, sizeof want,
                          "[abox] file %p shift 1 scene(5,-3,7) 2 tris screen x[7..25] y[18..47] h=29\n",
                          static_cast<const void*>(files[1]));
            c.eq(out.text(), std::string(want), "triangle line");
        }
        // Files 2..31 fill the table; 32 and later report on every draw.
        {
            StdoutCapture out;
            for (int i = 2; i < 32; ++i) draw(i);
            out.text();
        }
        StdoutCapture out;
        draw(5);
        draw(32);
        draw(32);
        draw(33);
        const std::string text = out.text();
        std::snprintf(want, sizeof want, "[abox] file %p shift 32: NO TRIANGLES\n",
                      static_cast<const void*>(files[32]));
        char want33[128];
        std::snprintf(want33, sizeof want33, "[abox] file %p shift 33: NO TRIANGLES\n",
                      static_cast<const void*>(files[33]));
        c.eq(text, std::string(want) + want + want33, "after the 32nd file");
    });
}

TEST(ModelEntries, PaletteUploadLine) {
    for (const bool on : {false, true}) {
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            if (on) {
                env_set("VORNAX_TEX_LOG", "1");
            } else {
                env_unset("VORNAX_TEX_LOG");
            }
            c.expect(io_init(), "the console's ranges");
            static const u8 colours[0x200] = {};
            StdoutCapture out;
            cshim_GX_LoadTexPalette(colours, 0x1A30, 0x200);
            c.eq(out.text(), on ? std::string("[palup]  off=01a30 size=00200 -> pltt 01a3\n") : std::string(),
                 "line");
            c.eq(g_calls.size(), 1u, "uploads");
        });
    }
}

TEST(ModelEntries, RegisterRoutines) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "io_init");
        auto r16 = [](u32 a) { return *reinterpret_cast<volatile u16*>(static_cast<std::uintptr_t>(a)); };
        auto w16 = [](u32 a, u16 v) { *reinterpret_cast<volatile u16*>(static_cast<std::uintptr_t>(a)) = v; };
        reg_bg0_offset_write(0x00400123u);
        c.eq_hex(*reinterpret_cast<volatile u32*>(static_cast<std::uintptr_t>(0x04000010)), 0x00400123u, "BG0 offsets");
        w16(0x04000204, 0x6001);
        reg_exmem_bit7_set();
        c.eq_hex(r16(0x04000204), 0x6081, "bit 7 set");
        reg_exmem_bit11_set();
        c.eq_hex(r16(0x04000204), 0x6881, "bit 11 set");
        reg_exmem_bit7_clear();
        c.eq_hex(r16(0x04000204), 0x6801, "bit 7 clear");
        reg_exmem_bit11_clear();
        c.eq_hex(r16(0x04000204), 0x6001, "bit 11 clear");
        w16(0x04000304, 0x820E);
        c.eq(reg_display_power_test(), 0u, "power off");
        w16(0x04000304, 0x820F);
        c.eq(reg_display_power_test(), 1u, "power on");
    });
}

}  // namespace
