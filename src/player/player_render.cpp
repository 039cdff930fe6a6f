// How a player is drawn: the skip test, the ghost look of co-op adventure,
// the body (or the alternate body) with its mirrored copy in the mirror rooms,
// the head part on the head bone, Dinnet's versus colour, the sleep bubble,
// the wings, the head part's texture sequences, and the probe lines of the
// drawing. Every player is drawn by player_render_host, from the host frame or
// from the Player's render slot.
#include "src/player/player_render.h"

#include <cstdio>
#include <cstring>

#include "host/settings/env_switch.h"
#include "host/settings/settings.h"
#include "hosting/entries/special_entries.h"
#include "hosting/image_band.h"
#include "hosting/models/model_services.h"
#include "hosting/seats/seat.h"
#include "render/gx/gx_engine.h"
#include "render/texture/player_colors.h"
#include "render/texture/texture_cache.h"
#include "src/models/bmd.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

namespace {

// The ghost flag per player slot, which the drawing writes and the co-op
// probes read. Kept in the image so that a savestate carries it.
struct GhostFlagWords {
    // 0 is a player drawn as itself, 1 a ghost, and 255 a player whose last drawing was skipped.
    u8 flags[kPlayerGhostSlots];
};
VX_IMAGE_BAND_OBJECT(GhostFlagWords, vornax_band_ghost_flags, 16);

}  // namespace

u8* player_ghost_flag_words() { return vornax_band_ghost_flags.flags; }
const u8* player_ghost_flags() { return vornax_band_ghost_flags.flags; }

