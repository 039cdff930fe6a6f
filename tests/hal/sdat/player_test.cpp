// The game's sequence players and handles driven frame by frame: priorities,
// groups and handles, a scripted series of sound calls against a recorded
// table of player and sequencer state, the start-up and request-log lines, the
// drain's switches, the stream records and the channel volume word.
#include <cstdio>
#include <string>

#include "hal/memory/list_forwarders.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/snd_stream.h"
#include "hal/sdat/sound.h"
#include "platform/low_arena.h"
#include "sound_fixture.h"
#include "src/sound/sound_entries.h"
#include "src/system/pxi.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The active list's player numbers in order, e.g. "0,1,2".
std::string active_order() {
    std::string out;
    SndPlayerRecords& players = snd_players();
    for (void* item = List::GetNext(&players.active, nullptr); item; item = List::GetNext(&players.active, item))
        out += (out.empty() ? "" : ",") + std::to_string(static_cast<SndPlayerObject*>(item)->player_number);
    return out;
}

int stops_in(const std::vector<std::string>& calls) {
    int n = 0;
    for (const std::string& c : calls) n += c.rfind("stop ", 0) == 0;
    return n;
}

TEST(Players, PrioritiesGroupsAndHandlesDecideWhoPlays) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        SndCmd::FlushAndWait();
        // Sixteen players at priority 50, each in a group of its own (limit 1).
        static SndHandle handles[20] = {};
        int started = 0;
        for (int i = 0; i < 16; ++i) started += SndPlayer::StartArcEntry(&handles[i], 4 + i, -1, 50, 0, 0);
        SndCmd::FlushAndWait();
        out.values[0] = static_cast<u64>(started);
        out.values[1] = snd_players().free.count;
        append(out, "full: " + active_order() + "\n");
        // Below every active player: fails and stops nothing.
        fake_sequencer_calls().clear();
        out.values[2] = static_cast<u64>(SndPlayer::StartArcEntry(&handles[16], 20, -1, 49, 0, 0));
        SndCmd::FlushAndWait();
        out.values[3] = static_cast<u64>(stops_in(fake_sequencer_calls()));
        out.values[4] = handles[16].player == nullptr;
        // Equal priority: the oldest of the lowest (player 0) is taken.
        out.values[5] = static_cast<u64>(SndPlayer::StartArcEntry(&handles[16], 20, -1, 50, 0, 0));
        SndCmd::FlushAndWait();
        out.values[6] = handles[0].player == nullptr;
        out.values[7] = handles[16].player ? handles[16].player->player_number : 99;
        append(out, "taken: " + active_order() + "\n");
        // A priority change re-sorts: player 5 up to 60 goes last.
        SndPlayer::SetPriority(handles[5].player, 60);
        append(out, "resorted: " + active_order() + "\n");

        // Group 1 (limit 1): an equal priority takes the group's player, a lower one fails.
        for (SndHandle& h : handles)
            if (h.player) SndPlayer::Stop(h.player);
        SndCmd::FlushAndWait();
        SndHandle a = {}, b = {}, c = {};
        out.values[8] = static_cast<u64>(SndPlayer::StartArcEntry(&a, 1, -1, 60, 0, 1));
        out.values[9] = static_cast<u64>(SndPlayer::StartArcEntry(&b, 1, -1, 60, 0, 1));
        out.values[10] = a.player == nullptr && b.player != nullptr;
        out.values[11] = static_cast<u64>(SndPlayer::StartArcEntry(&c, 1, -1, 59, 0, 1));
        out.values[12] = c.player == nullptr && b.player != nullptr;
        // A handle that already holds a player: the old one plays on, unowned.
        SndPlayerObject* old = b.player;
        out.values[13] = static_cast<u64>(SndPlayer::StartArcEntry(&b, 2, -1, 40, 0, 0));
        out.values[14] = old->state == kSndPlayerPlaying && old->handle == nullptr && b.player != old;
        // A start whose bank needs a wave archive with no record fails and frees its player.
        const u32 free_before = snd_players().free.count;
        SndHandle d = {};
        out.values[15] = static_cast<u64>(SndPlayer::StartArcEntry(&d, 6, 1, 10, 0, 0));
        out.values[16] = d.player == nullptr && snd_players().free.count == free_before;
        // Missing archives and entries.
        out.values[17] = static_cast<u64>(SndPlayer::StartArcEntry(&d, 6, -1, 10, 5, 0) +
                                          SndPlayer::StartArcEntry(&d, 6, -1, 10, 0, 3));
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 16u);
    EXPECT_EQ(r.values[1], 0u);
    EXPECT_EQ(r.values[2], 0u);
    EXPECT_EQ(r.values[3], 0u);
    EXPECT_EQ(r.values[4], 1u);
    EXPECT_EQ(r.values[5], 1u);
    EXPECT_EQ(r.values[6], 1u);
    EXPECT_EQ(r.values[7], 0u);
    EXPECT_STREQ(r.text,
                 "full: 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n"
                 "taken: 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,0\n"
                 "resorted: 1,2,3,4,6,7,8,9,10,11,12,13,14,15,0,5\n");
    for (int i = 8; i <= 10; ++i) EXPECT_EQ(r.values[i], 1u) << i;
    EXPECT_EQ(r.values[11], 0u);
    EXPECT_EQ(r.values[12], 1u);
    EXPECT_EQ(r.values[13], 1u);
    EXPECT_EQ(r.values[14], 1u);
    EXPECT_EQ(r.values[15], 0u);
    EXPECT_EQ(r.values[16], 1u);
    EXPECT_EQ(r.values[17], 0u);
}

