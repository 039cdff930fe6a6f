// The cutscene-script runner: start, the per-frame walk over the records, the
// commands, the end, the follow-up and the actors a script spawns.

#include "src/cutscene/tarko_script.h"

#include <cstdio>
#include <cstring>

#include "hal/sdat/sound.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/entries/entries_services.h"
#include "src/actors/castle/castle_scenery.h"
#include "src/cutscene/cutscene_services.h"
#include "src/fader/fader.h"
#include "src/framework/actor.h"
#include "src/framework/process_create.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"
#include "qvo/backup/backup_services.h"
#include "src/level/level_objects.h"

namespace {

// The running script's frame and actors and the fader kept for scripts:
// the world's, so they travel with the image.
struct TarkoWords {
    TarkoScriptState state;
    FaderColor fader;
    bool fader_made;
};
// One zero-based frame counter and two lists of actor serials serve the whole script, so only one
// script can run at a time.
VX_IMAGE_BAND_OBJECT(TarkoWords, vx_tarko_words, 160);

// The game's global activity word.
struct ActivityWord {
    u32 word;
};
VX_IMAGE_BAND_OBJECT(ActivityWord, vx_activity_word, 16);

// The record header: length, command, start and end frame.
constexpr u32 kRecordHeader = 6;
// The camera's script-command table has 39 entries.
constexpr u8 kCameraScriptCommands = 39;

const u8* running() { return reinterpret_cast<const u8*>(static_cast<uintptr_t>(cutscene_running_word())); }
// Only the low 32 bits of the address are kept, so a script must lie where 32 bits can reach it.
void set_running(const void* script) {
    cutscene_running_word() = static_cast<u32>(reinterpret_cast<uintptr_t>(script));
}
const void* follow_up() { return reinterpret_cast<const void*>(static_cast<uintptr_t>(cutscene_pending_word())); }

// Records follow one another at byte lengths, so their fields can fall on odd addresses and are
// read byte by byte.
u16 rd16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
u32 rd32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

void play_mode_set(u8 mode) { pending_level().playMode = mode; }

Fader* cutscene_fader() {
    // Built on first use. The flag lies in the band next to the fader, so a restored image cannot
    // pair a set flag with a fader that was never built.
    if (!vx_tarko_words.fader_made) {
        FaderColor_Construct(&vx_tarko_words.fader, false);
        vx_tarko_words.fader_made = true;
    }
    return &vx_tarko_words.fader;
}

// Runs the fader commands 12 to 15: to one end, a kind, a time; the override.
void fader_command(bool to_start, u16 kind, bool forward, u32 frames) {
    // All the fade commands work on this one fader, so a later record takes over from an earlier
    // one.
    Fader* f = cutscene_fader();
    if (to_start)
        FaderOps::SetToStart(f);
    else
        FaderOps::SetToEnd(f);
    FaderOps::SetFadeKind(f, kind);
    if (forward)
        FaderOps::SetForwardTime(f, frames);
    else
        FaderOps::SetBackwardTime(f, frames);
}

// The argument bytes a command reads, after the header.
u32 argument_bytes(u8 command) {
    // Counts just the arguments that the runner reads itself. Player and object commands give 0
    // because run_script_command checks their parameters. Command 11 takes three bytes and a
    // 32-bit address, 7 in all, so its record needs at least 13 bytes.
    switch (command) {
        case 4: return 1;
        case 6: case 7: case 8: case 9: return 4;
        case 10: return 2;
        case 11: return 7;
        default: return 0;
    }
}

// A jump is only noted here; RunTarkoScript follows it after the walk. The records behind it still
// run in the same frame, and if several jump, the last one wins.
void execute(const u8* record, const void*& jump) {
    const u8 command = record[1];
    const s16 start = static_cast<s16>(rd16(record + 2));
    const s16 end = static_cast<s16>(rd16(record + 4));
    const u8* args = record + kRecordHeader;
    if (command <= 3) {
        // Commands 0 to 3 are also the player's number. If the player is neither found nor
        // spawned, the record does nothing this frame and tries again on the next frame it is
        // open.
        void* player = FindTarkoScriptPlayer(command);
        if (!player) player = SpawnTarkoScriptPlayer(command);
        if (player) Player_RunScriptCommand(player, record, start, end);
        return;
    }
    if (command >= 18) {
        // From 18 up, the command byte is the object's id, which the spawn passes on as its param
        // and the search compares.
        void* object = FindTarkoScriptObject(command);
        if (!object) object = SpawnTarkoScriptObject(command);
        if (object) CutsceneObject_RunScriptCommand(object, record, start, end);
        return;
    }
    switch (command) {
        case 4:
            if (void* camera = level_camera()) Camera_RunScriptCommand(camera, args[0], args + 1, start, end);
            break;
        case 5: {
            // No current fader counts as one at an end.
            Fader* current = static_cast<Fader*>(game_current_fader());
            // A skip is taken only while no fade is under way, so holding the input cannot start
            // the scene fade again in the middle of one.
            if ((!current || !FaderOps::IsBetweenStartAndEnd(current)) && tarko_skip_input()) {
                Scene::StartSceneFade(1, 0, 0);
                Sound::StopMusic(60);
            }
            break;
        }
        case 6: jump = reinterpret_cast<const void*>(static_cast<uintptr_t>(rd32(args))); break;
        case 7:
            sound_init_hosted();
            Sound::LoadAndSetMusic_Layer1(static_cast<s32>(rd32(args)));
            break;
        case 8: Sound::PlayOnSystemHandle(1, rd32(args)); break;
        case 9: Sound::PlayBank2(rd32(args)); break;
        case 10: {
            const s32 f = vx_tarko_words.state.frame;
            // The message opens on the first frame and is flagged to close on the last. With a
            // negative end the flag is never set here, since the frame is not negative.
            if (f == start) {
                u16 id = rd16(args);
                // Message 13 needs unlock bit 1 or 2; with neither set, message 22 is shown in its
                // place.
                if (id == 13 && !SaveData::IsUnlockBitSet(1) && !SaveData::IsUnlockBitSet(2)) id = 22;
                Message::Open(id);
            }
            if (f == end) vx_tarko_words.state.messageClose = 1;
            break;
        }
        case 11:
            LoadLevelNoReturn(static_cast<s8>(args[0]), args[1], static_cast<s8>(args[2]), 0);
            // The address after the three level bytes becomes the follow-up script, which
            // StartFollowUpScript takes up later. A 0 means none.
            cutscene_pending_word() = rd32(args + 3);
            if (game_play_mode() != 2) Sound::StopMusic(60);
            Scene::SetDefaultFader();
            fader_override_set(nullptr);
            break;
        case 12: fader_command(true, 0x7FFF, true, 14); fader_override_set(cutscene_fader()); break;
        case 13: fader_command(false, 0x7FFF, false, 80); fader_override_set(cutscene_fader()); break;
        case 14: fader_command(true, 0, true, 30); fader_override_set(cutscene_fader()); break;
        case 15:
            shared_2d_display_byte() = 0x10;
            fader_command(false, 0, false, 80);
            fader_override_set(cutscene_fader());
            break;
        // Unlike 12 to 15, this gives the fader to the scene instead of setting the override.
        case 16: fader_command(false, 0, true, 30); Scene::SetFaders(cutscene_fader()); break;
        case 17: sound_setter_word() = 0; break;
        default: break;
    }
}

// Ends through EndTarkoScript, so a damaged script gets the same cleanup as a finished one. The
// script is passed in for the message, and callers must stop their walk afterwards.
void stop_damaged(const u8* script, const char* why, u32 offset) {
    std::fprintf(stderr, "[tarko] script 0x%08x: %s at byte %u -- script ended\n",
                 static_cast<u32>(reinterpret_cast<uintptr_t>(script)), why, offset);
    EndTarkoScript();
}

// Scripts remember actors by serial id, not by pointer, so one that has gone gives null. Serial 0
// marks an empty slot.
void* live_actor(u32 serial) { return serial ? dActor_c::FindWithUniqueId(serial) : nullptr; }

}  // namespace

