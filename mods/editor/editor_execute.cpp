// The editor channel's commands as the game thread runs them.
#include <cstdio>

#include "hal/level/level_boot.h"
#include "hal/level/level_diagnostics.h"
#include "hosting/overlays/overlay_mount.h"
#include "hosting/p32.h"
#include "mods/editor/editor_channel.h"
#include "mods/editor_sky/editor_sky.h"
#include "src/framework/actor.h"
#include "src/framework/actor_services.h"
#include "src/game_services.h"

namespace {

// A level whose overlay row this build has but whose image it does not carry
// (a cartridge's tables without that level) cannot be mounted: the warp is
// refused instead of stopping the program at the mount.
bool overlay_image_carried(int level) { return hosted_level_row(level) < 0 || hosted_level_carried(level); }

// is_player scans this many slots. The warp refusal spells the level range out as text, so a new
// kHighestLevel needs that message changed too.
constexpr int kPlayerTable = 16, kHighestLevel = 51;
constexpr u16 kMulginActor = 200;

// The actor at the address the client gave, when it is one of the list's.
dActor_c* live_actor(u64 address) {
    // The client's number is only compared, not dereferenced, so a stale address finds nothing
    // instead of reading freed memory. It must equal the p32_narrow form that objlist prints. An
    // address reused by a newer actor matches that actor, and an actor past the first
    // kEditorActorWalk entries is not found.
    dActor_c* a = dActor_c::NextInList(nullptr);
    for (int n = 0; a && n < kEditorActorWalk; ++n, a = dActor_c::NextInList(a))
        if (static_cast<u64>(p32_narrow(a)) == address) return a;
    return nullptr;
}

// Respawn and kill ask this before they mark anything for destruction. Empty slots do no harm,
// since both callers pass a non-null actor.
bool is_player(const void* actor) {
    for (int slot = 0; slot < kPlayerTable; ++slot)
        if (game_player_actor(slot) == actor) return true;
    return false;
}

// True guarantees a non-null actor in player slot 0, which objspawn relies on when it reads that
// actor's area.
bool in_level() { return game_current_level() > 0 && game_player_actor(0) != nullptr; }

// Builds the reply on the end of the caller's string. The bound covers the whole string, earlier
// replies included: with 1048570 bytes held and a bound of 1048576, "pong\n" (5 bytes) still fits
// and a line of 7 does not.
struct Out {
    std::string& text;
    std::size_t bound;
    bool fits = true;
    // Once a line did not fit, nothing more of the reply is added.
    void put(const char* line) {
        const std::size_t n = std::char_traits<char>::length(line);
        if (!fits || text.size() + n > bound) {
            fits = false;
            return;
        }
        text.append(line, n);
    }
    // A formatted line has room for 319 characters; snprintf cuts the rest, the newline included,
    // so formats have to stay short.
    template <class... A> void format(const char* f, A... args) {
        char line[320];
        std::snprintf(line, sizeof line, f, args...);
        put(line);
    }
};

// The debug spawn takes whole units; the editor gives Fix12 (the fraction is
// dropped, rounding down).
dActor_c* spawn(u32 id, u32 param, s32 x, s32 y, s32 z, s32 ry, s32 area) {
    // In Fix12, 4096 is one unit: 6144 (1.5) becomes 1 and -6144 becomes -2. The angle wraps to 16
    // bits, so -16384 becomes 49152.
    return DebugSpawnActor(id, param, x >> 12, y >> 12, z >> 12, static_cast<u16>(ry), area);
}

}  // namespace

