// Player objects, groups and handles: allocation by priority, the start of a
// sequence-archive entry, stops, releases and the fade interpolator.
#include "hal/sdat/snd_player.h"

#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/snd_command.h"
#include "hosting/romdata/game_data.h"

namespace {

// Holds every player object, the free and active lists and the groups. An object is in either the
// free or the active list, and while active normally also in its group's list.
SndPlayerRecords g = {};

// 127 with eight fraction bits, the scale of all player fades; SetVolume's volume << 8 gives the
// same form.
constexpr s32 kFullVolume = 0x7F00;

SndPlayerObject* first_of(SndList* list) { return static_cast<SndPlayerObject*>(List::GetNext(list, nullptr)); }
SndPlayerObject* next_of(SndList* list, SndPlayerObject* p) {
    return static_cast<SndPlayerObject*>(List::GetNext(list, p));
}

// Links the object in after every object of equal or lower priority.
void insert_by_priority(SndList* list, SndPlayerObject* object) {
    // Ascending order puts the lowest priority, and the oldest among equals, at the head, where
    // alloc_for_handle looks for a player to displace. In a list of 10, 20, 20, 30 a new 20 goes
    // in before the 30.
    SndPlayerObject* at = first_of(list);
    for (u32 steps = 0; at && steps < kSndPlayers; ++steps, at = next_of(list, at))
        if (at->priority > object->priority) break;
    List::Insert(list, at, object);
}

// Clears both directions of the link, so neither side keeps pointing at the other.
void detach_handle(SndPlayerObject* player) {
    if (SndHandle* handle = player->handle) {
        handle->player = nullptr;
        player->handle = nullptr;
    }
}

// Gives the handle a player, displacing the lowest one if the group or the pool is full. An equal
// priority is enough: with a limit of 1 and a player at 40 sounding, a request at 30 gets null and
// one at 40 takes over.
SndPlayerObject* alloc_for_handle(SndHandle* handle, s32 group, u32 priority) {
    if (group < 0 || static_cast<u32>(group) >= kSndGroups) return nullptr;
    // The handle's former player plays on without a handle. This happens before the limits are
    // checked, so a refused request also leaves the handle empty.
    if (SndPlayerObject* held = handle->player) detach_handle(held);
    SndPlayerGroup& grp = g.groups[group];
    if (grp.players.count >= grp.limit) {
        SndPlayerObject* lowest = first_of(&grp.players);
        // A group with limit 0 has nobody to displace and ends here with null.
        if (!lowest || priority < lowest->priority) return nullptr;
        // Stop releases the object into the free list, so the search below can find it at once.
        SndPlayer::Stop(lowest);
    }
    SndPlayerObject* object = first_of(&g.free);
    if (!object) {
        SndPlayerObject* lowest = first_of(&g.active);
        if (!lowest || priority < lowest->priority) return nullptr;
        SndPlayer::Stop(lowest);
        object = first_of(&g.free);
        if (!object) return nullptr;
    }
    List::Remove(&g.free, object);
    object->priority = static_cast<u8>(priority);
    // The priority must be set before this, since both insertions sort by it.
    insert_by_priority(&g.active, object);
    insert_by_priority(&grp.players, object);
    object->group = &grp;
    object->handle = handle;
    handle->player = object;
    return object;
}

}  // namespace

SndPlayerRecords& snd_players() { return g; }

s32 snd_fade_value(const SndFade& f) {
    // A finished fade returns its target, and this test also keeps a count of 0 away from the
    // division below.
    if (f.counter >= f.count) return f.target;
    // The 64-bit product avoids overflow. From 0 to 0x7F00 over 10 frames, frame 5 gives 32512 * 5
    // / 10 = 16256.
    return f.start + static_cast<s32>(static_cast<s64>(f.target - f.start) * f.counter / f.count);
}
void snd_fade_set(SndFade& f, s32 target, s32 frames) {
    // The current value must be taken before the other fields change; a fade replaced halfway then
    // goes on from where it stands, without a jump.
    f.start = snd_fade_value(f);
    f.target = target;
    f.counter = 0;
    // With 0 frames the fade is done at once and its value is the target.
    f.count = frames;
}
void snd_fade_step(SndFade& f) {
    if (f.counter < f.count) ++f.counter;
}
bool snd_fade_done(const SndFade& f) { return f.counter >= f.count; }