namespace {

constexpr int kVersusMode = 1;
constexpr u32 kActorHidden = 0x10;
constexpr int kHeadBone = 15, kDinnetWingBone = 8;
// A model with more textures than this registers none of them, not the first 64.
constexpr u32 kMaxRegisteredTextures = 64;
constexpr u8 kGhostSkipped = 255;

// Each slot's body transform as of its last drawing that was not skipped and had a body model.
Matrix4x3 g_probe_body_matrix[kPlayerGhostSlots];
// Counts the drawings of slot 0, and only while the versus colour or head probe is on.
int g_probe_frame;

// The diagnostic switches of the drawing, each read once.
bool vs_colour_probe() {
    static const bool on = switch_nonzero_on("VORNAX_VS_COLOR_PROBE");
    return on;
}
bool eaten_probe() {
    static const bool on = switch_nonzero_on("VORNAX_EATEN_PROBE");
    return on;
}
bool sink_probe() {
    static const bool on = switch_nonzero_on("VORNAX_HSINK_PROBE");
    return on;
}
bool wings_probe() {
    static const bool on = switch_nonzero_on("VORNAX_WINGS_PROBE");
    return on;
}
bool backdrop_child() {
    static const bool child = switch_present("VORNAX_MENU_BACKDROP_CHILD");
    return child;
}

// Null for a missing model or one without a file; the two counts below turn that into 0.
const BmdHeader* header_of(const Model* m) {
    return m && m->data.file ? reinterpret_cast<const BmdHeader*>(m->data.file.get()) : nullptr;
}
// Also 0 when the matrices are absent, so a caller's single test against a bone index guards the
// array access too.
u32 bone_count(const Model* m) {
    const BmdHeader* h = header_of(m);
    return h && m->data.matrices ? h->bone_count : 0;
}

void set_alpha(Model* m, u8 alpha) { Model::SetAlpha(&m->data, alpha); }
u32 material_count(const Model* m) {
    const BmdHeader* h = header_of(m);
    return h && m->data.materials ? h->material_count : 0;
}

// Dinnet's versus colour: his palette word in every material.
void versus_colour(Player* p, Model* m) {
    // Writes into the model's own materials, so it must run before that model is rendered.
    if (game_mode() != kVersusMode || p->CurrentCharacter() != kDinnet) return;
    const u32 n = material_count(m);
    for (u32 i = 0; i < n; ++i) m->data.materials[i].pltt_base = p->mVsPaletteWord;
}

// The head part of a body-part variant: 0-3 the head parts, 4-7 the second
// parts; 8, 9 and 10 have none.
Model* head_part(Player* p, u32 index) {
    if (index < 4) return p->mHeadModels[index].get();
    if (index < 8) return p->mExtraModels[index - 4].get();
    // Callers screen out only 8 and 9 themselves; variant 10 reaches this line, and their null
    // test stops it.
    return nullptr;
}

// A texture sequence applied to a model at its frame; a sequence of no frames
// has nothing to show.
void bind_sequence(TextureSequence* seq, Model* m) {
    if (!seq->file || !m || !m->data.file) return;
    // The low 30 bits of count_mode are the frame count. The current frame has 12 fraction bits:
    // 0x3000 is frame 3 and needs a count of at least 4, otherwise the next test refuses it.
    if ((seq->anim.count_mode & 0x3FFFFFFF) == 0 || seq->anim.frame < 0) return;
    if (u32(seq->anim.frame >> 12) >= seq->anim.GetFrameCount()) return;
    TextureSequenceOps::Update(seq, &m->data);
}

// Garro's texture form: his sequence `k` on the body (0) or the second part (1).
void garro_sequence(Player* p, int k) {
    TextureSequence& seq = p->mTexSeqs2[k];
    // The form's value is used as the frame number, 0 for frame 0 and 1 for frame 1. It is set
    // before the bind, which checks the frame against the sequence's length.
    seq.anim.frame = fx32(u32(p->mStoredTextureForm) << 12);
    bind_sequence(&seq, k == 0 ? static_cast<Model*>(p->mBodyModels[kGarro].get()) : p->mExtraModels[kGarro].get());
}

bool head_bone_matrix(ModelAnim* body, Matrix4x3* out) {
    // Bone 15 needs at least 16 bones. On false the output is left untouched, so callers must test
    // the answer before using the matrix.
    if (bone_count(body) <= u32(kHeadBone)) return false;
    Mtx43::Multiply(&body->data.matrices[kHeadBone], &body->transform, out);
    return true;
}

fx32* scale_of(Player* p) { return &p->classVector.x; }

void draw_model(Player* p, Model* m, u8 alpha) {
    set_alpha(m, alpha);
    // The colour targets belong to the one model about to be drawn; the reset after the render
    // keeps them from applying to whatever is drawn next.
    player_register_textures(p, m);
    Model::Render(m, scale_of(p));
    player_color_reset();
}

void wings(Player* p, ModelAnim* body, u8 alpha) {
    // Shared by all players, so each line is printed once per run, for whichever player gets there
    // first.
    static bool told_gate = false, told_open = false;
    if (wings_probe()) {
        if (!told_gate) {
            told_gate = true;
            std::printf("[wings] +0x174 gate unk_700=%u unk_6db=%u vptr=%p\n", p->mStoredFlightForm, p->mAltForm,
                        reinterpret_cast<void*>(std::uintptr_t{p->mWingModel.seat}));
        }
        if (!told_open && p->mStoredFlightForm && !p->mAltForm) {
            told_open = true;
            std::printf("[wings] gate OPENED (unk_700=%u, unk_6db=%u, step=%u)\n", p->mStoredFlightForm, p->mAltForm,
                        p->mStep);
        }
    }
    if (p->mAltForm || !p->mStoredFlightForm || !p->mWingModel.data.file) return;
    Matrix4x3 at;
    if (p->CurrentCharacter() == kDinnet) {
        if (bone_count(body) <= u32(kDinnetWingBone)) return;
        Matrix4x3 bone, turned;
        Mtx43::Multiply(&body->data.matrices[kDinnetWingBone], &body->transform, &bone);
        // Dinnet's wings are first shifted and turned in the space of bone 8, then carried by that
        // bone's matrix. The offsets have 12 fraction bits, about -1.7 and -0.4. Every other
        // character has the wings straight on the head bone.
        Mtx43::LoadTranslation(&turned, -6963, -1638, 0);
        Mtx43::RotateZ(&turned, 0x4000);
        Mtx43::Multiply(&turned, &bone, &at);
    } else if (!head_bone_matrix(body, &at)) {
        return;
    }
    p->mWingModel.transform = at;
    set_alpha(&p->mWingModel, alpha);
    Model::Render(&p->mWingModel, scale_of(p));
}

}  // namespace

// Null for a slot out of range, so a probe may ask for any number.
const Matrix4x3* player_render_body_matrix(int slot) {
    return slot >= 0 && slot < kPlayerGhostSlots ? &g_probe_body_matrix[slot] : nullptr;
}

u8 player_ghost_alpha() { return u8(adventure_alpha()); }

bool player_render_skip(Player* p) {
    // With this switch present, the staff roll switch alone decides, and the tests below are not
    // reached.
    if (backdrop_child()) return switch_present("VORNAX_MENU_NATIVE_STAFF_ROLL");
    if (game_mode() == kVersusMode && p->mPlayerNo < kPlayerGhostSlots && !player_seat_active(p->mPlayerNo)) return true;
    // An odd timer value hides the player, which makes it blink while the timer runs. An alpha of
    // 0 or the hidden flag hides it altogether.
    return (p->mInvincibleTimer & 1) || p->mAlpha == 0 || (p->actorFlags & kActorHidden);
}

