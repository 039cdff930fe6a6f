// The carried actor's hand pose: while the hands hold something, body node 8
// follows the body's own animation (its file and whole frame) through the
// node's animation override, so the arms keep the pose of the carry whatever
// the rest of the body plays; during the animations that bring their own
// hold pose the override is cleared.
#include "src/models/bmd.h"
#include "src/player/player.h"

namespace {

constexpr u32 kHandNode = 8;

// The body animations that bring their own hold pose.
constexpr int kOwnHoldPoseAnims[] = {48, 47, 51, 24, 138, 135, 139, 109, 111, 108, 145,
                                     142, 144, 143, 67, 91, 88, 129, 128, 175, 176};

bool plays_own_hold_pose(const Player* p) {
    for (int anim : kOwnHoldPoseAnims)
        if (p->IsPlayingAnim(anim)) return true;
    return false;
}

}  // namespace

void Player::SetMaterialTexturePair(Model* model, u32 node, void* record, u32 frame) {
    if (!model || !model->data.file || !model->data.bones) return;
    // The node count is the model file's (a file a mod may replace): a node
    // it lacks takes nothing.
    const BmdHeader* header = bmd_header(model->data.file.get());
    if (node >= header->bone_count) return;
    ModelBone& bone = model->data.bones.get()[node];
    bone.override_file = static_cast<u8*>(record);
    bone.override_frame = u16(frame);
}

s32 Player::UpdateHandTexture() {
    ModelAnim* body = mBodyModels[CharacterColumn(CurrentCharacter())].get();
    SetMaterialTexturePair(body, kHandNode, nullptr, 0);
    if (!body || !mHeldObj || plays_own_hold_pose(this)) return 0;
    SetMaterialTexturePair(body, kHandNode, body->bca.get(), u32(body->anim.frame) >> 12);
    return 1;
}