TarkoScriptState& tarko_state() { return vx_tarko_words.state; }
FaderColor* tarko_fader() { return static_cast<FaderColor*>(cutscene_fader()); }

u32& game_activity_word() { return vx_activity_word.word; }

// Null when the game data lacks the script. Callers compare the result with a script that is not
// null, so a missing role matches nothing.
const void* tarko_script_by_role(TarkoScriptRole role) {
    switch (role) {
    case TarkoScriptRole::Opening: return data_binding<const u8>("cutscene.script.opening");
    case TarkoScriptRole::FollowUpEnding: return data_binding<const u8>("cutscene.script.follow_up_ending");
    case TarkoScriptRole::FollowUpTable28: return data_binding<const u8>("cutscene.script.follow_up_table28");
    case TarkoScriptRole::EndResetsStage: return data_binding<const u8>("cutscene.script.end_resets_stage");
    case TarkoScriptRole::EndRestoresTable28: return data_binding<const u8>("cutscene.script.end_restores_table28");
    }
    return nullptr;
}

bool StartTarkoScript(const void* script) {
    // A refused start changes nothing: the running script and its frame stay as they are.
    if (running() || !script) return false;
    set_running(script);
    vx_tarko_words.state.frame = 0;
    if (game_play_mode() != 2) game_activity_word() |= kTarkoActivityBit;
    // Frame 0 runs inside this call. A script with nothing left to wait for may therefore have
    // ended already when true is returned.
    RunTarkoScript();
    return true;
}