// One row of the frame table: the game's player object and the sequencer's
// player for players 0 (the effect) and 1 (the music).
std::string frame_row(int frame) {
    std::string row = "f" + std::to_string(frame);
    for (int n = 0; n < 2; ++n) {
        const SndPlayerObject& o = snd_players().objects[n];
        const FakePlayer& p = fake_player(n);
        char cell[160];
        std::snprintf(cell, sizeof cell, " | P%d %d/%d/%-3d %s vol %4d pan %2d prio %2d t0 %4d t2 %4d", n, o.state,
                      o.started, o.priority, p.active ? "on " : "off", p.volume, p.pan, p.priority, p.tracks[0].volume,
                      p.tracks[2].volume);
        row += cell;
    }
    return row + "\n";
}

// The game's calls, frame by frame, then one drain each. The volume table of
// the test doubles is 0 dB at 127 and 4 tenths of a decibel lower per step;
// the first music fade rate is 16.0 a frame.
TEST(FrameScript, SoundCallsGiveTheRecordedPlayerAndChannelStatePerFrame) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        Sound::ResetMusicVolume();  // the music at full volume, as a level's music start leaves it
        SndHandle effect = {};
        SndHandle* music = sound_music_handle();
        for (int frame = 1; frame <= 10; ++frame) {
            switch (frame) {
            case 1:  // start: an effect (entry 0, volume 100) and the music (archive 59)
                Sound::StartOnHandle(&effect, 0, 0);
                Sound::StartOnHandle(music, 59, 0);
                break;
            case 3:  // duck the music to volume 64 over one frame: the game's music fade
                Sound::SetMusicFadeTarget(64, 63 << 12);
                break;
            case 4:  // pan the effect 20 to the left
                Sound::SendTrackParam(effect.player->player_number | 1u << 24, 0xFFFF, kSndTrackParamPan,
                                      static_cast<u32>(-20) & 0xFF);
                break;
            case 5:  // stop the effect with a fade of two frames
                Sound::StopHandle(&effect, 2);
                break;
            case 7:  // music layer 0 (the player in a kind-8 level's water): tracks 0-1 rise, tracks 2-13 fall
                fake_water_level();
                break;
            case 9:  // the music's sequence ends on the sound side
                fake_sequence_end(1);
                break;
            default: break;
            }
            snd_frame_drain();
            append(out, frame_row(frame));
        }
        out.values[0] = effect.player == nullptr && music->player == nullptr;
        out.values[1] = snd_players().free.count;
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_STREQ(r.text,
                 // effect: -108 = volume 100; music: volume 127 sends nothing
                 "f1 | P0 1/0/50  on  vol -108 pan 64 prio 64 t0    0 t2    0 | P1 1/0/100 on  vol    0 pan 64 prio 80 t0    0 t2    0\n"
                 "f2 | P0 1/1/50  on  vol -108 pan 64 prio 64 t0    0 t2    0 | P1 1/1/100 on  vol    0 pan 64 prio 80 t0    0 t2    0\n"
                 // duck: volume 64 = -252
                 "f3 | P0 1/1/50  on  vol -108 pan 64 prio 64 t0    0 t2    0 | P1 1/1/100 on  vol -252 pan 64 prio 80 t0    0 t2    0\n"
                 "f4 | P0 1/1/50  on  vol -108 pan 44 prio 64 t0    0 t2    0 | P1 1/1/100 on  vol -252 pan 64 prio 80 t0    0 t2    0\n"
                 // fade: half-way 63 = -256 on top of -108; priority 0, stopping
                 "f5 | P0 2/1/0   on  vol -364 pan 44 prio 64 t0    0 t2    0 | P1 1/1/100 on  vol -252 pan 64 prio 80 t0    0 t2    0\n"
                 // fade done: silence, stopped and released
                 "f6 | P0 0/1/0   off vol -723 pan 44 prio 64 t0    0 t2    0 | P1 1/1/100 on  vol -252 pan 64 prio 80 t0    0 t2    0\n"
                 // layer 0: tracks 0-1 at 16.0 = -444, tracks 2-13 at 0 = -723
                 "f7 | P0 0/1/0   off vol -723 pan 44 prio 64 t0    0 t2    0 | P1 1/1/100 on  vol -252 pan 64 prio 80 t0 -444 t2 -723\n"
                 "f8 | P0 0/1/0   off vol -723 pan 44 prio 64 t0    0 t2    0 | P1 1/1/100 on  vol -252 pan 64 prio 80 t0 -380 t2 -723\n"
                 // the ended sequence is released after this frame's track step
                 "f9 | P0 0/1/0   off vol -723 pan 44 prio 64 t0    0 t2    0 | P1 0/1/100 off vol -252 pan 64 prio 80 t0 -316 t2 -723\n"
                 "f10 | P0 0/1/0   off vol -723 pan 44 prio 64 t0    0 t2    0 | P1 0/1/100 off vol -252 pan 64 prio 80 t0 -316 t2 -723\n");
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 16u);
}