void SndHandle::SetVolume(SndHandle* handle, int volume, int frames) {
    SndPlayerObject* p = handle ? handle->player.get() : nullptr;
    // A stopping player keeps its fade to silence; a new volume would otherwise replace it.
    if (!p || p->state == kSndPlayerStopping) return;
    snd_fade_set(p->fade, volume << 8, frames);
}

int snd_volume_db(int volume) {
    if (volume < 0) volume = 0;
    if (volume > 127) volume = 127;
    // Without the game's table every volume stands at 0 dB.
    const DataTable<const s16> table = data_table<const s16>("sound.volume_table");
    return static_cast<u32>(volume) < table.count ? table[static_cast<u32>(volume)] : 0;
}

namespace SndPlayer {

// A negative group, bank or priority means the entry's own. Returns 1 once the start is queued, 0
// on any failure.
s32 StartArcEntry(SndHandle* handle, s32 group, s32 bank, s32 priority, s32 archive, s32 index) {
    u32 arc_size = 0;
    u8* arc = snd_seq_archive_data(archive, &arc_size);
    if (!arc) return 0;
    const u8* fields = SndArc_GetSeqEntry(archive, index);
    if (!fields) return 0;
    const SndSeqArcEntry entry = snd_seq_entry_read(fields);
    const u32 data_offset = sdat_rd32(arc, 24);
    // The offset comes from the file, so it is checked before it is used to form the data address.
    if (data_offset >= arc_size) {
        sdat_report_damage("sequence archive (its data starts past its end)", static_cast<u32>(archive));
        return 0;
    }
    if (group < 0) group = entry.group;
    if (bank < 0) bank = entry.bank;
    if (priority < 0) priority = entry.player_priority;

    // Looked up before a player is allocated, so an unknown bank doesn't displace a player that is
    // sounding.
    const u8* bank_info = SndArc_GetBankInfo(bank);
    if (!bank_info) return 0;
    SndPlayerObject* p = alloc_for_handle(handle, group, static_cast<u32>(priority) & 0xFF);
    if (!p) return 0;

    const u32 bank_file = sdat_rd32(bank_info, 0);
    u8* bank_data = SndArc_GetFileAddress(bank_file);
    bool ready = bank_data != nullptr && snd_arc_is_bank(bank_data, SndArc_GetFileSize(bank_file));
    // The bank record holds four 16-bit wave archive numbers at offsets 4, 6, 8 and 10; 0xFFFF
    // marks an unused slot. One archive that is missing or of the wrong kind fails the whole
    // start.
    for (u32 slot = 0; ready && slot < 4; ++slot) {
        const u16 number = sdat_rd16(bank_info, 4 + 2 * slot);
        if (number == 0xFFFF) continue;
        const u8* arc_info = SndArc_GetWaveArcInfo(number);
        const u32 swar_file = arc_info ? sdat_rd32(arc_info, 0) : 0;
        u8* swar = arc_info ? SndArc_GetFileAddress(swar_file) : nullptr;
        if (!swar || !snd_arc_is_wave_archive(swar, SndArc_GetFileSize(swar_file))) {
            ready = false;
            break;
        }
        SndArc::LinkWaveArc(bank_data, slot, swar);
    }
    if (!ready) {
        // Release is enough here, without a stop command, because no start has been sent for this
        // player yet.
        Release(p);
        return 0;
    }

    PrepareSeq(p, arc + data_offset, entry.offset, bank_data);
    // These calls must follow PrepareSeq, which sets arc_volume to 127 and start_kind to 0 and
    // would overwrite them.
    SetArcVolume(p, entry.volume);
    SetChannelPriority(p, entry.channel_priority);
    RecordArcEntry(p, 2, static_cast<u32>(archive), static_cast<u32>(index));
    return 1;
}

SndPlayerObject* AllocForHandle(SndHandle* handle, s32 group, u32 priority) {
    return alloc_for_handle(handle, group, priority & 0xFF);
}

void PrepareSeq(SndPlayerObject* p, const u8* data, u32 offset, const u8* bank) {
    SndCmd::StartSeq(p->player_number, p32_narrow(data), offset, p32_narrow(bank));
    p->started = 0;
    p->start_kind = 0;
    // SndPlayer_UpdateAll sends a volume when it differs from this, so a first sum of 0 sends
    // nothing.
    p->last_volume = 0;
    p->arc_volume = 127;
    p->second_volume = 127;
    p->fade = SndFade{};
    // The cleared fade makes this one start from 0 with one frame to go. The first update steps it
    // before reading it, so the sequence is at full volume from then on.
    snd_fade_set(p->fade, kFullVolume, 1);
    // Taken after the start command is queued; SndPlayer_UpdateAll waits for this tag before it
    // looks at the player's active bit.
    p->start_tag = SndCmd::CurrentTag();
    p->state = kSndPlayerPlaying;
}

void StopHandle(SndPlayerObject* player, s32 frames) {
    if (!player || player->state == kSndPlayerFree) return;
    if (frames == 0) {
        Stop(player);
        return;
    }
    snd_fade_set(player->fade, 0, frames);
    // Priority 0 moves the fading player to the front of both lists, so it is among the first to
    // give way to a new sound.
    SetPriority(player, 0);
    // From here SndPlayer_UpdateAll finishes the job, stopping the player when the fade is done.
    // The handle stays attached until then.
    player->state = kSndPlayerStopping;
}

void Stop(SndPlayerObject* player) {
    SndCmd::StopSeq(player->player_number);
    Release(player);
}

void Release(SndPlayerObject* player) {
    // An object already released returns here, which keeps it from entering the free list twice.
    if (player->state == kSndPlayerFree && !player->group) return;
    detach_handle(player);
    if (SndPlayerGroup* grp = player->group) {
        // The player's heap goes back to its group's list while the group is still known.
        if (player->heap) {
            List::Append(&grp->heaps, player->heap.get());
            player->heap = nullptr;
        }
        List::Remove(&grp->players, player);
        player->group = nullptr;
    }
    List::Remove(&g.active, player);
    List::Append(&g.free, player);
    player->state = kSndPlayerFree;
}

// Takes the object out of both lists and puts it back, since a changed priority in place would
// break their order. The object must be active.
void SetPriority(SndPlayerObject* player, u32 priority) {
    SndPlayerGroup* grp = player->group;
    if (grp) List::Remove(&grp->players, player);
    List::Remove(&g.active, player);
    player->priority = static_cast<u8>(priority);
    insert_by_priority(&g.active, player);
    if (grp) insert_by_priority(&grp->players, player);
}

void SetArcVolume(SndPlayerObject* player, u32 volume) { player->arc_volume = static_cast<u8>(volume); }

void SetChannelPriority(SndPlayerObject* player, u32 priority) {
    SndCmd::PlayerParam(player->player_number, kSndPlayerParamPriority, priority & 0xFF, 1);
}

void RecordArcEntry(SndPlayerObject* player, u32 kind, u32 archive, u32 index) {
    player->start_kind = static_cast<u16>(kind);
    player->seq_number = static_cast<u16>(archive);
    player->arc_index = static_cast<u16>(index);
}

void FadeVolume(SndHandle* handle, int volume, int frames) { SndHandle::SetVolume(handle, volume, frames); }

void SetSecondVolume(SndHandle* handle, int volume) {
    if (handle && handle->player) handle->player->second_volume = static_cast<u8>(volume);
}

}  // namespace SndPlayer

