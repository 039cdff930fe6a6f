// Shared by the settings units only: the record itself, the text scanner that
// reads and edits settings.json in place, and the file helpers.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "host/settings/settings.h"

constexpr std::size_t kSettingsMaxFileBytes = 65536;
constexpr std::size_t kSettingsPathBuffer = 1024;
constexpr std::size_t kNoValue = std::string_view::npos;

// ---- The record ----

Settings& settings_record();
// Guards the learned pad layouts, which the pad polling thread copies.
std::mutex& settings_layout_lock();
// The program's folder (or the test's stand-in for it).
std::string settings_program_folder();
// Where a save goes when there is no file: the first candidate whose folder is known.
std::string settings_default_path();
// Forgets the getters' cached decisions (test hook helper).
void settings_reset_getter_caches();
void settings_reset_hot_reload();

// ---- Reading the file ----

enum class SettingsText { kMissing, kUnreadable, kNotObject, kObject };
// Reads at most kSettingsMaxFileBytes of `path` and says what it holds. Only a
// path that names nothing at all is missing; a file that is there but cannot be
// opened or read (no permission, a link that loops, a folder) is unreadable, and
// `reason` then says why.
SettingsText settings_read_text(const std::string& path, std::string& text, std::string* reason = nullptr);
// One JSON object: optional whitespace, an optional UTF-8 byte-order mark and
// whitespace, an opening brace first and a closing brace last.
bool settings_text_is_object(std::string_view text);

// ---- The scanner ----

bool json_is_space(char c);
// The position of the value of the first member anywhere in `text` whose name
// matches `name` (ASCII case-insensitive), or kNoValue.
std::size_t json_find_value(std::string_view text, std::string_view name);
// Just past the value that starts at `p`.
std::size_t json_value_end(std::string_view text, std::size_t p);
// Just past the value that starts at `p`, or kNoValue when a string, array or
// object opened there is never closed (the value has no end to splice up to).
std::size_t json_value_closed_end(std::string_view text, std::size_t p);

// Scalar readers over a value position (kNoValue reads as missing).
// A string value shorter than `limit` characters, copied without its quotes and
// without unescaping.
bool json_read_string(std::string_view text, std::size_t p, std::size_t limit, std::string& out);
// A decimal integer, bare or in quotes, with an optional sign (leading digits
// are used; values beyond the 32-bit range saturate).
bool json_read_int(std::string_view text, std::size_t p, long& out);
// A floating-point number, bare or in quotes.
bool json_read_double(std::string_view text, std::size_t p, double& out);
// The bare words true / false, ASCII case-insensitive on their first 4 / 5 letters.
bool json_begins_true(std::string_view text, std::size_t p);
bool json_begins_false(std::string_view text, std::size_t p);

// ASCII case-insensitive equality.
bool ascii_iequal(std::string_view a, std::string_view b);

// ---- Shared rules ----

// The minimap scale grid: 1.0..32.0 in steps of 1/32 (anything up to 0 gives 1.0).
double settings_round_minimap_scale(double scale);
// A plain file name: under 1,024 characters, not "." or "..", and no control
// character, double quote, slash, colon or backslash.
bool settings_plain_file_name(std::string_view name);
// Colour text: an optional "#" and exactly six hexadecimal digits give 0xFFRRGGBB.
bool settings_parse_colour(std::string_view text, u32& out);
// GapFillMode's words: the index of `word` (-1 when none) and the name of a mode.
int settings_gap_fill_index(std::string_view word);
const char* settings_gap_fill_name(int mode);
// A far voice radius not beyond the near one sends both back to 512 and 3072.
void settings_voice_radii_rule(int& near_radius, int& far_radius);
// The mode names of RunMode and CameraMode.
const char* settings_run_mode_name(int mode);
const char* settings_camera_mode_name(int mode);
// The default of a layout field, and whether a value is in its range.
void settings_fix_layout_fields(PadLayout& layout);
// Reads a PadLayouts array value into the record's layouts.
void settings_parse_pad_layouts(std::string_view text, std::size_t p, Settings& s);
// Writes the PadLayouts array of `s` as JSON text; false when it would not fit.
bool settings_format_pad_layouts(const Settings& s, std::string& out);