// Runs the one case that matches the kind. The result speaks only of the reply: a move, kill or
// spawn stays done even when its answer did not fit.
bool editor_execute(const EditorCommand& cmd, std::string& text, std::size_t bound) {
    Out out{text, bound};
    // Puts the error reply itself on a miss, so a case that gets null has nothing left to say.
    auto actor = [&]() -> dActor_c* {
        dActor_c* a = live_actor(cmd.object);
        if (!a) out.put("err no such object\n");
        return a;
    };
    switch (cmd.kind) {
        case kEditorPing: out.put("pong\n"); break;
        case kEditorInfo: {
            void* player = game_player_actor(0);
            const u8* chosen = save_record_view().character;
            // With no player actor the character comes from the save record, and with neither it
            // is 0. The masks keep the number in 0..7 for a live player and 0..3 for a saved one.
            const int character = player ? game_player_character(player) & 7 : chosen ? *chosen & 3 : 0;
            out.format("level %d char %d\n", static_cast<int>(game_current_level()), character);
            break;
        }
        case kEditorObjList: {
            dActor_c* a = dActor_c::NextInList(nullptr);
            for (int n = 0; a && n < kEditorActorWalk; ++n, a = dActor_c::NextInList(a))
                out.format("obj %08X %u %d %d %d\n", p32_narrow(a), static_cast<unsigned>(a->profileId), a->position.x,
                           a->position.y, a->position.z);
            // Tells the client the list is complete. If an object line did not fit, this one is
            // left out as well, because fits stays false.
            out.put("end\n");
            break;
        }
        case kEditorObjMove:
            if (dActor_c* a = actor()) {
                // Position is stored as Fix12 without the shift that spawn makes, so a move keeps
                // the fraction.
                a->position = Vec3{cmd.x, cmd.y, cmd.z};
                out.put("ok\n");
            }
            break;
        case kEditorObjRot:
            if (dActor_c* a = actor()) {
                a->rotation[0] = static_cast<u16>(cmd.rx);
                a->rotation[1] = static_cast<u16>(cmd.ry);
                a->rotation[2] = static_cast<u16>(cmd.rz);
                out.put("ok\n");
            }
            break;
        case kEditorObjRespawn:
            if (dActor_c* a = actor()) {
                if (is_player(a)) {
                    out.put("err that is a player, not scenery\n");
                    break;
                }
                // Copied out before the old object is marked, so the replacement does not depend
                // on what marking does to it.
                const u32 id = a->profileId, param = a->param;
                const s32 area = a->area, ry = cmd.ry_given ? cmd.ry : a->rotation[1];
                if (id == kMulginActor)
                    std::fputs("[editor] objrespawn: actor 200 (MULGIN) rewrites its own param at InitResources, so the param carried over is the masked one, not necessarily the one it was first spawned with\n", stderr);
                // The old object is marked before the new one is tried, so a refused spawn leaves
                // neither; the error reply says so.
                a->MarkForDestruction();
                if (dActor_c* fresh = spawn(id, param, cmd.x, cmd.y, cmd.z, ry, area))
                    out.format("respawned %08X\n", p32_narrow(fresh));
                else
                    out.put("err the game would not spawn that class here; the old object is gone\n");
            }
            break;
        case kEditorObjSpawn: {
            if (!in_level()) {
                out.put("err not in a level\n");
                break;
            }
            // The command carries no area, so the new object takes that of the first player.
            const s32 area = static_cast<dActor_c*>(game_player_actor(0))->area;
            if (dActor_c* fresh = spawn(cmd.actor_id, cmd.param, cmd.x, cmd.y, cmd.z, cmd.ry, area))
                out.format("spawned %08X\n", p32_narrow(fresh));
            else
                out.put("err the game would not spawn that class here\n");
            break;
        }
        case kEditorObjKill:
            if (dActor_c* a = actor()) {
                if (is_player(a)) {
                    out.put("err that is a player, not scenery\n");
                    break;
                }
                a->MarkForDestruction();
                out.put("ok\n");
            }
            break;
        case kEditorSkySet: {
            std::string reason;
            if (editor_sky_set(cmd.sky, &reason)) {
                std::fprintf(stderr, "[editor] skyset: now drawing sky %d\n", cmd.sky);
                editor_sky_stats();
                out.put("ok\n");
            } else {
                out.format("err %s\n", reason.empty() ? "the sky could not be changed" : reason.c_str());
            }
            break;
        }
        case kEditorWarp:
            // The range check comes first, so the mount and overlay lookups below see only levels
            // 0 to 51.
            if (cmd.level < 0 || cmd.level > kHighestLevel)
                out.put("err level 0..51\n");
            else if (!in_level())
                out.put("err not in a level\n");
            else if (!level_is_mounted(cmd.level) || !overlay_image_carried(cmd.level))
                out.put("err level not mounted in this build\n");
            else if (game_level_words().pending_level >= 0)
                out.put("err a level change is already pending\n");
            else {
                // The level fits s8 after the range check; the entrance keeps only its low 8 bits,
                // so 256 becomes 0.
                LoadLevelNoReturn(static_cast<s8>(cmd.level), static_cast<u8>(cmd.entrance), 1, 0);
                out.put("ok\n");
            }
            break;
        case kEditorReplyText: out.put(cmd.reply ? cmd.reply : ""); break;
        default: out.put("err unknown\n"); break;
    }
    return out.fits;
}
