/*
 * Fills the four fader dispatch tables kept in the image band and supplies the slot bodies they
 * point at. fader_seat writes each table from its row and counts words left at zero; it has to run
 * before a fader that names one of these tables is dispatched and before the self-test. A call
 * lands in a wrapper that can trace the slot's first entry, in some slots checks that the receiver
 * carries the expected table, and then runs shared fader code, a class seat's destructor or the
 * counted unmatched body. The counters and seen flags are plain statics outside the band.
 */
#include "hosting/seats/fader_seats.h"

#include <cstdint>
#include <cstdio>

#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "hosting/init/init_services.h"
#include "hosting/p32.h"
#include "hosting/seats/seat.h"
#include "src/fader/fader.h"
#include "src/fader/fader_row.h"

namespace {

using namespace fader_slot;

// Set on entry to fader_seat, before any row is seated, so it means the seating was started, not
// that every word was filled.
bool g_done;
int g_zero_words;
u32 g_unmatched;
bool g_selftest_running;
// Twelve flags because the dummy table traces its two trailing slots too; the colour wrappers stop
// at slot 9, so ten are enough below.
bool g_ea6c_seen[12];
bool g_eb2c_seen[10];
// First index is the table (0 brightness, 1 base, 2 colour), second the destructor slot.
bool g_dtor_seen[3][2];
const void* g_fade_watched;
u32 g_fade_watch_calls;

// The end test counts its calls on the watched fader while the fade watch is
// on.
void fade_watch_note(const void* self) {
    if (g_fade_watched && self == g_fade_watched) ++g_fade_watch_calls;
}
// Wraps the end test at compile time so that it keeps a plain function address, which a table word
// needs; the call is counted whatever Body answers.
template <u32 (*Body)(Fader*)> u32 watched_is_at_end(Fader* f) {
    fade_watch_note(f);
    return Body(f);
}

// The switch is read on the first call only; changing it later in the run has no effect.
bool trace_on() {
    static const bool on = switch_present("VORNAX_EA6C_TRACE");
    return on;
}

u32 table_address(FaderTable t) { return p32_narrow(image_fader_table(t)); }

template <class S> void put(FaderTable t, typename S::entry_type* e) {
    static_assert(S::index < 12);
    image_fader_table(t)[S::index] = entry_word(e);
}

// The line takes the slot's byte offset.
void first_entry(bool* seen, const char* line, int slot) {
    // With tracing off the flag stays clear, so nothing is recorded as seen. Slot 5 prints as
    // offset 0x14.
    if (!trace_on() || seen[slot]) return;
    seen[slot] = true;
    std::fprintf(stdout, line, slot * 4);
    std::fflush(stdout);
}
void ea6c_entry(int slot) {
    // The self-test's own calls are kept out, otherwise they would use up the first-entry lines
    // meant for real dispatches.
    if (!g_selftest_running) first_entry(g_ea6c_seen, "  [ea6c] slot +0x%02x entered for the first time\n", slot);
}
void eb2c_entry(int slot) { first_entry(g_eb2c_seen, "  [eb2c] slot +0x%02x entered for the first time\n", slot); }

u32 unmatched() {
    ++g_unmatched;
    const char* text = "data_0208ea6c vtable slot";
    std::fprintf(stderr, "  [scene] UNMATCHED ov007 body entered: %s (returns 0; port/ov007_seat.txt section 5)\n", text);
    std::fflush(stderr);
    std::fprintf(stdout, "  [scene] UNMATCHED ov007 body entered: %s (returns 0; port/ov007_seat.txt section 5)\n", text);
    std::fflush(stdout);
    return 0;
}

template <class S, class Args = typename S::arguments> struct Unmatched;
// Unpacks the slot's argument tuple so that run has the slot's exact parameter list after the
// receiver; the arguments are ignored and a slot with a result answers 0.
template <class S, class... A> struct Unmatched<S, std::tuple<A...>> {
    static typename S::result run(void*, A...) {
        unmatched();
        if constexpr (!std::is_void_v<typename S::result>) return 0;
    }
};
template <class S> inline constexpr typename S::entry_type* unmatched_body = &Unmatched<S>::run;

// Whether a receiver is a fader of table t: at or above 0x10000, 4-aligned, and
// its first word names the table.
bool carries(const void* self, FaderTable t) {
    const auto address = reinterpret_cast<std::uintptr_t>(self);
    // These tests come before the read below, so null, low or misaligned values are refused
    // without being dereferenced: 0x10002 fails on its low bits, 0x10004 goes on to the table
    // comparison.
    if (address < 0x10000 || (address & 3) != 0) return false;
    return *static_cast<const u32*>(self) == table_address(t);
}

Fader* fader(void* self) { return static_cast<Fader*>(self); }

// The class seats' own destructor words, traced on first entry.
template <int Which, int Slot> void traced_destructor(void* self) {
    static const char* const names[3] = {"acc", "afc", "b2c"};
    if (trace_on() && !g_dtor_seen[Which][Slot]) {
        g_dtor_seen[Which][Slot] = true;
        std::fprintf(stdout, "  [fdr-sib] data_0208e%s slot +0x%02x entered for the first time\n", names[Which],
                     Slot * 4);
        std::fflush(stdout);
    }
    // The class seat's word is called directly. Going through the receiver's own table would
    // re-enter this function when the receiver carries the image table. Brightness and base share
    // the brightness destructors.
    const FaderSeat& seat = Which == 2 ? fader_color_seat() : fader_brightness_seat();
    if constexpr (Slot == 0) {
        seat.get<Destroy>()(self);
    } else {
        seat.get<DestroyAndFree>()(self);
    }
}

// ---- dFdDummy_c ("data_0208ea6c") ----

void dummy_destroy(void* self) {
    ea6c_entry(0);
    fader_dummy_seat().get<Destroy>()(self);
}
void dummy_destroy_and_free(void* self) {
    ea6c_entry(1);
    fader_dummy_seat().get<DestroyAndFree>()(self);
}
u32 dummy_advance(void* self) {
    ea6c_entry(2);
    if (!carries(self, FaderTable::Dummy)) return unmatched();
    // Whether the value changed is dropped; the answer is whether it now stands at the target.
    // With value 4096 and speed -4096 one step gives 0, the target for a negative speed, so the
    // answer is 1.
    fader_move(fader(self));
    return fader(self)->value == fader_target(fader(self));
}
// The frame count is ignored: a speed of 4096 either way covers the whole range, so the next
// advance finishes the fade.
template <int Slot, s32 Speed> u32 dummy_set_time(void* self, u32) {
    ea6c_entry(Slot);
    if (!carries(self, FaderTable::Dummy)) return unmatched();
    fader(self)->speed = Speed;
    // What slot 5 (backward) or 6 (forward) of the receiver's own table answers.
    const u32* table = seat_words_of(self);
    // The value has not moved yet, so the answer tells where the fader stands now, not where it
    // will arrive. The forward case passes through slot 6 and therefore also counts on a watched
    // fader.
    return reinterpret_cast<u32 (*)(void*)>(static_cast<std::uintptr_t>(table[Slot == 3 ? 5 : 6]))(self);
}
template <int Slot, u32 (*Body)(Fader*)> u32 dummy_predicate(void* self) {
    ea6c_entry(Slot);
    return Body(fader(self));
}
template <int Slot, void (*Body)(Fader*)> void dummy_setter(void* self) {
    ea6c_entry(Slot);
    Body(fader(self));
}
template <int Slot> u32 dummy_trailing(void*) {
    ea6c_entry(Slot);
    return unmatched();
}

// ---- FaderColor ("data_0208eb2c"), whose slots 5 to 9 FaderBrightness shares ----

u32 color_advance(void* self) {
    eb2c_entry(2);
    if (!carries(self, FaderTable::Color)) return unmatched();
    return FaderColor_AdvanceFade(fader(self));
}
template <int Slot, u32 (*Body)(Fader*, u32)> u32 color_set_time(void* self, u32 frames) {
    // The entry is traced before the receiver is checked, so a refused call still marks its slot
    // as seen.
    eb2c_entry(Slot);
    if (!carries(self, FaderTable::Color)) return unmatched();
    return Body(fader(self), frames);
}
// No table check here, unlike the advance and time slots: brightness faders reach these bodies
// through their own table, and a check for the colour table would refuse them.
template <int Slot, u32 (*Body)(Fader*)> u32 color_predicate(void* self) {
    eb2c_entry(Slot);
    return Body(fader(self));
}
template <int Slot, void (*Body)(Fader*)> void color_setter(void* self) {
    eb2c_entry(Slot);
    Body(fader(self));
}

// The four tables live in the image beside the game's data, so that a
// savestate carries the words its faders point at; only fader_seat writes
// them (their cartridge bytes are never read into them).
struct FaderTableWords {
    FaderSeat tables[4];
};
// Four tables of twelve 32-bit words: 4 * 12 * 4 = 192 bytes, which must agree with the size given
// to the band object below.
static_assert(sizeof(FaderTableWords) == 192);
VX_IMAGE_BAND_OBJECT(FaderTableWords, vornax_band_fader_tables, 192);

// The enum's value is the index into the band, so each row writes the same table that
// image_fader_table hands out.
template <FaderTable T> FaderSeat* table_place() { return &vornax_band_fader_tables.tables[static_cast<int>(T)]; }

// Slot S on the unmatched body.
template <class S> using OwnUnmatched = OwnWord<S, unmatched_body<S>>;

// The colour fader's predicates and setters, which the brightness table shares.
using SharedPredicates =
    OwnSlots<OwnWord<IsAtStart, &color_predicate<5, &FaderBrightnessSlots::IsAtStart>>,
             OwnWord<IsAtEnd, &color_predicate<6, &watched_is_at_end<&FaderBrightnessSlots::IsAtEnd>>>,
             OwnWord<IsBetweenStartAndEnd, &color_predicate<7, &FaderBrightnessSlots::IsBetweenStartAndEnd>>,
             OwnWord<SetToEnd, &color_setter<8, &FaderBrightnessSlots::SetToEnd>>,
             OwnWord<SetToStart, &color_setter<9, &FaderBrightnessSlots::SetToStart>>>;

// The rows of the four image tables, each over its place in the band.
template <class Self, FaderTable T> struct FaderTableRow : FaderRow<Self> {
    static constexpr auto table_place = &::table_place<T>;
};

// FaderBrightness ("data_0208eacc"): slots 2 to 4, 10 and 11 keep the
// unmatched body.
struct FaderBrightnessImage_row : FaderTableRow<FaderBrightnessImage_row, FaderTable::Brightness> {
    using cls = FaderBrightness;
    using own = OwnSlots<OwnWord<Destroy, &traced_destructor<0, 0>>, OwnWord<DestroyAndFree, &traced_destructor<0, 1>>,
                         OwnUnmatched<AdvanceFade>, OwnUnmatched<SetBackwardTime>, OwnUnmatched<SetForwardTime>,
                         SharedPredicates, OwnUnmatched<Trailing10>, OwnUnmatched<Trailing11>>;
};

// dFdDummy_c ("data_0208ea6c").
struct dFdDummyImage_row : FaderTableRow<dFdDummyImage_row, FaderTable::Dummy> {
    using cls = dFdDummy_c;
    using own = OwnSlots<OwnWord<Destroy, &dummy_destroy>, OwnWord<DestroyAndFree, &dummy_destroy_and_free>,
                         OwnWord<AdvanceFade, &dummy_advance>, OwnWord<SetBackwardTime, &dummy_set_time<3, -kFadeEnd>>,
                         OwnWord<SetForwardTime, &dummy_set_time<4, kFadeEnd>>,
                         OwnWord<IsAtStart, &dummy_predicate<5, &FaderBrightnessSlots::IsAtStart>>,
                         OwnWord<IsAtEnd, &dummy_predicate<6, &watched_is_at_end<&FaderBrightnessSlots::IsAtEnd>>>,
                         OwnWord<IsBetweenStartAndEnd, &dummy_predicate<7, &FaderBrightnessSlots::IsBetweenStartAndEnd>>,
                         OwnWord<SetToEnd, &dummy_setter<8, &FaderBrightnessSlots::SetToEnd>>,
                         OwnWord<SetToStart, &dummy_setter<9, &FaderBrightnessSlots::SetToStart>>,
                         OwnWord<Trailing10, &dummy_trailing<10>>, OwnWord<Trailing11, &dummy_trailing<11>>>;
};

// Fader ("data_0208eafc"): its destructor pair.
struct FaderImage_row : FaderTableRow<FaderImage_row, FaderTable::Base> {
    using cls = Fader;
    using own = OwnSlots<OwnWord<Destroy, &traced_destructor<1, 0>>, OwnWord<DestroyAndFree, &traced_destructor<1, 1>>>;
};

// FaderColor ("data_0208eb2c").
struct FaderColorImage_row : FaderTableRow<FaderColorImage_row, FaderTable::Color> {
    using cls = FaderColor;
    using own = OwnSlots<OwnWord<Destroy, &traced_destructor<2, 0>>, OwnWord<DestroyAndFree, &traced_destructor<2, 1>>,
                         OwnWord<AdvanceFade, &color_advance>,
                         OwnWord<SetBackwardTime, &color_set_time<3, &FaderBrightnessSlots::SetBackwardTime>>,
                         OwnWord<SetForwardTime, &color_set_time<4, &FaderBrightnessSlots::SetForwardTime>>,
                         SharedPredicates>;
};

}  // namespace

