// The C entries outside the member table that do more than forward.
#include "hosting/entries/special_entries.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "host/settings/env_switch.h"
#include "hosting/entries/entries_services.h"
#include "hosting/p32.h"

namespace {

// Index into the table of 32-bit words, not a byte offset.
constexpr int kShadowSetFileSlot = 2;

// The two counted fader wrappers add to these, and fader_census_counts reads them.
struct FaderCensus {
    u32 set_forward_time;
    u32 is_at_end;
};
FaderCensus g_fader_census;
// Silences the message after the first failure; later calls still return 0.
u32 g_init_cylinder_reported;

// Only bits 0 to 7 decide: 0x100 counts as clear, 0x101 as set.
bool low_byte_set(u32 word) { return (word & 0xFF) != 0; }

// A fader call counts when the soft reset's branch makes it: the latch is up
// and the fader is the soft reset's own.
bool soft_reset_fader(const void* fader) {
    // The null test keeps a null fader from counting even if the accessor returns null too.
    return soft_reset_latch() != 0 && fader != nullptr && fader == soft_reset_brightness_fader();
}

}  // namespace

u32 InitCylinder(void* shadow_model) {
    // Word 0 of the model is its table; slot 2 its set-file entry.
    const u32 table_word = *static_cast<const u32*>(shadow_model);
    // The model stores its table's address as a 32-bit word, which has to be widened to a host
    // pointer before it can be indexed.
    const u32* table = p32_widen<const u32>(table_word);
    // The slot is tested first because shadow_model_init_cylinder installs the file through it.
    if (table == nullptr || table[kShadowSetFileSlot] == 0) {
        if (g_init_cylinder_reported == 0) {
            g_init_cylinder_reported = 1;
            std::fputs("InitCylinder: _ZTV11ShadowModel[2] (DoSetFile) is null in this target -- no shadow installed\n",
                       stderr);
        }
        return 0;
    }
    shadow_model_init_cylinder(shadow_model);
    // The result is read back from the model, so an install that left it without a file gives 0.
    return model_has_file(shadow_model) ? 1 : 0;
}

void* shared_file_load_bca_guarded(SharedFilePtr* file) {
    if (file == nullptr) {
        std::fputs("  [anim] LoadFile on NULL fileptr (table hole)\n", stderr);
        return nullptr;
    }
    return shared_file_load_bca(file);
}

u32 adventure_alpha() {
    // Evaluated once per process, so later changes to the environment have no effect. A set value
    // of 0 becomes 1 and 40 becomes 31.
    static const u32 alpha = [] {
        if (!switch_present("VORNAX_ADVENTURE_ALPHA")) return 12u;
        return static_cast<u32>(std::clamp(switch_number("VORNAX_ADVENTURE_ALPHA"), 1L, 31L));
    }();
    return alpha;
}

void model_set_adventure_alpha(void* model) {
    if (model == nullptr) return;
    model_set_alpha(model, adventure_alpha());
}

void sound_ensure_init_play(u32 kind, u32 id) {
    // Start-up must come before the play call; once it has run, repeating it costs nothing but the
    // call.
    sound_init_hosted();
    Sound::PlayOnSystemHandle(kind, id);
}

void sound_ensure_init_music(s32 track) {
    sound_init_hosted();
    Sound::LoadAndSetMusic_Layer1(track);
}

void copy_halfwords_audited(const void* source, void* destination, s32 byte_count) {
    // A negative count becomes 0 before the cast, since -2 would otherwise reach the audit as
    // 4294967294 bytes. Memory::Copy16 takes the signed count and handles that case itself.
    ppu_audit_copy_half(source, destination, static_cast<u32>(byte_count > 0 ? byte_count : 0));
    Memory::Copy16(source, destination, byte_count);
}

void fader_brightness_set_forward_time_counted(void* fader, u32 frames) {
    if (soft_reset_fader(fader)) ++g_fader_census.set_forward_time;
    fader_brightness_set_forward_time(fader, frames);
}

u32 fader_brightness_is_at_end_counted(void* fader) {
    if (soft_reset_fader(fader)) ++g_fader_census.is_at_end;
    return fader_brightness_is_at_end(fader);
}

void fader_census_counts(u32* set_forward_time, u32* is_at_end) {
    *set_forward_time = g_fader_census.set_forward_time;
    *is_at_end = g_fader_census.is_at_end;
}

u32 vs_infection_timer_frames() {
    const VsInfectionSwitches& s = vs_infection_switches();
    if (!s.infection || !s.time_set || s.seconds <= 0) return 0;
    // Clamped so that a huge value cannot wrap into a short timer.
    return static_cast<u32>(std::min<long>(s.seconds, 0xFFFFFFFFL / 60) * 60);
}

void Player_SetFlag(void* player, u32 flag) { player_flag_set(player, low_byte_set(flag)); }

void Player_BeginCharacterChange(void* player, u32 a, u32 b, u32 flag) {
    player_begin_character_change(player, a, b, low_byte_set(flag));
}

u32 gx_bank_band_check() { return gx_bank_band_holds(gx_bank_band()); }

u32 gx_bank_band_holds(const GxBankBand& band) {
    // Measured in bytes and signed, so a word lying before the block shows as a negative distance.
    const auto distance = [&](const void* word) {
        return static_cast<long>(static_cast<const char*>(word) - static_cast<const char*>(band.block));
    };
    const long d609c = distance(band.word_609c);
    const long d60a0 = distance(band.word_60a0);
    // Both distances must match; one misplaced word is enough for the report and 0.
    if (d609c == 20 && d60a0 == 24) return 1;
    // clang-format off
    std::fprintf(stderr, "  [gx] BANK BAND NOT CONTIGUOUS: 609c +%ld (want 20), 60a0 +%ld (want 24) -- every SetBankFor* member write misses its reader\n", d609c, d60a0);
    // clang-format on
    return 0;
}