void RunTarkoScript() {
    const u8* script = running();
    if (!script) return;
    // The span gives the end that later reads are checked against, so a script address outside the
    // game data is refused before its first byte is read.
    const GameDataSpan span = game_data_span(script);
    if (!span.begin || script < span.begin || script >= span.end) {
        stop_damaged(script, "the script lies outside the game data", 0);
        return;
    }
    // Assumed finished until a record says otherwise: one that has yet to start, an open one with
    // an end frame, or a skip record.
    bool done = true;
    const void* jump = nullptr;
    const s32 f = vx_tarko_words.state.frame;
    const u8* p = script;
    for (u32 n = 0;; ++n) {
        const u32 offset = static_cast<u32>(p - script);
        if (p >= span.end) return stop_damaged(script, "the records run past the game data", offset);
        const u8 length = p[0];
        if (length == 0) break;
        // Tested after the terminator, so a script of exactly the allowed number of records still
        // passes.
        if (n == kTarkoMaxRecords) return stop_damaged(script, "too many records", offset);
        // Must come before the start and end are read, which need the full header. Comparing with
        // the bytes left avoids forming a pointer past the end of the data.
        if (length < kRecordHeader || static_cast<size_t>(span.end - p) < length)
            return stop_damaged(script, "a record is shorter than its header or runs past the game data", offset);
        const s16 start = static_cast<s16>(rd16(p + 2));
        const s16 end = static_cast<s16>(rd16(p + 4));
        // Both ends are inclusive: a record from 10 to 20 waits at frame 9, runs on 10 through 20
        // and is over at 21. A negative end never expires, so the record runs on every frame from
        // its start for as long as the script lasts.
        if (start > f) {
            done = false;
        } else if (end >= 0 && end < f) {
            // over
        } else {
            if (kRecordHeader + argument_bytes(p[1]) > length)
                return stop_damaged(script, "a record is too short for its command", offset);
            // The camera's entry byte indexes its table: a damaged one stops the
            // script rather than reach past the table.
            if (p[1] == 4 && p[kRecordHeader] >= kCameraScriptCommands)
                return stop_damaged(script, "a camera record names an entry past the camera's 39", offset);
            execute(p, jump);
            // A command may have ended the script (a skip into a level change does not).
            if (running() != script) return;
            // A closed record holds the script open, and a skip record always does.
            if (end >= 0 || p[1] == 5) done = false;
        }
        p += length;
    }
    // The new script starts at frame 0 on the next call. EndTarkoScript is not run, so the actors
    // spawned so far stay and the new script can find them.
    if (jump) {
        set_running(jump);
        vx_tarko_words.state.frame = 0;
        return;
    }
    // While a level change is pending the script is kept running even with nothing left to do, and
    // its frame goes on counting.
    if (done && pending_level().pendingLevel < 0) {
        EndTarkoScript();
        return;
    }
    // Stops at 65535. Wrapping to 0 would run the opening records again.
    if (vx_tarko_words.state.frame != 0xFFFF) ++vx_tarko_words.state.frame;
}