u32* image_fader_table(FaderTable table) {
    const int t = static_cast<int>(table);
    // An index outside 0 to 3 falls back to table 0, so the result is never null but may not be
    // the table asked for.
    return vornax_band_fader_tables.tables[t >= 0 && t < 4 ? t : 0].word;
}

void fader_seat() {
    if (g_done) return;
    // Set first, so a nested or later call returns at once and the tables are written only once.
    g_done = true;
    ProcessUnit<FaderBrightnessImage_row>::seat();
    ProcessUnit<dFdDummyImage_row>::seat();
    ProcessUnit<FaderImage_row>::seat();
    ProcessUnit<FaderColorImage_row>::seat();
    // The zero words.
    int zero = 0;
    // The base table is left out because its row names only the destructor pair. The rows counted
    // here name 12, 10 and 12 words, the 34 of the message.
    for (FaderTable t : {FaderTable::Dummy, FaderTable::Color, FaderTable::Brightness}) {
        const u32* w = image_fader_table(t);
        for (int i = 0; i < fader_table_words(t); ++i) zero += w[i] == 0;
    }
    g_zero_words = zero;
    // Only reported: start-up goes on, and callers can read the count through
    // fader_seat_zero_words.
    if (zero != 0)
        std::fprintf(stderr,
                     "  [eb2c] FADER VTABLE SEAT INCOMPLETE: %d of the 34 words of data_0208ea6c, data_0208eb2c and data_0208eacc are still zero after the seat, so a dispatch through one of them is a call to address 0\n",
                     zero);
}