TEST(FrameScript, TheFirstDrainStartsSoundAndTheSwitchesAddTheirLines) {
    ArchiveFile archive;
    SoundRecord r;
    const ChildEnv env = archive.env({{"VORNAX_SND_QUEUE_STRESS", "1000"},
                                      {"VORNAX_SND_MUSIC", "12"},
                                      {"VORNAX_SND_SYSPROBE", "2:0x10, 3:017,4:9"},
                                      {"VORNAX_SND_COINPROBE", "2"},
                                      {"VORNAX_SND_BREAKPROBE", "3"},
                                      {"VORNAX_WAV_DUMP", archive.dir.file("out.wav")}});
    ChildRun run = run_sound(env, r, [&](SoundRecord& out) {
        fake_archive_path(archive.path);
        PXI_Init();
        for (int frame = 1; frame <= 4; ++frame) {
            if (frame == 4) {
                fake_local_player_seat(3 << 12);
            }
            snd_frame_drain();
        }
        for (const std::string& p : fake_game().plays) append(out, p + "\n");
        out.values[0] = SndCmd::CountFree() + SndCmd::CountPending() + SndCmd::CountInFlight();
        const std::vector<std::string>& calls = fake_sequencer_calls();
        out.values[1] = calls.size() >= 3 && calls[0] == "chan-trace-reset" && calls[1] == "pitch-dump-reset" &&
                        calls[2] == "wav-dump " + archive.dir.file("out.wav");
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_STREQ(r.text, "init-handles\nmusic 12\nbank2 16\nbank2 15\nbank3 17\nbank3 18\nbank2 9\n");
    EXPECT_EQ(r.values[0], 256u);
    const std::string& err = run.err;
    EXPECT_THAT(err, HasSubstr("[snd] sound init: 16 voices, 32 players, SFX enabled; sound heap 0x"));
    EXPECT_THAT(err, HasSubstr(" (1 MB out of the root heap, rung R2)\n"));
    EXPECT_THAT(err, HasSubstr("[snd] hosted ARM7: 256-node command pool seeded by the ROM's own SND_Init, status "
                               "block at 0x"));
    EXPECT_THAT(err, HasSubstr("[snd] queue stress: pushing 1000 commands with no consumer tick...\n"));
    EXPECT_THAT(err, HasSubstr("[snd] queue stress: all 1000 pushed, no deadlock (pool is 256 nodes)\n"));
    EXPECT_THAT(err, HasSubstr("[snd] VORNAX_SND_MUSIC=12: Sound::LoadAndSetMusic_Layer1(12)\n"));
    EXPECT_THAT(err, HasSubstr("[sysprobe] armed: 3 call(s) of the ROM's own func_02012790\n"));
    EXPECT_THAT(err, HasSubstr("[sysprobe] frame 2: func_02012790(0x10)\n"));
    EXPECT_THAT(err, HasSubstr("[sysprobe] frame 3: func_02012790(0xf)\n"));
    EXPECT_THAT(err, HasSubstr("[coinprobe] armed: the ROM's own Sound::PlayBank3(0x11/0x12, player+0x74) every 2 "
                               "frames\n"));
    EXPECT_THAT(err, HasSubstr("[coinprobe] frame 2: no local player yet\n"));
    EXPECT_THAT(err, HasSubstr("[coinprobe] frame 4: player camera-space (3,0,0)\n"));
    EXPECT_THAT(err, HasSubstr("[breakprobe] frame 3: no STAR_MARKER with mState != 0 on the behaviour list\n"));
    EXPECT_THAT(err, Not(HasSubstr("and the same break call")));  // no player at frame 3
    // The start-up order: the trace resets, then (after the init line) the WAV dump,
    // whose file the dump opened.
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_TRUE(archive.dir.exists("out.wav"));
    EXPECT_THAT(err, HasSubstr("[sdat] wav dump -> " + archive.dir.file("out.wav") + "\n"));
    EXPECT_EQ(count_of(err, "[snd] sound init:"), 1);
    EXPECT_THAT(err, HasSubstr("[sdat] the ROM opened its own archive"));
}

TEST(FrameScript, TheRequestLogShowsSentAndDroppedRequests) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env({{"VORNAX_SND_REQLOG", "1"}}), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        Sound::SetDistanceRange0();           // the level's distance range: far at 900
        sound_entry_state().loadedGroup = 5;  // the group the level loaded
        const fx32 position[3] = {1 << 12, 2 << 12, -3 << 12};
        out.values[0] = static_cast<u64>(Sound::Play(0, 1, position));
        out.values[1] = static_cast<u64>(Sound::Play(0, 9, nullptr));
        out.values[2] = static_cast<u64>(Sound::Play(0, 9, nullptr));
        out.values[3] = static_cast<u64>(Sound::Play(8, 9, nullptr));  // same kind mod 8 and id: said once
        out.values[4] = static_cast<u64>(Sound::Play(1, 0, nullptr));  // no such sequence archive
        out.values[5] = Sound::PlayLoopingNoArg(4, 0, 2);
        for (const std::string& p : fake_game().plays) append(out, p + "\n");
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);  // the game body's answer: started
    EXPECT_EQ(r.values[1] + r.values[2] + r.values[3] + r.values[4], 0u);
    EXPECT_EQ(r.values[5], 1u);  // the looping table's first id
    EXPECT_STREQ(r.text, "init-handles\nbody 0 1\nlooping 4 0 2 0\n");
    // The distance counts the height twice: (1, 2 x 2, -3) is 5 away.
    EXPECT_THAT(run.err, HasSubstr("[req] kind=0 id=0x1 type=1 cam=(1,2,-3) dist=5 limit=900 bank=0xff group=5 sfx=1 "
                                   "-> sent to the ROM body\n"));
    EXPECT_EQ(count_of(run.err, "[req] kind=0 id=0x9 type=-1 cam=(0,0,0) dist=-1 limit=900 bank=0xff group=5 sfx=1 "
                                "-> DROPPED: no SEQARC entry\n"),
              2);
    EXPECT_EQ(count_of(run.err, "[snd] Sound::Play(0, 9): no SEQARC entry (group not loaded?) -- skipped\n"), 1);
    EXPECT_EQ(count_of(run.err, "[snd] Sound::Play(8, 9)"), 0);
    EXPECT_THAT(run.err, HasSubstr("[req] kind=8 id=0x9 type=-1"));
    EXPECT_THAT(run.err, HasSubstr("[snd] Sound::Play(1, 0): no SEQARC entry (group not loaded?) -- skipped\n"));
}

