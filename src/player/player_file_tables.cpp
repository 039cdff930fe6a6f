// The Player's file records of the game's data by key (hosting/romdata/
// data_keys.tsv): the groups LoadResources takes, gathered into one
// PlayerFileTables, and the per-character animation and texture-sequence
// tables. A group whose key is unbound stays null; a binding shorter than its
// group fills only the records it holds.
#include "hosting/romdata/game_data.h"
#include "src/player/player_files.h"

namespace {

// The records of a group into `to` (as many as the binding holds, at most n);
// whether the key is bound.
template <std::size_t N> bool gather(const DataTable<SharedFilePtr>& from, P32<SharedFilePtr> (&to)[N]) {
    for (u32 i = 0; i < N; ++i) to[i] = from && i < from.count ? &from.rows[i] : nullptr;
    return bool(from);
}
bool gather_one(SharedFilePtr* from, P32<SharedFilePtr>* to) {
    *to = from;
    return from != nullptr;
}

}  // namespace

bool player_file_tables(PlayerFileTables* out) {
    *out = {};
    bool any = false;
    any |= gather(data_table<SharedFilePtr>("player.shared_anim_files"), out->sharedAnims);
    any |= gather(data_table<SharedFilePtr>("player.cap_model_files"), out->capModels);
    any |= gather(data_table<SharedFilePtr>("player.texture_files"), out->textureLists);
    any |= gather_one(data_binding<SharedFilePtr>("player.adventure_anim_file"), &out->adventureAnim);
    any |= gather(data_table<SharedFilePtr>("player.adventure_model_files"), out->adventureModels);
    any |= gather_one(data_binding<SharedFilePtr>("player.adventure_anim_file_2"), &out->adventureAnim2);
    any |= gather(data_table<SharedFilePtr>("player.adventure_texture_files"), out->adventureTextureLists);
    any |= gather(data_table<SharedFilePtr>("player.body_model_files"), out->bodyModels);
    any |= gather(data_table<SharedFilePtr>("player.head_model_files"), out->headModels);
    any |= gather_one(data_binding<SharedFilePtr>("player.dinnet_head_anim_file"), &out->dinnetHeadAnim);
    any |= gather(data_table<SharedFilePtr>("player.second_part_files"), out->extraModels);
    any |= gather_one(data_binding<SharedFilePtr>("player.sleep_model_file"), &out->sleepModel);
    any |= gather_one(data_binding<SharedFilePtr>("player.extra_body_file"), &out->extraBody);
    any |= gather_one(data_binding<SharedFilePtr>("player.alt_body_file"), &out->altBody);
    any |= gather_one(data_binding<SharedFilePtr>("player.alt_body_anim_file"), &out->altBodyAnim);
    any |= gather_one(data_binding<SharedFilePtr>("player.wing_model_file"), &out->wingModel);
    any |= gather_one(data_binding<SharedFilePtr>("player.wing_anim_file"), &out->wingAnim);
    any |= gather(data_table<SharedFilePtr>("player.garro_texseq_files"), out->garroSeqs);
    return any;
}

SharedFilePtr* player_anim_file(u32 entry) {
    const auto table = data_table<const P32<SharedFilePtr>>("player.anim_files");
    return table && entry < table.count ? table.rows[entry].get() : nullptr;
}

SharedFilePtr* player_texseq_file(u32 row, u32 character) {
    const auto table = data_table<const P32<SharedFilePtr>>("player.texseq_files");
    const u64 entry = u64(row) * 4 + character;
    return table && character < 4 && entry < table.count ? table.rows[entry].get() : nullptr;
}

// The file reference the Player's actions build for other actors.
SharedFilePtr* FileRef::Make(SharedFilePtr* ref, u32 file_id) { return SharedFilePtr::Construct(ref, file_id); }