void EndTarkoScript() {
    const void* script = running();
    if (!script) return;
    if (script == tarko_script_by_role(TarkoScriptRole::EndResetsStage)) {
        tarko_reset_stage_after_script();
    } else if (script == tarko_script_by_role(TarkoScriptRole::EndRestoresTable28)) {
        RestoreTable28Defaults();
        Sound::SetOutputMode(Sound::GetOutputMode());
    }
    // A slot is zeroed only if its actor is still found. The serial of one that has gone stays,
    // and the spawn functions treat that slot as taken until ResetTarkoScriptActors clears the
    // lists.
    for (u32& id : vx_tarko_words.state.players) {
        if (fBase_c* actor = static_cast<fBase_c*>(live_actor(id))) {
            actor->MarkForDestruction();
            id = 0;
        }
    }
    vx_tarko_words.state.playerSpawnCount = game_player_count();
    for (u32& id : vx_tarko_words.state.objects) {
        if (fBase_c* actor = static_cast<fBase_c*>(live_actor(id))) {
            actor->MarkForDestruction();
            id = 0;
        }
    }
    game_activity_word() &= ~kTarkoActivityBit;
    set_running(nullptr);
    // Play mode 2 is kept when a follow-up waits, so that the next script still runs in it.
    if (game_play_mode() == 2 && cutscene_pending_word() == 0) play_mode_set(0);
}

// Drops the two words and nothing else: spawned actors, the activity bit and the play mode stay as
// they are.
void EndTarkoScriptNow() {
    set_running(nullptr);
    cutscene_pending_word() = 0;
}

void ClearTable28Entries() {
    const u16* pairs = data_binding<const u16>("framework.soft_reset_pairs");
    if (!pairs) return;
    // The data holds pairs of halfwords and the first of each is the table key: step 3 reads
    // pairs[6]. The second is not used here.
    for (int i = 0; i < 10; ++i) Table28_SetHalfword(pairs[2 * i], 0);
}

bool StartFollowUpScript() {
    const void* script = follow_up();
    if (!script) return false;
    if (script == tarko_script_by_role(TarkoScriptRole::FollowUpEnding)) {
        // Has to precede the start below, which runs the first frame at once: the mode decides
        // whether the activity bit is set and which players may be spawned.
        play_mode_set(2);
        Sound::StartSequence(38);
        // Clears bits 2 and 9 of the flags and leaves the others.
        reinterpret_cast<SaveFileRecord*>(data_0209caa0())->fileFlags &= ~0x204u;
        SaveData::SetStarCollectedInLevel(7, 1);
        SaveData::SetStarCollectedInLevel(8, 1);
    } else if (script == tarko_script_by_role(TarkoScriptRole::FollowUpTable28)) {
        ClearTable28Entries();
    }
    // ResetTarkoScriptActors may already have put this script in the running word, and
    // StartTarkoScript refuses while that word is set.
    set_running(nullptr);
    StartTarkoScript(script);
    cutscene_pending_word() = 0;
    return true;
}