// The census reads the game's slots and looping-sound table: one type-2 slot
// held and six type-9 slots, and three looping sounds of nine born, two of
// them refreshed this frame, which the frame's refresh keeps (and the next
// one, with none refreshed, ends).
TEST(FrameScript, TheVoiceTraceCensusFollowsThePlayerObjects) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env({{"VORNAX_VOICE_TRACE", "1"}}), r, [&](SoundRecord&) {
        start_sound(archive.path);
        SoundEntryState& s = sound_entry_state();
        s.type2Slots[0].handle.player = low_new<SndPlayerObject>();
        s.type9Count = 6;
        s.births = 9;
        for (u32 owner = 1; owner <= 3; ++owner) {
            LoopingSoundEntry& e = s.looping.entries[owner];
            e.owner = owner;
            e.refreshed = owner < 3 ? 1 : 0;
            s.looping.buckets[owner & 15] = &e;
        }
        snd_frame_drain();
        SndHandle effect = {};
        Sound::StartOnHandle(&effect, 0, 0);
        snd_frame_drain();
        snd_frame_drain();  // nothing changed: no new line
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_THAT(run.err, HasSubstr("[vt] arm9 voices free 16 active  0 | 3d slots type2 1/2 type9 0/6  (after drain)\n"));
    EXPECT_THAT(run.err, HasSubstr("[vt] arm9 voices free 15 active  1 | 3d slots type2 1/2 type9 0/6  (after drain)\n"
                                   "[vt]   held by voice  0: state 1, started 0, priority  50, player STILL SOUNDING\n"));
    EXPECT_EQ(count_of(run.err, "[vt] arm9 voices"), 2);
    EXPECT_THAT(run.err, HasSubstr("[vt] 3d loop handles live  2/64 refreshed  0, births 9, seq players sounding  0  "
                                   "(after drain)\n"));
    EXPECT_THAT(run.err, HasSubstr("[vt] 3d loop handles live  0/64 refreshed  0, births 9, seq players sounding  1  "
                                   "(after drain)\n"));
    EXPECT_EQ(count_of(run.err, "[vt] 3d loop handles"), 2);
}

