// The card patch pass: files and shared-archive members that mods replace
// become part of the virtual cartridge image, so the game's own file system
// reads them. The mod host installs the three hooks below before the first read
// of the image; the pass runs once, from that read (orvelfs), and keeps no state
// afterwards but the copies the placement made in the patched range.
//
// Start: the first virtual-cartridge read calls card_patch_pass. Stop: the pass
// frees everything it allocated before it returns. State: the hooks and the
// pass's claim counters and member list live in card_patch.cpp.
//
// Everything a hook hands back is outside input: a served size larger than the
// record holding it, a member span past its archive's images or an id outside
// the catalogue is refused with one "[mods]" line and the cartridge's bytes are
// served.
#pragma once

#include <cstddef>

#include "hal/cartridge/fs_catalogue.h"
#include "hosting/types.h"

// The id whose bytes should be served for a file id (the id itself when none).
using FileIdMapHook = u32(u32 file_id);
// Edits or replaces the decoded bytes in the record (it may reallocate
// record.data with malloc and set record.size) and returns the size to serve.
using FileContentHook = std::size_t(u32 file_id, FileBytes& record, std::size_t size);
using CardPatchClaim = void(u32 file_id);
// Calls the claim function once for every file id a mod may change.
using FileClaimsHook = void(CardPatchClaim* claim);

extern FileIdMapHook* file_id_map_hook;
extern FileContentHook* file_content_hook;
extern FileClaimsHook* file_claims_hook;

inline constexpr int CARD_PATCH_MEMBER_MAX = 256;

using CardPatchPlacement = void(u32 file_id, const void* data, u32 size);
// The whole pass; nothing when no claims hook is installed.
void card_patch_pass(CardPatchPlacement* placement);
void card_patch_claim(u32 file_id);
// The decoded bytes mods want served for a file id, and whether they differ from
// the cartridge's own.
bool card_file_bytes(u32 file_id, FileBytes& out, bool* changed);
// Rebuilds one shared archive with its claimed members spliced in.
void card_patch_rebuild_archive(int row);
// VORNAX_FS_TRACE, else VORNAX_CARD_PATCH_TRACE (nonzero-on), decided once.
bool fs_trace_enabled();