void player_register_textures(Player* p, Model* m) {
    const BmdHeader* h = header_of(m);
    PlayerColorTarget targets[kMaxRegisteredTextures];
    int count = 0;
    // The limit keeps the fixed array from overflowing. Too many textures leave the count at 0,
    // and the colour call is still made with an empty list.
    if (h && h->texture_count <= kMaxRegisteredTextures) {
        const BmdTexture* t = bmd_ptr<const BmdTexture>(h->textures);
        // A texture's address is the low 16 bits of its parameter word in steps of 8 bytes, so
        // 0x0200 there stands for 0x1000.
        for (u32 i = 0; t && i < h->texture_count; ++i)
            if (t[i].name) targets[count++] = {(t[i].teximage_param & 0xFFFF) * 8, bmd_ptr<const char>(t[i].name)};
    }
    player_color_set(p->mPlayerNo, p->CurrentCharacter(), targets, count);
}

void player_head_textures(Player* p, u32 index) {
    if (p->CurrentCharacter() == kGarro) garro_sequence(p, 1);
    // During a character change the head part's own sequence is held back; Garro's sequence above
    // is applied regardless.
    if (p->mChangePhase) return;
    bind_sequence(&p->mTexSeqs[Player::CharacterColumn(p->mBodyChar)], head_part(p, index));
}

// Differs from player_head_textures in three ways: it obeys the skip test, it binds Garro's body
// sequence and not his second part's, and it does not look at the change phase.
void player_head_textures_host(Player* p) {
    if (player_render_skip(p)) return;
    if (p->CurrentCharacter() == kGarro) garro_sequence(p, 0);
    const u32 index = p->GetBodyModelIndex(p->mBodyChar, true);
    if (index != 8 && index != 9)
        bind_sequence(&p->mTexSeqs[Player::CharacterColumn(p->mBodyChar)], head_part(p, index));
}

int player_render_probe_frame() { return g_probe_frame; }

// What drawing changes of the player's pose, without drawing: the body's
// bones are the Player's frame's (UpdateBoneMatrices), so this is the head
// part put on the body's head bone and its bones evaluated, as its draw
// through the model's render slot would (the head part of variant 3 is drawn
// where it stands and keeps its place).
void player_model_update(void* player) {
    Player* p = static_cast<Player*>(player);
    if (!p || p->mAltForm) return;
    ModelAnim* body = p->mBodyModels[p->BodyModelIndex(p->CurrentCharacter(), false)].get();
    if (!body) return;
    const u32 index = p->GetBodyModelIndex(p->mBodyChar, true);
    Model* head = index == 8 || index == 9 ? nullptr : head_part(p, index);
    if (!head || index == 3 || !head->data.file) return;
    Matrix4x3 bone = {};
    // Without a head bone the part keeps its earlier transform, and its bones are still evaluated.
    if (head_bone_matrix(body, &bone)) head->transform = bone;
    slot_call<model_slot::UpdateVerts>(head);
}