// Tenths of a decibel -> the channel volume word; the test table's byte at
// each index is the index's low byte, so the word shows which entry was taken.
struct VolumeCase {
    s32 tenths;
    u32 word;
};

TEST(Streams, TheChannelVolumeWordPicksItsEntryAndRange) {
    const VolumeCase cases[] = {
        {0, 723 & 0xFF},       {5, 723 & 0xFF},          {-60, 663 & 0xFF},        {-61, (662 & 0xFF) | 1u << 8},
        {-120, (603 & 0xFF) | 1u << 8}, {-121, (602 & 0xFF) | 2u << 8}, {-240, (483 & 0xFF) | 2u << 8},
        {-241, (482 & 0xFF) | 3u << 8}, {-723, 0 | 3u << 8}, {-724, 0 | 3u << 8}, {-100000, 0 | 3u << 8},
    };
    for (const VolumeCase& c : cases) EXPECT_EQ(SndChannelVolume(c.tenths), c.word) << c.tenths;
}

TEST(Streams, AStreamStartsFadesSetsItsChannelsAndStopsWhenFaded) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env({{"VORNAX_SND_TRACE", "1"}}), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        SndStreamState& st = snd_streams();
        SndStrmRecord& s = st.records[1];
        s.channel = 4;
        s.channel_mask = 0x30;
        s.channel_count = 2;
        s.channels[0] = 4;
        s.channels[1] = 5;
        s.base_volume[1] = -100;
        s.volume_index = 127;
        s.ready = 1;
        s.fade = SndFade{0x7F00, 0x7F00, 0, 0};
        snd_fade_set(s.fade, 0, 2);
        s.flags = kSndStrmActive | kSndStrmStartPending | kSndStrmStopWhenFaded;
        st.lock[0] = 1u << 4 | 1u << 9;
        List::Append(&st.streams, &s);
        std::fprintf(stderr, "-- frame 1\n");
        snd_frame_drain();
        std::fprintf(stderr, "-- frame 2\n");
        snd_frame_drain();
        out.values[0] = s.flags;
        out.values[1] = st.lock[0];
        out.values[2] = st.streams.count;
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], kSndStrmStopWhenFaded);  // active and started cleared
    EXPECT_EQ(r.values[1], 1u << 9);  // the stream's own lock bit is cleared
    EXPECT_EQ(r.values[2], 0u);
    const std::string& err = run.err;
    const std::size_t f1 = err.find("-- frame 1\n"), f2 = err.find("-- frame 2\n");
    ASSERT_NE(f1, std::string::npos);
    ASSERT_NE(f2, std::string::npos);
    const std::string one = err.substr(f1, f2 - f1), two = err.substr(f2);
    // Frame 1: the capture set-up, then half-way: 127 + 63 -> 0 + -256 dB tenths.
    EXPECT_THAT(one, HasSubstr("[snd] op 09 SETUP_CAPTURE    a=00000030 b=00000000 c=00000010 d=00000000\n"));
    char line[128];
    const u32 w4 = SndChannelVolume(-256), w5 = SndChannelVolume(-356);
    std::snprintf(line, sizeof line, "[snd] op 11 SHARED_WORK      a=00000010 b=%08x c=%08x d=00000000\n", w4 & 0xFF,
                  w4 >> 8);
    EXPECT_THAT(one, HasSubstr(line));
    std::snprintf(line, sizeof line, "[snd] op 11 SHARED_WORK      a=00000020 b=%08x c=%08x d=00000000\n", w5 & 0xFF,
                  w5 >> 8);
    EXPECT_THAT(one, HasSubstr(line));
    // Frame 2: the fade is done (silence on both) and the stream stops.
    EXPECT_THAT(two, HasSubstr("[snd] op 11 SHARED_WORK      a=00000010 b=00000000 c=00000003 d=00000000\n"));
    EXPECT_THAT(two, HasSubstr("[snd] op 0a START_CHANNEL    a=00000030 b=00000000 c=00000010 d=00000000\n"));
}

}  // namespace