namespace Sound {

s32 StartOnHandle(SndHandle* handle, u32 kind, u32 id) {
    // With sound disabled the caller gets 1, as for a successful start, and the handle is left
    // unchanged.
    if (!g.enabled) return 1;
    if (kind == 3) {
        // Kind 3 can have its bank replaced by the current effect bank; a negative value leaves
        // the entry's own bank in use.
        const s8 bank = sound_effect_bank();
        return SndPlayer::StartArcEntry(handle, -1, bank >= 0 ? bank : -1, -1, 3, static_cast<s32>(id));
    }
    return SndPlayer::StartArcEntry(handle, -1, -1, -1, static_cast<s32>(kind), static_cast<s32>(id));
}

void StopHandle(SndHandle* handle, s32 frames) {
    if (handle && handle->player) SndPlayer::StopHandle(handle->player, frames);
}

void SendTrackParam(u32 player_and_size, u32 track_mask, u32 parameter, u32 value) {
    // The consumer reads the player from the low five bits of the first word.
    SndCmd::Issue(kSndTrackParam, player_and_size, track_mask, parameter, value);
}

void SendPlayerParam(u32 player, u32 parameter, u32 value, u32 size) {
    SndCmd::PlayerParam(player, parameter, value, size);
}

}  // namespace Sound