// The player must not be null. The ghost flag is settled first, then the skip test; after that
// come the body, the head part on the body's bone, the sleep bubble and the wings, so a missing
// body model leaves all of them undrawn.
void player_render_host(void* player) {
    Player* p = static_cast<Player*>(player);
    const u32 slot = p->mPlayerNo;
    const int local = GetLocalPlayerIndex();
    // A ghost is a player in co-op adventure that is neither the local player's actor nor a member
    // of the party.
    const bool ghost = settings_adventure_enabled() && player != game_player_actor(local) &&
                       !sync_is_party_member(int(slot));  // 1
    if (slot < u32(kPlayerGhostSlots)) player_ghost_flag_words()[slot] = ghost ? 1 : 0;
    const bool vs_probe = vs_colour_probe();  // 2
    const u32 tris_before = vs_probe ? frame_triangle_count() : 0;
    // Counted before the skip test, so the number also advances on frames in which slot 0 is not
    // drawn.
    if ((vs_probe || player_head_probe_on()) && slot == 0) ++g_probe_frame;
    if (player_render_skip(p)) {  // 3
        if (eaten_probe() && (p->actorFlags & kActorHidden))
            std::fprintf(stderr, "[eaten] slot %u body skipped: mFlags&0x10\n", slot);
        // Replaces the 0 or 1 written above, so that a reader can tell a skipped player from a
        // drawn one.
        if (slot < u32(kPlayerGhostSlots)) player_ghost_flag_words()[slot] = kGhostSkipped;
        return;
    }
    const u32 character = p->CurrentCharacter();
    ModelAnim* body = p->mBodyModels[p->BodyModelIndex(character, false)].get();  // 4
    if (!body) return;
    if (slot < u32(kPlayerGhostSlots)) g_probe_body_matrix[slot] = body->transform;
    versus_colour(p, body);
    const u8 alpha = ghost ? player_ghost_alpha() : p->mAlpha;
    // Set here for the direct render and the mirrored copy; draw_model sets the alternate body's
    // alpha itself.
    set_alpha(body, alpha);
        u32 body_tris = 0;
    if (p->mAltForm) {  // 5
        draw_model(p, &p->mAltBody, alpha);
    } else {
        player_register_textures(p, body);
        const u32 before = frame_triangle_count();
        Model::Render(body, scale_of(p));
        player_color_reset();
        body_tris = frame_triangle_count() - before;
        // Comes after the body's own draw, which therefore used the textures as an earlier bind
        // left them.
        if (character == kGarro) garro_sequence(p, 0);
        Player_RenderMirrored(body, scale_of(p), alpha);
    }
    // The head part follows mBodyChar, while the body above was chosen by the current character.
    const u32 index = p->GetBodyModelIndex(p->mBodyChar, true);  // 6
    Model* head = index == 8 || index == 9 ? nullptr : head_part(p, index);
    if (head) {
        Matrix4x3 bone = {};
        // The bone's matrix is combined with the body's transform, so the head part lands where
        // this frame's body stands.
        const bool has_bone = head_bone_matrix(body, &bone);
        player_head_probe(p, head, has_bone ? &bone : nullptr);
        if (sink_probe()) {
            static bool told = false;
            if (!told) {
                told = true;
                std::printf("[hsink] frame posY sy bsy hb0y nky headY bodyY gap btris\n");
            }
            // The gap column is the head bone's height minus the body's, in the same fixed-point
            // units; without a head bone the head's height counts as 0.
            const fx32 head_y = has_bone ? bone.m[3][1] : 0, body_y = body->transform.m[3][1];
            std::printf("[hsink] %d %d %d %d %d %d %d %d %d %d\n", g_probe_frame, p->position.y, p->classVector.y,
                        p->classVector.y, has_bone ? body->data.matrices[kHeadBone].m[3][1] : 0,
                        body->data.matrices ? body->data.matrices[0].m[3][1] : 0, head_y, body_y, head_y - body_y,
                        int(body_tris));
        }
        versus_colour(p, head);
        set_alpha(head, alpha);
        player_register_textures(p, head);
        // Variant 3 is rendered with the transform it already has. The others take the head bone's
        // matrix and go through the model's own render slot, so a model type with its own render
        // routine gets to run it.
        if (index == 3) {
            Model::Render(head, scale_of(p));
        } else {
            if (has_bone) head->transform = bone;
            slot_call<model_slot::Render>(head, scale_of(p));
        }
        player_color_reset();
        // After the draw, as with the body: a sequence frame bound here shows from the part's next
        // draw on.
        player_head_textures(p, index);
        Player_RenderMirrored(head, scale_of(p), alpha);
    }
    // The bubble is drawn at its own scale, not at the player's squashed one.
    if (character == kDinnet && p->mSleepMode == 2 && p->mPhase == 0 && p->mSleepModel)  // 7
        Model::Render(p->mSleepModel.get(), &p->mSleepModelScale.x);
    wings(p, body, p->mAlpha);  // 8
    if (vs_probe) {  // 9
        const u32 base = gx_side().pltt_base;
        u16 col[4] = {};
        const u8* palettes = reinterpret_cast<const u8*>(std::uintptr_t{kTexPaletteWindow});
        // The palette base counts 16-byte steps: base 0x10 is byte 0x100, and the four colours
        // take 8 bytes from there. The product is widened to 64 bits so that it cannot wrap past
        // the size test; a base outside the window prints zeros.
        if (u64(base) * 16 + sizeof col <= kTexPaletteDecodeSize) std::memcpy(col, palettes + u64(base) * 16, sizeof col);
        std::fprintf(stderr,
                     "[vscol] f%d slot%d char=%d param1=%d pal61c=%d TEXPLTT_BASE=%u col=%04x,%04x,%04x,%04x tris=%d\n",
                     g_probe_frame, int(slot), p->mCharacter, int(p->param), int(p->mVsPaletteWord), base, col[0], col[1],
                     col[2], col[3], int(frame_triangle_count() - tris_before));
        // Printed after the drawing, so the materials already carry the versus palette word where
        // it applies.
        player_material_lines(p, "body", body);
        if (head) player_material_lines(p, "head", head);
    }
}
