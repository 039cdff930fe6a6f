// The hands' pose at the end of the Player's frame: while something is held,
// body node 8 of the current character's body follows the body's own
// animation file and whole frame, except during the animations that bring a
// hold pose of their own; with empty hands it follows nothing. The whole
// frame runs in a state that leaves the animation alone, on bodies of ten
// nodes; a body whose file has fewer nodes takes nothing.
#include <cstring>
#include <new>

#include "platform/fixed_memory.h"
#include "tests/src/player/ground/ground_world.h"
#include "tests/support/bmd_builder.h"

namespace ground {
namespace {

constexpr u32 kHandNode = 8;

// A body model file of `nodes` bones and nothing to draw.
std::vector<u8> body_file(int nodes) {
    bmd_fixture::Model m;
    for (int i = 0; i < nodes; ++i) m.bones.push_back({"node" + std::to_string(i), {}, {0, 0, 0}});
    return bmd_fixture::build(m);
}

class HandPose : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        ten_nodes = load_bmd(body_file(10));
        for (int c = 0; c < 4; ++c) replace_body(c, ten_nodes);
        p->mAirborne = 0;
        enter(ST_FREE_MOVE);
    }
    void replace_body(int c, void* file) {
        p->mBodyModels[c].get()->ModelAnim::Destroy();
        ModelAnim* m = static_cast<ModelAnim*>(Memory::AllocFromHeap(sizeof(ModelAnim), 4, nullptr));
        m->ModelAnim::Construct();
        ASSERT_EQ(m->ModelAnim::DoSetFile(file, 0, -1), 1);
        p->mBodyModels[c] = m;
    }
    ModelAnim* body(int c) const { return p->mBodyModels[c].get(); }
    const ModelBone& hand(int c) const { return body(c)->data.bones.get()[kHandNode]; }
    void* ten_nodes = nullptr;
};

struct Held {
    dActor_c* actor = new (low_map(sizeof(dActor_c))) dActor_c();
    Held() { actor->profileId = 150; }
    ~Held() { actor->~dActor_c(); }
};

TEST_F(HandPose, NodeEightFollowsTheBodyWhileTheHandsHoldSomething) {
    Held held;
    const struct {
        const char* name;
        u8 character;
        bool holding;
        s32 anim;
        s32 frame;
        bool follows;
    } rows[] = {
        {"holding in a plain animation", kPello, true, 20, 0, true},
        {"its whole frame, not the fraction", kPello, true, 20, 7, true},
        {"Brusk's own body", kBrusk, true, 20, 3, true},
        {"the throw brings its own pose", kPello, true, 48, 2, false},
        {"the light lift too", kPello, true, 47, 0, false},
        {"the carry's stand too", kPello, true, 51, 0, false},
        {"the last of the list", kPello, true, 176, 0, false},
        {"empty hands", kPello, false, 20, 4, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p->param = r.character;
        p->mHeldObj = r.holding ? held.actor : nullptr;
        p->SetAnim(r.anim, 0, 4096, 0);
        ASSERT_TRUE(p->IsPlayingAnim(r.anim));
        // The frame in the state's Main does not advance the animation.
        body(r.character)->anim.frame = r.frame * 4096 + 2048;
        frame();
        ASSERT_TRUE(in(ST_FREE_MOVE));
        const ModelBone& node = hand(r.character);
        if (r.follows) {
            EXPECT_EQ(node.override_file.get(), body(r.character)->bca.get());
            EXPECT_NE(node.override_file.get(), nullptr);
            EXPECT_EQ(node.override_frame, u16(r.frame));
        } else {
            EXPECT_EQ(node.override_file.get(), nullptr);
            EXPECT_EQ(node.override_frame, 0);
        }
        for (u32 n = 0; n < 10; ++n)
            if (n != kHandNode) EXPECT_EQ(body(r.character)->data.bones.get()[n].override_file.get(), nullptr) << n;
    }
}

// A body file with eight nodes has no node 8: the setter writes nothing,
// neither into the bones nor past them.
TEST_F(HandPose, ABodyWithoutNodeEightTakesNothing) {
    replace_body(kPello, load_bmd(body_file(8)));
    ModelAnim* m = body(kPello);
    Held held;
    p->param = kPello;
    p->mHeldObj = held.actor;
    p->SetAnim(20, 0, 4096, 0);
    frame();
    // What lies past the eight bones stays as it is.
    const u8* past = reinterpret_cast<const u8*>(m->data.bones.get() + 8);
    u8 before[sizeof(ModelBone)];
    std::memcpy(before, past, sizeof before);
    EXPECT_EQ(p->UpdateHandTexture(), 1) << "the hands hold and the animation has no pose of its own";
    Player::SetMaterialTexturePair(m, 8, m->bca.get(), 3);
    Player::SetMaterialTexturePair(m, 0xFFFFFFFF, m->bca.get(), 3);
    EXPECT_EQ(std::memcmp(before, past, sizeof before), 0);
    for (u32 n = 0; n < 8; ++n) EXPECT_EQ(m->data.bones.get()[n].override_file.get(), nullptr) << n;
}

}  // namespace
}  // namespace ground
