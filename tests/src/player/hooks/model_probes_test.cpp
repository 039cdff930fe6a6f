// The texture dump of a model file: every texture, palette and material once
// per file, a file seen already printing nothing; the versus colour probe's
// line for a missing model; the head probe's header and lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/env.h"
#include "platform/low_arena.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/player/player.h"
#include "src/player/player_model_probes.h"
#include "src/player/player_services.h"
#include "tests/support/fresh_process.h"
#include "tests/support/synthetic_model.h"

namespace {

// The search resumes one character past each hit, so overlapping matches would count separately.
int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A checked and relocated copy of a synthetic model file in low memory.
u8* model_file(u32 textures) {
    // The vector dies when this returns, and relocation patches the file in place, so its bytes
    // are first copied into low memory that outlives the call.
    const synthetic_model::Bytes bytes = synthetic_model::bmd_with_textures(textures);
    auto* file = static_cast<u8*>(low_alloc(bytes.size(), 16, "a test model file"));
    std::memcpy(file, bytes.data(), bytes.size());
    EXPECT_TRUE(bmd_relocate_checked(file, u32(bytes.size()), "test model"));
    return file;
}

TEST(TexModelDump, EachFileOnceWithItsTables) {
    // The dump remembers the files it has seen for the life of the process, so it gets a process
    // of its own, where no earlier dump can have marked this one.
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        static Model model;
        std::memset(&model, 0, sizeof model);
        model.data.file = model_file(3);
        StdoutCapture out;
        k.eq(player_texmodel_dump(&model), 1, "the first dump");
        k.eq(player_texmodel_dump(&model), 0, "the file was seen");
        // The text is taken after both dumps, so the single header line counted below also proves
        // that the second call printed nothing.
        const std::string text = out.text();
        const BmdHeader* h = reinterpret_cast<const BmdHeader*>(model.data.file.get());
        k.eq(count(text, "[texmodel] file="), 1, "one header line");
        k.contains(text, " tex=3 pal=" + std::to_string(h->palette_count) + " mat=" + std::to_string(h->material_count),
                   "the counts");
        // The leading newline and two spaces tie the match to the start of a table line; the
        // header's own " tex=3" does not count.
        k.eq(count(text, "\n  tex "), 3, "a line per texture");
        k.eq(count(text, "\n  pal "), int(h->palette_count), "a line per palette");
        k.eq(count(text, "\n  mat "), int(h->material_count), "a line per material");
        static Model empty;
        std::memset(&empty, 0, sizeof empty);
        k.eq(player_texmodel_dump(&empty), 0, "no file");
        k.eq(player_texmodel_dump(nullptr), 0, "no model");
    });
}

TEST(VsColourLines, AMissingModelSaysSo) {
    StderrCapture err;
    player_material_lines(nullptr, "head", nullptr);
    EXPECT_NE(err.text().find(" slot-1 head model=NULL\n"), std::string::npos) << err.text();
}

struct ProbePlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};

TEST(HeadProbe, TheHeaderOnceThenALinePerHeadDraw) {
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        env_set("VORNAX_YHD_PROBE", "1");
        static ProbePlayerBlock block;
        auto* p = reinterpret_cast<Player*>(&block);
        // Fix12: 6 * 4096 + 2048 is 6.5, which the expected line prints as a decimal.
        p->horzSpeed = 6 * 4096 + 2048;
        p->mSinkDepth = 12;
        p->mBodyLift = -3;
        p->mBodyShift = 40;
        p->rotation[1] = 0x4000;
        p->rotation[0] = 0x100;
        p->rotation[2] = 7;
        static Model head;
        std::memset(&head, 0, sizeof head);
        head.transform.m[0][0] = head.transform.m[1][1] = head.transform.m[2][2] = 4096;
        head.transform.m[3][0] = 1000;
        head.transform.m[3][1] = 2000;
        head.transform.m[3][2] = -500;
        // The bone starts as a copy of the head's matrix, so the changes below are the whole
        // difference between the two.
        Matrix4x3 bone = head.transform;
        bone.m[3][0] = 1000 - 300;  // 300 to the side
        bone.m[3][1] = 2000 + 400;  // 400 below the bone
        bone.m[3][2] = -500;
        // The two changed cells differ by 90 and 20; the line reports the larger, 90, and not
        // their sum.
        bone.m[1][1] = 4096 - 90;   // the bone's rotation differs by 90 at most
        bone.m[0][2] = -20;
        k.expect(player_head_probe_on(), "the switch is on");
        StdoutCapture out;
        player_head_probe(p, &head, &bone);
        player_head_probe(p, &head, nullptr);
        player_head_probe(p, nullptr, &bone);  // no head part: no line
        player_head_probe(nullptr, &head, &bone);
        const std::string text = out.text();
        k.eq(count(text, "[yhd] frame spd sink u690 u694 angY angX angZ dtrx dtry dtrz |dtr| drot\n"), 1, "one header");
        // The tag opens the header and both lines, 1 + 2 = 3, so the calls without a head or
        // without a player added nothing.
        k.eq(count(text, "[yhd] "), 3, "the header and two lines");
        // The yaw 0x4000 comes first as 16384, then rotation[0] as 256 and rotation[2] as 7. The
        // offset is head minus bone: 1000 - 700 = 300, 2000 - 2400 = -400 and 0, a length of 500.
        k.contains(text, "[yhd] 0 6.5 12 -3 40 16384 256 7 300 -400 0 500.0 90\n", "the line against the bone");
        // Without a bone the line is still printed, with every difference at zero.
        k.contains(text, "[yhd] 0 6.5 12 -3 40 16384 256 7 0 0 0 0.0 0\n", "a body without a head bone");
    });
}

TEST(HeadProbe, WithoutTheSwitchNothingPrints) {
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        // The variable is set here, but to zero: the value decides, not its presence.
        env_set("VORNAX_YHD_PROBE", "0");
        static ProbePlayerBlock block;
        static Model head;
        std::memset(&head, 0, sizeof head);
        const Matrix4x3 bone = {};
        StdoutCapture out;
        player_head_probe(reinterpret_cast<Player*>(&block), &head, &bone);
        k.expect(!player_head_probe_on(), "a zero switch is off");
        k.eq(out.text(), std::string(), "no output");
    });
}

}  // namespace