s32 Snd_LoopEntryStart(LoopingSoundEntry* entry, u32 owner, u32 kind, u32 id, u16 value) {
    entry->owner = owner;
    entry->fade_frames = value;
    entry->refreshed = 1;
    entry->position[0] = nullptr;
    entry->position[1] = nullptr;
    // Only the start's result is returned; the entry's fields stay filled in even when the start
    // fails.
    return Sound::StartOnHandle(&entry->handle, kind, id);
}

// Must run before the first allocation. Each object's number is its index, which commands and the
// active bits use to name the player.
void SndPlayer_InitLists() {
    List::Init(&g.free, offsetof(SndPlayerObject, list_link));
    List::Init(&g.active, offsetof(SndPlayerObject, list_link));
    for (u32 i = 0; i < kSndPlayers; ++i) {
        SndPlayerObject& p = g.objects[i];
        p = SndPlayerObject{};
        p.player_number = static_cast<u8>(i);
        p.state = kSndPlayerFree;
        List::Append(&g.free, &p);
    }
    for (SndPlayerGroup& grp : g.groups) {
        List::Init(&grp.players, offsetof(SndPlayerObject, group_link));
        List::Init(&grp.heaps, 0);
        // One player per group until SndPlayer_SetupGroups or SndPlayer_SetGroupLimit says
        // otherwise.
        grp.limit = 1;
    }
}

void SndPlayer_SetGroupLimit(u32 group, u32 limit) {
    if (group < kSndGroups) g.groups[group].limit = limit;
}

void Table28_SetHalfword(u32 group, u16 limit) { SndPlayer_SetGroupLimit(group, limit); }

s32 SndPlayer_SetupGroups(SndHeap*) {
    // The first byte of the player record is the limit; a group without a record keeps the one it
    // had.
    for (u32 i = 0; i < kSndGroups; ++i)
        if (const u8* record = SndArc_GetPlayerInfo(static_cast<s32>(i))) g.groups[i].limit = record[0];
    return 1;
}

void SndPlayer_UpdateAll() {
    const SndStatusBlock* status = snd_command_queue().status;
    // Without a status block no player counts as active, so those already marked started are
    // released below.
    const u32 active = status ? status->active_players : 0;
    SndPlayerObject* p = first_of(&g.active);
    for (u32 steps = 0; p && steps < kSndPlayers; ++steps) {
        // Fetched first, because Release and Stop move the object to the free list and its link
        // would then lead there.
        SndPlayerObject* next = next_of(&g.active, p);
        // Until the start batch has been executed a clear active bit says nothing; testing it
        // earlier would release a player that is about to begin.
        if (!p->started && SndCmd::IsTagDone(p->start_tag)) p->started = 1;
        if (p->started && !(active & (1u << (p->player_number & 31)))) {
            // The sequence has ended by itself, so no stop command is needed.
            SndPlayer::Release(p);
            p = next;
            continue;
        }
        snd_fade_step(p->fade);
        // The three table values are added: -100, -50 and -20 give -170. The fade loses its eight
        // fraction bits first, so 16256 is looked up as 63.
        int volume = snd_volume_db(p->second_volume) + snd_volume_db(p->arc_volume) +
                     snd_volume_db(snd_fade_value(p->fade) >> 8);
        if (volume < -723) volume = -723;
        if (volume > 0) volume = 0;
        // An unchanged volume queues no command, which saves pool nodes on steady sounds.
        if (volume != p->last_volume) {
            SndCmd::PlayerParam(p->player_number, kSndPlayerParamVolume, static_cast<u32>(volume), 2);
            p->last_volume = static_cast<s16>(volume);
        }
        // Tested after the step, so a fade of 2 frames stops the player on the second update.
        if (p->state == kSndPlayerStopping && snd_fade_done(p->fade)) SndPlayer::Stop(p);
        p = next;
    }
}

void snd_players_reset_for_tests() { g = SndPlayerRecords{}; }
