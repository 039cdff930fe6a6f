// The sound tables of the game's data: the volume and channel-volume curves,
// the music-layer fade rates, the archive path, the positional sounds'
// distance ranges and pan tracks, and the character slots' voice bases.
#include "tests/support/demo_set.h"

void demo_tables_level_sound(DemoSet& set) {
    // Volume v: silence (-72.3 dB) at 0, then 0.5 dB a step up to 0 dB at 127.
    DemoBytes volumes;
    for (int v = 0; v < 128; ++v) volumes.u16v(static_cast<u16>(v == 0 ? -723 : -(127 - v) * 5));
    set.table("sound.volume_table", volumes);
    // One channel-volume byte per tenth of a decibel from -72.3 dB: a ramp.
    DemoBytes channel;
    for (int i = 0; i < 724; ++i) channel.u8v(static_cast<u32>(i * 127 / 723));
    set.table("sound.channel_volume_table", channel);
    // Rates 1..5 in 20.12 a frame: one, two, four, a half and three quarters.
    DemoBytes rates;
    for (u32 r : {0x1000u, 0x2000u, 0x4000u, 0x800u, 0xC00u}) rates.u32v(r);
    set.table("sound.music_layer_rates", rates);
    set.table("sound.archive_path", DemoBytes().text("/data/sound_data.sdat"));
    // Nine near and far pairs, in whole units.
    DemoBytes ranges;
    const u32 pairs[9][2] = {{500, 2000}, {300, 1500}, {800, 3000}, {200, 1000}, {400, 2500},
                             {600, 2200}, {100, 800},  {1000, 4000}, {250, 1200}};
    for (const auto& p : pairs) ranges.u32v(p[0]).u32v(p[1]);
    set.table("sound.distance_ranges", ranges);
    set.table("sound.pan_track_mask", DemoBytes().u16v(0xFFFF));
    // Each character's voices follow the previous one's 40.
    set.table("sound.voice_bases", DemoBytes().u8v(0).u8v(40).u8v(80).u8v(120));
}