void ResetTarkoScriptActors() {
    vx_tarko_words.state.playerSpawnCount = game_player_count();
    // The follow-up counts as running from here on, though its frames begin only with
    // StartFollowUpScript. With no follow-up the word becomes 0.
    cutscene_running_word() = cutscene_pending_word();
    // Forgets the serials without marking the actors for destruction.
    std::memset(vx_tarko_words.state.players, 0, sizeof vx_tarko_words.state.players);
    std::memset(vx_tarko_words.state.objects, 0, sizeof vx_tarko_words.state.objects);
}

void* FindTarkoScriptPlayer(int n) {
    if (n < 0 || n > 3) return nullptr;
    // The local player takes the part if its param is the wanted number. It is not entered in the
    // players list by this, so the script's end does not remove it.
    fBase_c* local = static_cast<fBase_c*>(game_player_actor(GetLocalPlayerIndex()));
    if (local && local->param == static_cast<u32>(n)) return local;
    return live_actor(vx_tarko_words.state.players[n]);
}

void* SpawnTarkoScriptPlayer(int n) {
    if (n < 0 || n > 3 || vx_tarko_words.state.players[n] != 0) return nullptr;
    u32 kind = 17;
    // In play mode 2 a player must have its unlock bit and is spawned with kind 0; in the other
    // modes the kind is 17 and no bit is needed.
    if (game_play_mode() == 2) {
        if (!SaveData::IsUnlockBitSet(n)) return nullptr;
        kind = 0;
    }
    // Packs the kind from bit 8, the spawn count from bit 6 and the number twice, at bits 3 and 0.
    // Kind 17, count 1 and number 2 give 0x1152.
    const u32 param = (kind << 8) | (static_cast<u32>(vx_tarko_words.state.playerSpawnCount) << 6) | (static_cast<u32>(n) << 3) |
                      static_cast<u32>(n);
    fBase_c* player = Actor::Spawn(kProfilePlayer, param, nullptr, nullptr, -1, 0xFFFF);
    if (!player) return nullptr;
    vx_tarko_words.state.players[n] = player->serialId;
    ++vx_tarko_words.state.playerSpawnCount;
    return player;
}

void* FindTarkoScriptObject(u32 id) {
    for (u32 serial : vx_tarko_words.state.objects) {
        fBase_c* actor = static_cast<fBase_c*>(live_actor(serial));
        if (actor && actor->param == id) return actor;
    }
    return nullptr;
}

void* SpawnTarkoScriptObject(u32 id) {
    for (u32& serial : vx_tarko_words.state.objects) {
        // Takes the first empty slot. A failed spawn leaves it at 0 for a later try, and with no
        // slot free the result is null.
        if (serial != 0) continue;
        fBase_c* object = Actor::Spawn(kProfileCutsceneObject, id, nullptr, nullptr, -1, 0xFFFF);
        if (!object) return nullptr;
        serial = object->serialId;
        return object;
    }
    return nullptr;
}

void tarko_reset_for_tests() {
    vx_tarko_words.state = {};
    set_running(nullptr);
    cutscene_pending_word() = 0;
    // Clearing the flag makes the next fade command construct the fader anew.
    vx_tarko_words.fader_made = false;
}

// The start of the script at the fixed place of the game data.
s32 StartFixedTarkoScript() { return StartTarkoScript(fixed_tarko_script()) ? 1 : 0; }

// The running script and follow-up script words, and the running script as
// the scene base and the frame loop ask for it. Both words hold a script's
// 32-bit address (0 = none). The world's: a restore brings back the script
// that ran when it was taken.
namespace {
struct CutsceneWords { u32 running, pending; };
VX_IMAGE_BAND_OBJECT(CutsceneWords, vx_cutscene_words, 16);
}  // namespace

u32& cutscene_running_word() { return vx_cutscene_words.running; }
u32& cutscene_pending_word() { return vx_cutscene_words.pending; }

void* cutscene_script_running() { return reinterpret_cast<void*>(static_cast<uintptr_t>(cutscene_running_word())); }
bool cutscene_running() { return cutscene_running_word() != 0; }