void seat_fader_tables_checked() { fader_seat(); }

bool fader_seat_done() { return g_done; }
int fader_seat_zero_words() { return g_zero_words; }
u32 fader_unmatched_entries() { return g_unmatched; }

// Calls the dummy table's three predicates through their words at start, middle and end, and
// returns the number of failed cases. The table must already be seated, since a zero word would be
// jumped to.
int fader_dummy_selftest() {
    const u32* table = image_fader_table(FaderTable::Dummy);
    int failed = 0;
    g_selftest_running = true;
    for (s32 value : {0x0000, 0x0800, 0x1000}) {
        Fader probe{};
        // With the right table word, a time-setting body reached by mistake would pass its
        // receiver check and overwrite the speed, which the marker below then reveals.
        probe.seat = table_address(FaderTable::Dummy);
        probe.value = value;
        probe.speed = static_cast<s32>(0x0BAD0BADu);
        // Expected answers come from the shared bodies called directly, past the table; the
        // between case is derived from the other two instead of asking its own body.
        const u32 want_start = FaderBrightnessSlots::IsAtStart(&probe);
        const u32 want_end = FaderBrightnessSlots::IsAtEnd(&probe);
        const u32 want_between = (!want_start && !want_end) ? 1u : 0u;
        auto call = [&](int slot) {
            // Table words are 32 bits wide, so the word is widened to pointer size before it
            // becomes a function address.
            return reinterpret_cast<u32 (*)(void*)>(static_cast<std::uintptr_t>(table[slot]))(&probe);
        };
        const u32 start = call(5), end = call(6), between = call(7);
        const bool intact = probe.speed == static_cast<s32>(0x0BAD0BADu);
        // Answers are compared as zero or nonzero, so a predicate may return any nonzero value for
        // true.
        const bool ok = intact && (start != 0) == (want_start != 0) && (end != 0) == (want_end != 0) &&
                        (between != 0) == (want_between != 0);
        if (!ok) ++failed;
        std::fprintf(stdout,
                     "  [ea6c] selftest currInterp 0x%04x: +0x14 %d(want %d)  +0x18 %d(want %d)  +0x1c %d(want %d)  speed %s  %s\n",
                     static_cast<unsigned>(value), int(start), int(want_start), int(end), int(want_end), int(between),
                     int(want_between), intact ? "intact" : "CLOBBERED (+0x10 ran: the skew is live)", ok ? "OK" : "FAIL");
    }
    g_selftest_running = false;
    std::fprintf(stdout,
                 "  [ea6c] selftest: %d of 3 cases FAILED -- IsBetweenStartAndEnd %s the real predicates through +0x14 and +0x18\n",
                 failed, failed == 0 ? "reaches" : "does NOT reach");
    std::fflush(stdout);
    return failed;
}

// Null turns the watch off. The count is not reset when the watched fader changes, so a caller has
// to compare two readings.
void fader_fade_watch(const void* fader) { g_fade_watched = fader; }
u32 fader_fade_watch_count() { return g_fade_watch_calls; }
