/*
 * Turns a cartridge dump into the data folder the game reads. One Extraction object loads the
 * whole dump into memory, checks its header and tables, unpacks the named files, writes catalogues
 * and table cuts, and rebuilds romdata.bin from a recipe, checked by digest. The steps hand
 * results to each other through member fields, so their order is fixed. Output collects in a
 * staging folder inside the destination until a final run of renames moves it in. A step stops the
 * run by throwing Failure or Cancelled, which run() turns into printed lines and the result 1.
 */
#include "frontend/first_run/extract.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "frontend/first_run/blz.h"
#include "hosting/romdata/sha256.h"
#include "hosting/types.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

// The game's asset-handle table: 2058 words in overlay 0, each the console
// address of a NUL-terminated path inside overlay 0.
constexpr u32 kHandleTableAddress = 0x020BD4B8;
constexpr u32 kHandleCount = 0x80A;
// Checked before the header is read. The highest header word used here is at 0x80, so passing this
// test puts all header reads inside the dump.
constexpr std::size_t kMinimumDumpSize = 0x4000;
// Added to the sum of the file sizes in the free-space check, as room for the outputs that are not
// unpacked files.
constexpr u64 kSpareBytes = 16ull << 20;
// The process id follows in decimal; remove_stale_staging reads it back from the folder name to
// see whether the owner still runs.
constexpr const char* kStagingPrefix = ".vornax-extract-";
// The console's main memory, which every program image and overlay is loaded
// into: a decoded image can hold no more than the room from its load address
// to the end of it.
constexpr u32 kMainMemory = 0x02000000;
constexpr u32 kMainMemoryEnd = 0x02400000;

// The largest decoded size for an image loaded at this address. At 0x02300000 there are 0x100000
// bytes left; an address outside main memory gets the size of the whole of it, 0x400000.
std::size_t image_limit(u32 load_address) {
    if (load_address >= kMainMemory && load_address < kMainMemoryEnd) return kMainMemoryEnd - load_address;
    return kMainMemoryEnd - kMainMemory;
}

// A failure told to the player. Polite ones are about the player's dump and end
// with the two lines that say why a dump is needed at all.
struct Failure {
    Failure(std::string text, bool is_polite, std::string technical = {})
        : message(std::move(text)), polite(is_polite), detail(std::move(technical)) {}
    std::string message;
    bool polite;
    std::string detail;                // "Technical detail: " line, when set
    std::vector<std::string> preface;  // lines between the reason and the message
};
// Not derived from Failure or std::exception, so run() can tell a cancelled import from a failed
// one and prints no reason line for it.
struct Cancelled {};

// Test hook: the rename of the final move with this number (from 1) fails.
int g_fail_move_step = 0;

// Both readers take little-endian values byte by byte, so the offset needs no alignment. They
// check no bounds; the caller must have done so.
u16 rd16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
u32 rd32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

std::string decimal(u64 v) { return std::to_string(v); }

// Four digits are the minimum, not the limit: 0x1F prints as 0x001f and 0x12345 in full. The
// longest result, ten characters and the NUL, fits the buffer.
std::string hex4(u32 v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04x", v);
    return buffer;
}

// Every character outside space..tilde shown as a full stop.
std::string shown(const std::string& text, std::size_t limit = 259) {
    std::string s = text.substr(0, limit);
    // The two comparisons together also catch bytes from 0x80 up, whether char is signed (below
    // the space) or unsigned (above the tilde).
    for (char& c : s)
        if (c < ' ' || c > '~') c = '.';
    if (text.size() > limit) s += "...";
    return s;
}

// The "##REASON" form: printable ASCII, single spaces, trimmed, at most 400.
std::string reason_text(const std::string& text) {
    std::string s;
    for (char c : text) {
        // Line ends and other unprintable bytes become spaces first, so the next test folds them
        // into a neighbouring space and the reason stays on one line.
        if (c < ' ' || c > '~') c = ' ';
        if (c == ' ' && (s.empty() || s.back() == ' ')) continue;
        s += c;
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    // 397 characters and three dots make exactly the limit of 400.
    if (s.size() > 400) s = s.substr(0, 397) + "...";
    return s;
}

// What a failed file or system call means to the player, naming the activity.
std::string plain_reason(int error, const std::string& activity) {
    // Callers set the activity as a phrase that fits after "while"; when it is empty the sentence
    // simply leaves that part out.
    const std::string where = activity.empty() ? std::string() : " while " + activity;
    switch (error) {
    case ENAMETOOLONG:
        return "A file path was too long" + where +
               ". Move the game folder to a shorter path (for example ~/vornax) and press Play again.";
    case EACCES:
    case EPERM:
    case EROFS:
        return "The system refused permission" + where +
               ". This usually means the game folder is read-only or belongs to another user. Move the game "
               "to a folder of your own (for example in your home folder), then press Play again.";
    case ENOMEM:
        return "Ran out of memory" + where + ". Close other programs and press Play again.";
    case ENOSPC:
    case EDQUOT:
        return "The disk is full" + where + ". Free up some space (about 100 MB is plenty) and press Play again.";
    case EBUSY:
    case ETXTBSY:
        return "Another program is holding a file open" + where +
               ". Close the game, any antivirus scan and any open folder window, then press Play again.";
    default:
        return "The unpack step failed" + where +
               ". The system reported: " + std::error_code(error, std::generic_category()).message();
    }
}

// Chosen by the extension alone, in either case: "a/b.KCL" is a collision file. The content is not
// looked at, and an extension missing from the table gives "file".
std::string kind_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name, so "a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "file";
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::map<std::string, std::string> kinds = {
        {".bca", "animation"},   {".bmd", "model"}, {".btp", "texture-sequence"}, {".kcl", "collision"},
        {".narc", "archive"},    {".sdat", "sound-archive"}, {".bin", "data"}};
    auto it = kinds.find(ext);
    return it == kinds.end() ? "file" : it->second;
}

std::string region_of(char letter) {
    switch (letter) {
    case 'E': return "North America";
    case 'P': return "Europe";
    case 'J': return "Japan";
    case 'K': return "Korea";
    case 'C': return "China";
    case 'U': return "Australia";
    // The letter comes straight out of the dump, so it is made printable before it reaches the
    // message.
    default: return "region '" + shown(std::string(1, letter)) + "'";
    }
}

// One name of the file name table as a path component: it must not be empty,
// "." or "..", and must not hold a separator or a control character, so that
// the joined path stays below the folder it is written into.
bool safe_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Taken as unsigned char so that bytes from 0x80 up are accepted; as negative signed values
    // they would count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    return true;
}

bool parse_decimal(const std::string& text, u64& value) {
    // The largest 19-digit number, 9999999999999999999, still fits in 64 bits, so the loop below
    // cannot overflow. A longer text is refused even when it only has leading zeros.
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<u64>(c - '0');
    }
    return true;
}

// A signed decimal field of the recipe; false when it is not a number at all.
bool parse_signed(const std::string& text, long long& value) {
    if (text.empty()) return false;
    bool negative = text[0] == '-';
    u64 magnitude;
    // A lone minus sign leaves an empty text, which parse_decimal refuses.
    if (!parse_decimal(negative ? text.substr(1) : text, magnitude)) return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

// Empty parts are kept, so field numbers stay true when a column is blank: three fields come out
// of "a", two tabs and "b". An empty text gives one empty part, so the result is never an empty
// list.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Lines split at LF with a trailing CR dropped; a final line end adds no line.
std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines = split(text, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (std::string& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    return lines;
}

bool is_file(const fs::path& p) {
    // With the error-code form a path that cannot be examined counts as no file instead of
    // throwing.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool ends_with_qvr(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    // Lower-cased first, so a dump named with capitals is found as well.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".qvr";
}

// The id is the file's index in the cartridge's allocation table. The walk over the names fills in
// id and path; start and end stay 0 until check_files reads them from that table. The end is
// exclusive.
struct NamedFile {
    u32 id;
    std::string path;
    u32 start = 0, end = 0;
};

// The ram field is the load address, which also bounds the decoded size. The file_id indexes the
// allocation table directly and has nothing to do with positions in files_.
struct OverlayEntry {
    u32 id, ram, file_id;
    bool compressed;
};

// The fields used are 0, the offset in the blob; 1, the byte count; 2, the name of the source
// image; and 3, the offset in that image. read_recipe guarantees at least four, and more are
// ignored.
struct RecipeRow {
    std::vector<std::string> fields;
};

// Holds the state of one import. It is meant for a single run(): the fields fill up step by step
// and are not reset at the start.
class Extraction {
public:
    explicit Extraction(const ExtractRequest& request)
        : out_(request.out ? request.out : stdout), cancel_(request.cancel), rom_path_(request.rom),
          dest_(request.destination.empty() ? "." : request.destination) {}

    int run() {
        // Stays 1 until steps() has returned, so each way out through a handler reports failure.
        int result = 1;
        try {
            steps();
            result = 0;
        } catch (const Failure& f) {
            report(f);
        } catch (const Cancelled&) {
            line("Stopped: the import was cancelled; nothing was kept.");
        } catch (const std::bad_alloc&) {
            // This handler and the next must stand before the one for std::exception, their base
            // class, which would otherwise take both. The activity still names the interrupted
            // work, because a throw skips the line that clears it.
            report(Failure{plain_reason(ENOMEM, activity_), false, "out of memory"});
        } catch (const fs::filesystem_error& e) {
            report(Failure{plain_reason(e.code().value(), activity_), false, e.what()});
        } catch (const std::exception& e) {
            std::string where = activity_.empty() ? std::string() : " while " + activity_;
            report(Failure{"The unpack step failed" + where + ". The system reported: " + e.what(), false, e.what()});
        }
        // Runs after success too: by then the folder holds the replaced old files, and this is
        // what deletes them. The path is empty when no folder was made or when move_failed wants
        // it kept.
        if (!staging_.empty()) {
            std::error_code ec;
            fs::remove_all(staging_, ec);
        }
        return result;
    }

private:
    void line(const std::string& text) {
        std::fputs(text.c_str(), out_);
        std::fputc('\n', out_);
        // Flushed line by line, so a program reading the output sees progress as it happens and
        // not in blocks.
        std::fflush(out_);
    }

    void progress(double percent, const std::string& phase) {
        // The default rounding mode sends halves to the even number, so 72.5 shows as 72; lround
        // then only converts the type.
        long p = std::lround(std::nearbyint(percent));
        p = std::clamp(p, 0L, 100L);
        line("##PROGRESS " + std::to_string(p) + " " + phase);
    }

    void report(const Failure& f) {
        // The single-line form goes first; the full message follows with its line ends and length
        // untouched.
        line("##REASON " + reason_text(f.message));
        for (const std::string& l : f.preface) line(l);
        line(f.message);
        if (!f.detail.empty()) line("Technical detail: " + f.detail);
        if (f.polite) {
            line("This kit contains no game data of its own, by design. It needs a dump");
            line("of a Vornax cartridge that you own. See README.txt.");
        }
    }

    void check_cancel() const {
        // Relaxed order is enough, since the flag publishes no other data. A null pointer means
        // the import cannot be cancelled.
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) throw Cancelled{};
    }

    [[noreturn]] static void polite(const std::string& message) { throw Failure{message, true}; }
    [[noreturn]] static void blocked(const std::string& message) { throw Failure{message, false}; }
    // The activity is read at the moment of the throw, so a step has to set it before the first
    // call that may fail.
    [[noreturn]] void system_failure(int error, bool is_polite = false) const {
        throw Failure{plain_reason(error, activity_), is_polite};
    }

    // Files are written whole with plain calls, so that a failure carries the
    // system's error number into the player's message.
    void write_file(const fs::path& path, const void* data, std::size_t size) const {
        // Cleared so that a value left by an earlier call is not blamed for this failure; if it is
        // still 0 at the end, EIO is reported.
        errno = 0;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) system_failure(errno);
        bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
        // Saved before fclose, which may change it.
        int error = errno;
        // The last buffered bytes may be written only on closing, so a full disk can show up here
        // after fwrite reported success. An earlier write error keeps its own number.
        if (std::fclose(f) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (!ok) system_failure(error ? error : EIO);
    }
    void write_text(const fs::path& path, const std::string& text) const { write_file(path, text.data(), text.size()); }

    void make_folders(const fs::path& path) const {
        std::error_code ec;
        fs::create_directories(path, ec);
        if (ec) system_failure(ec.value());
    }

    const u8* rom() const { return rom_.data(); }
    u32 header_word(std::size_t at) const { return rd32(rom() + at); }

    // Added in 64 bits: in 32 bits an offset of 0xFFFFFFF0 and a size of 0x20 would wrap to 0x10
    // and pass.
    bool span_inside(u64 offset, u64 size) const { return offset + size <= rom_.size(); }

    // The steps in order. Each is a function of its own (not inlined here):
    // one function of them all takes the compiler far longer to build than
    // the steps apart, and runs no faster.
    void steps() {
        check_destination();
        find_dump();
        read_dump();
        check_identity();
        check_tables();
        walk_names();
        check_files();
        write_files();
        read_overlay0();
        read_handles();
        write_catalogue();
        write_cartridge_tables();
        read_recipe();
        make_images();
        assemble_romdata();
        copy_manifest();
        move_into_place();
        progress(100, "Done");
        line("Done. The game data is ready in " + dest_.string());
    }

    // Step 1: the destination exists and takes a file; a staging folder of this
    // process receives every output.
    [[gnu::noinline]] void check_destination() {
        activity_ = "checking that the kit folder can be written to";
        std::error_code ec;
        fs::create_directories(dest_, ec);
        if (ec) system_failure(ec.value());
        const unsigned long pid = process_id();
        fs::path probe = dest_ / (".write-probe-" + std::to_string(pid));
        const u8 zero = 0;
        // A real write is tried up front, so a read-only folder stops the run before the dump is
        // read and unpacked.
        write_file(probe, &zero, 1);
        if (!remove_file(probe.string())) system_failure(errno);
        remove_stale_staging();
        staging_ = dest_ / (kStagingPrefix + std::to_string(pid));
        // A folder with this very name can be left from an earlier process that had the same id.
        // remove_stale_staging passes over it, because that id is alive now.
        fs::remove_all(staging_, ec);
        // create_directory gives false without an error when the folder already exists, hence
        // EEXIST below. The path is cleared so that the cleanup in run() does not delete a folder
        // this run did not make.
        if (!fs::create_directory(staging_, ec) || ec) {
            staging_.clear();
            system_failure(ec ? ec.value() : EEXIST);
        }
        activity_.clear();
    }

    // Staging folders left by runs that were killed belong to no live process.
    void remove_stale_staging() const {
        std::error_code ec;
        const std::string prefix = kStagingPrefix;
        for (auto it = fs::directory_iterator(dest_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            u64 pid;
            // A name that does not end in a plain number was not made by check_destination and is
            // left alone.
            if (!parse_decimal(name.substr(prefix.size()), pid)) continue;
            // The kernel lists each running process under /proc. An id since taken over by another
            // program keeps the folder for now; a later run removes it.
            if (dir_exists("/proc/" + std::to_string(pid))) continue;
            std::error_code rm;
            fs::remove_all(it->path(), rm);
        }
    }

    // Step 2.
    [[gnu::noinline]] void find_dump() {
        // A path given by the caller is used as it is: neither the folders nor the extension are
        // looked at.
        if (!rom_path_.empty()) {
            if (!is_file(rom_path_))
                polite("The .qvr file is not there any more: " + rom_path_ +
                       ". Put your Vornax dump back in the folder next to the launcher and press Play again.");
            return;
        }
        std::vector<fs::path> candidates;
        fs::path named_drop;
        // The first of these folders that holds a dump wins, and the destination itself comes
        // last. The first one that exists is remembered for the message, even when it is empty.
        for (const char* drop : {"PLACE YOUR ROM HERE", "PLACE EU ROM HERE"}) {
            fs::path folder = dest_ / drop;
            std::error_code ec;
            if (!fs::is_directory(folder, ec)) continue;
            if (named_drop.empty()) named_drop = folder;
            candidates = dumps_in(folder);
            if (!candidates.empty()) break;
        }
        if (named_drop.empty()) named_drop = dest_ / "PLACE YOUR ROM HERE";
        if (candidates.empty()) candidates = dumps_in(dest_);
        if (candidates.empty())
            polite("No .qvr file found in '" + named_drop.string() + "' or next to the game.");
        if (candidates.size() > 1) {
            // Choosing among several dumps is left to the player. The names go into the preface,
            // so that they print between the reason line and the advice.
            Failure f{"Leave only the Vornax one, or name it: vornax --extract <file>", true};
            f.preface.push_back("More than one .qvr file is sitting here:");
            for (const fs::path& p : candidates) f.preface.push_back("    " + p.filename().string());
            throw f;
        }
        rom_path_ = candidates.front().string();
    }

    static std::vector<fs::path> dumps_in(const fs::path& folder) {
        std::vector<fs::path> found;
        std::error_code ec;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (ends_with_qvr(it->path().filename().string()) && is_file(it->path())) found.push_back(it->path());
        // Directory order is unspecified; sorting lists the dumps the same way each time.
        std::sort(found.begin(), found.end());
        return found;
    }

    // Step 3.
    [[gnu::noinline]] void read_dump() {
        activity_ = "reading your .qvr file";
        line("Reading " + rom_path_);
        std::FILE* f = std::fopen(rom_path_.c_str(), "rb");
        if (!f) system_failure(errno, true);
        // Read in 64 KiB pieces until fread returns 0, so the size need not be known beforehand.
        // Since 0 means either the end or an error, ferror decides afterwards, and errno is taken
        // before fclose can change it.
        u8 chunk[1 << 16];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) rom_.insert(rom_.end(), chunk, chunk + n);
        int error = std::ferror(f) ? errno : 0;
        std::fclose(f);
        if (error) system_failure(error, true);
        activity_.clear();
        check_cancel();
    }

    // Step 4.
    [[gnu::noinline]] void check_identity() {
        if (rom_.size() < kMinimumDumpSize)
            polite("That file is only " + decimal(rom_.size()) + " bytes, too small to be a QV cartridge dump.");
        // The title field is 12 bytes padded with NULs. The expected title has 11 characters, so
        // one NUL is dropped before the comparison.
        std::string title(reinterpret_cast<const char*>(rom()), 12);
        while (!title.empty() && title.back() == '\0') title.pop_back();
        code_.assign(reinterpret_cast<const char*>(rom() + 0x0C), 4);
        // Only the first three letters of the code are tested here. A dump for another region,
        // such as AZQE, gets past and receives the more exact message below.
        if (title != "V.VORNAX.QV" || code_.compare(0, 3, "AZQ") != 0)
            polite("That is not a Vornax dump (it says title '" + shown(title) + "', game code '" + shown(code_) +
                   "'). Use a dump of a Vornax cartridge.");
        if (code_ != "AZQP") {
            std::string region = region_of(code_[3]);
            polite("This is the " + region + " ROM (game code " + shown(code_) +
                   "). This port is built from the European ROM (AZQP), so its data will not come out of a " +
                   region + " cartridge.");
        }
        line("Found " + title + " (" + code_ + "), " + decimal(rom_.size()) + " bytes.");
    }

    // Step 5.
    [[gnu::noinline]] void check_tables() {
        fnt_offset_ = header_word(0x40);
        fnt_size_ = header_word(0x44);
        fat_offset_ = header_word(0x48);
        fat_size_ = header_word(0x4C);
        ovt9_offset_ = header_word(0x50);
        ovt9_size_ = header_word(0x54);
        ovt7_offset_ = header_word(0x58);
        ovt7_size_ = header_word(0x5C);
        const struct {
            const char* name;
            u32 offset, size;
        } spans[] = {{"file name table", fnt_offset_, fnt_size_},
                     {"file allocation table", fat_offset_, fat_size_},
                     {"overlay table", ovt9_offset_, ovt9_size_}};
        // The sum in span_inside alone would accept an offset of 0, which here means that there is
        // no table. Later steps read these tables without checking the spans again.
        for (const auto& s : spans)
            if (s.offset == 0 || !span_inside(s.offset, s.size))
                polite(std::string("This dump is truncated: its ") + s.name +
                       " runs past the end of the file. Re-dump the cartridge.");
        // This table is optional: offset and size both 0 mean there is none. Anything else must
        // pass the same test as the others.
        if (!(ovt7_offset_ == 0 && ovt7_size_ == 0) && (ovt7_offset_ == 0 || !span_inside(ovt7_offset_, ovt7_size_)))
            polite("This dump is truncated: its ARM7 overlay table runs past the end of the file. Re-dump the cartridge.");
        // Only a file shorter than the header's figure is refused; extra bytes at the end do no
        // harm.
        const u32 used = header_word(0x80);
        if (used > rom_.size())
            polite("This dump is incomplete: the header says the cartridge holds " + decimal(used) +
                   " bytes but the file is only " + decimal(rom_.size()) + ". Re-dump the cartridge.");
        // Each entry is 8 bytes, a start and an end. Incomplete bytes at the end of the table are
        // dropped by the division.
        fat_count_ = fat_size_ / 8;
        progress(2, "Reading the file tables");
    }

    // Step 6: breadth first from the root, each directory once, so that a
    // directory is named before its children. Every read stays inside the table.
    [[gnu::noinline]] void walk_names() {
        const u8* fnt = rom() + fnt_offset_;
        const std::size_t size = fnt_size_;
        const std::string damaged = "This dump's file name table is damaged. Re-dump the cartridge.";
        // Directory numbers are masked to 12 bits below, so 4096 flags cover every value and the
        // index cannot run over.
        std::vector<bool> visited(4096, false);
        std::deque<std::pair<u32, std::string>> queue{{0u, std::string()}};
        visited[0] = true;
        std::set<std::string> taken;
        std::map<u32, std::string> by_id;
        while (!queue.empty()) {
            auto [dir, prefix] = queue.front();
            queue.pop_front();
            // A directory's entry holds the offset of its record list in a word, then the id of
            // its first file in a half-word.
            const std::size_t entry = std::size_t{dir} * 8;
            if (entry + 8 > size) polite(damaged);
            std::size_t at = rd32(fnt + entry);
            u32 id = rd16(fnt + entry + 4);
            for (;;) {
                if (at >= size) polite(damaged);
                // The low seven bits give the name's length and the top bit marks a directory:
                // 0x05 is a file with a five-letter name, 0x85 a directory with one. A zero byte
                // ends the list.
                const u8 type = fnt[at++];
                if (type == 0) break;
                const std::size_t length = type & 0x7F;
                // Written as a subtraction, which cannot wrap because at is no larger than size
                // here.
                if (length > size - at) polite(damaged);
                std::string name(reinterpret_cast<const char*>(fnt + at), length);
                at += length;
                std::string path = prefix.empty() ? name : prefix + "/" + name;
                if (!safe_name(name))
                    polite("This dump's file name table holds an unsafe path ('" + shown(path) +
                           "'), so nothing was unpacked. Re-dump the cartridge.");
                // Two records with the same path would overwrite each other on disk, or ask for a
                // file and a folder of the same name.
                if (!taken.insert(path).second) polite(damaged);
                if (type & 0x80) {
                    if (2 > size - at) polite(damaged);
                    const u32 sub = rd16(fnt + at) & 0xFFF;
                    at += 2;
                    // A directory reached a second time is not queued again, so a table whose
                    // directories point at each other still comes to an end.
                    if (!visited[sub]) {
                        visited[sub] = true;
                        queue.emplace_back(sub, path);
                    }
                } else {
                    if (!by_id.emplace(id, path).second) polite(damaged);
                    // File records carry no id: files take consecutive numbers from the
                    // directory's first one, and directories between them use none up.
                    ++id;
                }
            }
        }
        if (by_id.empty()) polite("This dump has no named files in it. Re-dump the cartridge.");
        // The map is walked by ascending id, which gives files_ the order that the unpacking and
        // the catalogue rely on.
        for (auto& [id, path] : by_id) {
            files_.push_back(NamedFile{id, path});
            by_path_[path] = files_.size() - 1;
        }
    }

    // Step 7: every named file lies in the allocation table and in the dump, and
    // the destination has room for all of them.
    [[gnu::noinline]] void check_files() {
        u64 total = 0;
        for (NamedFile& f : files_) {
            // Must come before the entry is read, since the id from the name table is the index
            // into the allocation table.
            if (f.id >= fat_count_)
                polite("This dump is damaged: its file name table names a file (" + shown(f.path) +
                       ") that its file allocation table does not have. Re-dump the cartridge.");
            const u8* e = rom() + fat_offset_ + std::size_t{f.id} * 8;
            f.start = rd32(e);
            f.end = rd32(e + 4);
            // Equal start and end are accepted and give an empty file.
            if (f.start > f.end || f.end > rom_.size())
                polite("This dump is damaged: its file table points at data past the end of the file (file " +
                       decimal(f.id) + ", '" + shown(f.path) + "'). Re-dump the cartridge.");
            // Summed in 64 bits, because entries may overlap and together exceed the size of the
            // dump.
            total += f.end - f.start;
        }
        const u64 want = total + kSpareBytes;
        std::error_code ec;
        fs::space_info space = fs::space(dest_, ec);
        // The library reports an unknown amount as -1. The import goes on then; should the disk
        // fill up, the write itself reports it.
        if (ec || space.available == static_cast<std::uintmax_t>(-1)) {
            line("    (could not measure free disk space here; carrying on)");
        } else if (space.available < want) {
            blocked("There is not enough free space on " + dest_.string() + " to unpack the game data. About " +
                    decimal(static_cast<u64>(std::nearbyint(want / 1048576.0))) + " MB is needed and " +
                    decimal(static_cast<u64>(std::nearbyint(space.available / 1048576.0))) +
                    " MB is free. Free up some space and press Play again.");
        }
    }

    // Step 8: the files in ascending id, byte for byte.
    [[gnu::noinline]] void write_files() {
        activity_ = "unpacking the cartridge's files";
        const fs::path root = staging_ / "extracted/qvd/files";
        make_folders(root);
        std::set<std::string> made;
        std::size_t written = 0;
        const std::size_t total = files_.size();
        for (const NamedFile& f : files_) {
            check_cancel();
            // The path is built from names without separators, so it is never absolute. Joining an
            // absolute path would replace the root instead of extending it.
            fs::path target = root / f.path;
            std::string folder = target.parent_path().string();
            // Folders already made are remembered, so the system is asked once per folder and not
            // once per file.
            if (made.insert(folder).second) make_folders(folder);
            write_file(target, rom() + f.start, f.end - f.start);
            ++written;
            // Unpacking covers the range from 2 to 70 percent: file 500 of 2000 gives 2 + 17 = 19.
            if (written % 500 == 0)
                progress(2 + 68.0 * static_cast<double>(written) / static_cast<double>(total),
                         "Unpacking file " + decimal(written) + " of " + decimal(total));
        }
        progress(70, "Unpacked " + decimal(written) + " files");
        activity_.clear();
    }

    OverlayEntry overlay_entry(std::size_t index) const {
        // Entries are 32 bytes long. The id is at 0, the load address at 4, the file id at 24, and
        // bit 24 of the last word says whether the file is compressed. The caller keeps the index
        // below the table's size / 32.
        const u8* e = rom() + ovt9_offset_ + index * 32;
        return OverlayEntry{rd32(e), rd32(e + 4), rd32(e + 24), ((rd32(e + 28) >> 24) & 1) != 0};
    }

    static std::string overlay_name(u32 id) {
        char buffer[16];
        // Padded to three digits, so id 7 becomes "ov007". overlay_image compares this text with
        // the source names in the recipe.
        std::snprintf(buffer, sizeof buffer, "ov%03u", id);
        return buffer;
    }

    // The bytes of an overlay's file, or false when the allocation table points
    // past the dump.
    bool overlay_bytes(const OverlayEntry& ov, const u8*& data, std::size_t& size) const {
        // The file id is not checked here: both callers compare it with fat_count_ first. The
        // returned pointer leads into rom_ and copies nothing.
        const u8* e = rom() + fat_offset_ + std::size_t{ov.file_id} * 8;
        const u32 start = rd32(e), end = rd32(e + 4);
        if (start > end || end > rom_.size()) return false;
        data = rom() + start;
        size = end - start;
        return true;
    }

    // Step 9.
    [[gnu::noinline]] void read_overlay0() {
        check_cancel();
        if (ovt9_size_ / 32 == 0) polite("This dump has no ARM9 overlays. Re-dump the cartridge.");
        // Taken as the first entry of the table, whatever id that entry carries.
        overlay0_ = overlay_entry(0);
        if (overlay0_.file_id >= fat_count_)
            polite("This dump is damaged: its overlay table points at a file its file allocation table does not have. Re-dump the cartridge.");
        const u8* data;
        std::size_t size;
        if (!overlay_bytes(overlay0_, data, size))
            polite("This dump is damaged: overlay '" + overlay_name(overlay0_.id) +
                   "' runs past the end of the file. Re-dump the cartridge.");
        progress(71, "Decompressing overlay 0");
        if (!overlay0_.compressed) {
            image0_.assign(data, data + size);
            return;
        }
        std::string error;
        // The room above the load address is the limit, so a false size in the footer is refused
        // before memory is taken for it.
        if (!blz_decode(data, size, image0_, &error, "overlay 0", image_limit(overlay0_.ram)))
            polite("Could not read overlay 0 of this dump (" + error + "). Re-dump the cartridge.");
    }

    // Step 10: the game's asset-handle table, each handle naming a cartridge file.
    [[gnu::noinline]] void read_handles() {
        const std::string unknown = "This dump is Vornax but not a revision this build knows: ";
        const u64 size = image0_.size();
        const u32 ram = overlay0_.ram;
        // The first test keeps the unsigned subtraction from wrapping. The second wants the whole
        // table inside the image: 2058 words are 8232 bytes from its start.
        if (ram > kHandleTableAddress || u64{kHandleTableAddress - ram} + u64{kHandleCount} * 4 > size)
            polite(unknown + "its overlay 0 has no asset-handle table where one is expected.");
        const std::size_t table = kHandleTableAddress - ram;
        progress(72, "Reading the asset-handle table");
        handles_.reserve(kHandleCount);
        for (u32 h = 0; h < kHandleCount; ++h) {
            if (h > 0 && h % 400 == 0) {
                check_cancel();
                progress(72 + 8.0 * h / kHandleCount,
                         "Cataloguing asset handle " + decimal(h) + " of " + decimal(kHandleCount));
            }
            const u32 pointer = rd32(image0_.data() + table + std::size_t{h} * 4);
            const u8* end = nullptr;
            // Handles hold console addresses; subtracting the load address gives the offset in the
            // image. The order of the tests matters, as a pointer below it would wrap to a large
            // offset.
            if (pointer >= ram && u64{pointer - ram} < size) {
                const u8* start = image0_.data() + (pointer - ram);
                // The search stops at the end of the image, so a path without its NUL gives null
                // and is refused like a stray pointer.
                end = static_cast<const u8*>(std::memchr(start, 0, image0_.size() - (pointer - ram)));
            }
            if (!end) polite(unknown + "asset handle " + decimal(h) + " points outside overlay 0.");
            std::string path(reinterpret_cast<const char*>(image0_.data() + (pointer - ram)),
                             reinterpret_cast<const char*>(end));
            auto it = by_path_.find(path);
            if (it == by_path_.end())
                polite(unknown + "asset handle " + decimal(h) + " names '" + shown(path) +
                       "', which its filesystem does not have.");
            // The handle number is the position in this list, so exactly one entry is added for
            // each. Several handles may name the same file.
            handles_.push_back(it->second);
        }
    }

    // Step 11.
    [[gnu::noinline]] void write_catalogue() {
        activity_ = "writing the file catalogue";
        // Set here for the steps that follow: the tables, romdata.bin and the manifest go into
        // this folder, and the final move takes its list of names from it.
        assets_ = staging_ / "build/assets";
        make_folders(assets_);
        std::string files = "file_id\thex_id\tpath\tkind\tsize\n";
        for (const NamedFile& f : files_)
            files += decimal(f.id) + "\t" + hex4(f.id) + "\t" + f.path + "\t" + kind_of(f.path) + "\t" +
                     decimal(f.end - f.start) + "\n";
        write_text(assets_ / "files.tsv", files);
        std::string handles = "handle\thex_handle\tfile_id\thex_file_id\tpath\tkind\tsize\n";
        for (u32 h = 0; h < handles_.size(); ++h) {
            const NamedFile& f = files_[handles_[h]];
            handles += decimal(h) + "\t" + hex4(h) + "\t" + decimal(f.id) + "\t" + hex4(f.id) + "\t" + f.path + "\t" +
                       kind_of(f.path) + "\t" + decimal(f.end - f.start) + "\n";
        }
        write_text(assets_ / "handles.tsv", handles);
        activity_.clear();
    }

    // Step 12.
    [[gnu::noinline]] void write_cartridge_tables() {
        if (fnt_size_ == 0)
            polite("This dump has an empty file name table, so the game could not look up any of its files. "
                   "Re-dump the cartridge.");
        if (fat_size_ == 0)
            polite("This dump has an empty file allocation table, so the game could not look up any of its "
                   "files. Re-dump the cartridge.");
        activity_ = "writing the cartridge tables";
        write_file(assets_ / "orvelfs_fnt.bin", rom() + fnt_offset_, fnt_size_);
        write_file(assets_ / "orvelfs_fat.bin", rom() + fat_offset_, fat_size_);
        write_file(assets_ / "orvelfs_ovt9.bin", rom() + ovt9_offset_, ovt9_size_);
        // No empty file is written for a cartridge without this table; move_into_place then takes
        // an old one away.
        if (ovt7_size_ != 0) write_file(assets_ / "orvelfs_ovt7.bin", rom() + ovt7_offset_, ovt7_size_);
        std::string index = "key\tvalue\n";
        const std::pair<const char*, u32> rows[] = {
            {"fnt_offset", fnt_offset_},   {"fnt_size", fnt_size_},   {"fat_offset", fat_offset_},
            {"fat_size", fat_size_},       {"ovt9_offset", ovt9_offset_}, {"ovt9_size", ovt9_size_},
            {"ovt7_offset", ovt7_offset_}, {"ovt7_size", ovt7_size_}};
        // Keeps where each table lay in the cartridge, which the cut files themselves do not tell.
        for (const auto& [key, value] : rows) index += std::string(key) + "\t" + decimal(value) + "\n";
        write_text(assets_ / "orvelfs.tsv", index);
        activity_.clear();
        progress(80, "Rebuilding romdata.bin");
    }

    // Step 13: the recipe beside the game, else in build/assets.
    [[gnu::noinline]] void read_recipe() {
        check_cancel();
        fs::path path = dest_ / "romdata.recipe.tsv";
        if (!is_file(path)) path = dest_ / "build/assets/romdata.recipe.tsv";
        if (!is_file(path))
            blocked("This kit is incomplete: romdata.recipe.tsv is missing, so the game data cannot be rebuilt. Download the kit again and unpack the whole zip into one folder (keep the files together).");
        activity_ = "reading romdata.recipe.tsv";
        std::string text, error;
        std::vector<u8> bytes;
        // Cleared first, so that a failure which sets no error number is reported as EIO and not
        // with a stale one.
        errno = 0;
        if (!read_file(path.string(), bytes, &error)) system_failure(errno ? errno : EIO);
        text.assign(bytes.begin(), bytes.end());
        activity_.clear();
        const std::string damaged =
            "This kit's romdata.recipe.tsv is damaged, so the game data cannot be rebuilt. Download the kit again.";
        std::vector<std::string> lines = text_lines(text);
        if (lines.size() < 2) blocked(damaged);
        const std::string head = "# romdata-recipe v1 ";
        const std::string& first = lines[0];
        // After the fixed text come 64 digest characters, a space and the blob's size, so at least
        // 66 more characters are needed. That also keeps the indexing below inside the line.
        if (first.compare(0, head.size(), head) != 0 || first.size() < head.size() + 66) blocked(damaged);
        digest_ = first.substr(head.size(), 64);
        // Capitals are refused, because the digest is later compared as text with the computed
        // one.
        for (char c : digest_)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) blocked(damaged);
        if (first[head.size() + 64] != ' ' || !parse_decimal(first.substr(head.size() + 65), blob_size_))
            blocked(damaged);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].empty() || lines[i][0] == '#') continue;
            RecipeRow row{split(lines[i], '\t')};
            // Only the number of fields is checked here; whether they are usable numbers is seen
            // in assemble_romdata.
            if (row.fields.size() < 4)
                blocked("This kit's romdata.recipe.tsv is damaged (a line is incomplete), so the game data cannot be rebuilt. Download the kit again.");
            rows_.push_back(std::move(row));
        }
    }

    // Step 14: each source image once, in the order the recipe first names it.
    [[gnu::noinline]] void make_images() {
        std::vector<std::string> sources;
        // A linear search keeps the order of first mention, which a set would lose. Each image is
        // then decoded once, however many rows draw on it.
        for (const RecipeRow& row : rows_)
            if (std::find(sources.begin(), sources.end(), row.fields[2]) == sources.end())
                sources.push_back(row.fields[2]);
        std::size_t done = 0;
        for (const std::string& src : sources) {
            check_cancel();
            progress(80 + 17.0 * static_cast<double>(done) / static_cast<double>(sources.size()),
                     "Decompressing " + shown(src) + " (" + decimal(done + 1) + " of " + decimal(sources.size()) + ")");
            // The name "arm9" stands for the main program; other names are looked up as overlays.
            // Each image is kept under its source name, so the lookup during assembly finds one
            // for every row.
            images_[src] = src == "arm9" ? program_image() : overlay_image(src);
            ++done;
        }
    }

    std::vector<u8> program_image() const {
        // The program's offset and size in the dump. They are not among the spans that
        // check_tables tests, so the test follows here.
        const u32 offset = header_word(0x20), size = header_word(0x2C);
        if (!span_inside(offset, size))
            polite("Could not read this dump's program data (it runs past the end of the file). Re-dump the "
                   "cartridge.");
        std::vector<u8> image;
        std::string error;
        // Header word 0x28: the address the program is loaded at.
        if (!blz_decode(rom() + offset, size, image, &error, "the program data", image_limit(header_word(0x28))))
            polite("Could not read this dump's program data (" + error + "). Re-dump the cartridge.");
        return image;
    }

    std::vector<u8> overlay_image(const std::string& src) const {
        const std::size_t count = ovt9_size_ / 32;
        std::size_t index = 0;
        while (index < count && overlay_name(overlay_entry(index).id) != src) ++index;
        const std::string unknown = "This dump is Vornax but not a revision this build knows: ";
        // The search above stops at the first match; reaching the count means that no overlay has
        // this name.
        if (index == count) polite(unknown + "it has no overlay '" + shown(src) + "'.");
        const OverlayEntry ov = overlay_entry(index);
        if (ov.file_id >= fat_count_)
            polite("This dump is damaged: its overlay table points at a file its file allocation table does not "
                   "have (overlay '" + shown(src) + "'). Re-dump the cartridge.");
        const u8* data;
        std::size_t size;
        if (!overlay_bytes(ov, data, size))
            polite("This dump is damaged: overlay '" + shown(src) + "' runs past the end of the file. Re-dump the cartridge.");
        std::vector<u8> image;
        // An uncompressed overlay is copied as it is. Its size was already bounded by the dump.
        if (!ov.compressed) {
            image.assign(data, data + size);
            return image;
        }
        std::string error;
        const std::string what = "overlay " + decimal(ov.id);
        if (!blz_decode(data, size, image, &error, what.c_str(), image_limit(ov.ram)))
            polite("Could not read overlay '" + shown(src) + "' of this dump (" + error + "). Re-dump the cartridge.");
        return image;
    }

    // Steps 15 and 16: the blob from the recipe, proved by its digest.
    [[gnu::noinline]] void assemble_romdata() {
        check_cancel();
        progress(98, "Assembling and checking romdata.bin");
        activity_ = "assembling romdata.bin";
        // Starts out filled with zeros, so bytes that no row covers stay 0 and take part in the
        // digest as such.
        std::vector<u8> blob(blob_size_);
        const std::string out_of_range =
            "This kit's romdata.recipe.tsv is damaged (a line is out of range), so the game data cannot be rebuilt. Download the kit again.";
        for (const RecipeRow& row : rows_) {
            long long offset, size, source_offset;
            if (!parse_signed(row.fields[0], offset) || !parse_signed(row.fields[1], size) ||
                !parse_signed(row.fields[3], source_offset))
                blocked("This kit's romdata.recipe.tsv is damaged, so the game data cannot be rebuilt. Download "
                        "the kit again.");
            // Refused before the casts, which would turn a negative number into a huge unsigned
            // one.
            if (offset < 0 || size < 0 || source_offset < 0) blocked(out_of_range);
            const u64 o = static_cast<u64>(offset), s = static_cast<u64>(size);
            // The offset is tested first, so the subtraction cannot wrap. In a blob of 100 bytes,
            // offset 90 with size 20 fails because only 10 are left.
            if (o > blob_size_ || s > blob_size_ - o) blocked(out_of_range);
            const std::vector<u8>& image = images_.at(row.fields[2]);
            const u64 so = static_cast<u64>(source_offset);
            // A row may reach past its image: with 1000 bytes in the image, source offset 900 and
            // size 200, 100 bytes are copied and the rest of the range is left as it was.
            const u64 available = so < image.size() ? image.size() - so : 0;
            const u64 n = std::min(s, available);
            if (n) std::memcpy(blob.data() + o, image.data() + so, n);
        }
        // Compares the finished blob before it is written, so a difference in the program or an
        // overlay that reaches the blob stops the import here.
        if (sha256_hex(blob.data(), blob.size()) != digest_)
            polite("This is a European dump (game code " + code_ +
                   "), but its contents do not match the cartridge this build was made from. That usually means "
                   "the file has been modified (a patch, a translation or a trimmed dump) or the dump is faulty. "
                   "Use an untouched dump of your own retail cartridge, then press Play again.");
        activity_ = "writing romdata.bin";
        write_file(assets_ / "romdata.bin", blob.data(), blob.size());
        activity_.clear();
        line("romdata.bin matches the cartridge this build was made from.");
    }

    // Step 17: the manifest beside the game replaces the copy in build/assets;
    // without one, an existing copy there stays.
    [[gnu::noinline]] void copy_manifest() {
        const fs::path beside = dest_ / "romdata.manifest";
        if (is_file(beside)) {
            activity_ = "copying romdata.manifest";
            std::vector<u8> bytes;
            errno = 0;
            if (!read_file(beside.string(), bytes)) system_failure(errno ? errno : EIO);
            write_file(assets_ / "romdata.manifest", bytes.data(), bytes.size());
            activity_.clear();
            return;
        }
        // Nothing is staged in this case, so the final move does not touch the existing manifest.
        if (!is_file(dest_ / "build/assets/romdata.manifest"))
            blocked("This kit is incomplete: romdata.manifest is missing, so the game would refuse to start. Download the kit again and unpack the whole zip into one folder (keep the files together).");
    }

    // Every check passed: the staged outputs replace the old ones. The move is
    // a run of renames inside the destination: the old files folder and each
    // old table go aside into the staging folder, the new ones come in, the
    // files folder first and romdata.bin and its manifest last. Every rename
    // done is noted; when one fails, the noted ones are undone in reverse, so
    // the destination holds either the whole old set or the whole new one.
    [[gnu::noinline]] void move_into_place() {
        // The last look at the cancel flag: once the renames begin, they either all finish or are
        // undone.
        check_cancel();
        activity_ = "moving the game data into place";
        const fs::path files = dest_ / "extracted/qvd/files";
        const fs::path tables = dest_ / "build/assets";
        // Kept under the destination like the new files, so old data goes aside by a rename and
        // not by a copy.
        const fs::path old = staging_ / "old";
        make_folders_noted(dest_ / "extracted/qvd");
        make_folders_noted(tables);
        make_folders(old / "assets");

        std::vector<std::string> names;
        std::error_code ec;
        // The names come from what the earlier steps staged, so a new output file is moved without
        // being listed here.
        for (auto it = fs::directory_iterator(assets_, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            names.push_back(it->path().filename().string());
        if (ec) move_failed(ec.value());
        // A cartridge without an ARM7 overlay table leaves no old cut of one.
        if (ovt7_size_ == 0) names.push_back("orvelfs_ovt7.bin");
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            // Ranks the blob 1 and the manifest 2; other names rank 0 and sort alphabetically
            // before them.
            auto last = [](const std::string& n) { return n == "romdata.bin" ? 1 : n == "romdata.manifest" ? 2 : 0; };
            return last(a) != last(b) ? last(a) < last(b) : a < b;
        });
        names.erase(std::unique(names.begin(), names.end()), names.end());

        replace(files, staging_ / "extracted/qvd/files", old / "files");
        for (const std::string& name : names) {
            const fs::path incoming = assets_ / name;
            // A name with nothing staged passes an empty path, so replace only takes the old file
            // away. That is the case of the ARM7 table added above.
            replace(tables / name, exists(incoming) ? incoming : fs::path(), old / "assets" / name);
        }
        // The whole set is in place, so there is nothing left to undo. The old files go when run()
        // deletes the staging folder.
        moves_.clear();
        made_folders_.clear();
        activity_.clear();
    }

    static bool exists(const fs::path& p) {
        std::error_code ec;
        // Looks at a link itself and not at its target, so a dangling link counts as existing and
        // is moved aside too.
        return fs::exists(fs::symlink_status(p, ec));
    }

    // `target` goes aside to `aside` when it exists, then `incoming` (when
    // given) takes its place.
    void replace(const fs::path& target, const fs::path& incoming, const fs::path& aside) {
        // The old one has to go first: a folder cannot be renamed onto one that still has files in
        // it.
        if (exists(target)) move_step(target, aside);
        if (!incoming.empty()) move_step(incoming, target);
    }

    void move_step(const fs::path& from, const fs::path& to) {
        int error = 0;
        // Counted before the comparison, so the first rename is number 1 and the hook's default of
        // 0 never matches.
        if (++move_steps_ == g_fail_move_step) {
            error = EIO;
        } else {
            std::error_code ec;
            fs::rename(from, to, ec);
            error = ec.value();
        }
        if (error) move_failed(error);
        // Noted only after the rename has worked, so that move_failed undoes just what was done.
        moves_.push_back({from, to});
    }

    void make_folders_noted(const fs::path& path) {
        std::vector<fs::path> missing;
        // Collected from the innermost folder outwards, for example "extracted/qvd" before
        // "extracted". move_failed removes them in this order, since a parent can only go once it
        // is empty.
        for (fs::path p = path; !p.empty() && p != dest_ && !exists(p); p = p.parent_path()) missing.push_back(p);
        make_folders(path);
        made_folders_.insert(made_folders_.end(), missing.begin(), missing.end());
    }

    // Undoes the renames done so far, newest first, and the folders the move
    // made; then fails with the reason. Should an undo fail too, the staging
    // folder, which then holds old files, is kept and named.
    [[noreturn]] void move_failed(int error) {
        bool restored = true;
        // Newest first, so a new file leaves its place before the old one returns to it. One
        // failed undo does not stop the others.
        for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) {
            std::error_code ec;
            fs::rename(it->second, it->first, ec);
            if (ec) {
                restored = false;
                line("Could not put back " + it->first.string() + " (" + ec.message() + "); it is in " +
                     it->second.string() + ".");
            }
        }
        moves_.clear();
        for (const fs::path& folder : made_folders_) {
            std::error_code ec;
            fs::remove(folder, ec);  // only when still empty
        }
        made_folders_.clear();
        if (!restored) {
            line("The game data that was there before is kept in " + staging_.string() + ".");
            // An empty path keeps run() from deleting the folder, which now holds the only copy of
            // some old files.
            staging_.clear();
        }
        system_failure(error);
    }

    std::FILE* out_;
    // Not owned, and may be null. It is atomic because another thread may set it during the run.
    const std::atomic<bool>* cancel_;
    std::string rom_path_;
    fs::path dest_;
    fs::path staging_;
    fs::path assets_;
    // What the current step is doing, used in system error messages; empty between such steps.
    std::string activity_;

    // The whole dump. File contents are written straight from it, and it is not changed after
    // read_dump.
    std::vector<u8> rom_;
    std::string code_;
    u32 fnt_offset_ = 0, fnt_size_ = 0, fat_offset_ = 0, fat_size_ = 0;
    u32 ovt9_offset_ = 0, ovt9_size_ = 0, ovt7_offset_ = 0, ovt7_size_ = 0;
    // The bound for every file id used as an index into the allocation table.
    u32 fat_count_ = 0;

    std::vector<NamedFile> files_;                  // ascending id
    std::map<std::string, std::size_t> by_path_;    // path -> index in files_
    OverlayEntry overlay0_{};
    std::vector<u8> image0_;
    std::vector<std::size_t> handles_;              // handle -> index in files_

    std::string digest_;
    u64 blob_size_ = 0;
    std::vector<RecipeRow> rows_;
    std::map<std::string, std::vector<u8>> images_;

    // The final move: renames done (from, to), folders it made, steps counted.
    std::vector<std::pair<fs::path, fs::path>> moves_;
    std::vector<fs::path> made_folders_;
    int move_steps_ = 0;
};

}  // namespace

// A new object for each call, so nothing is carried over from one import to the next.
int extract_run(const ExtractRequest& request) { return Extraction(request).run(); }

// The number stays set for later imports in the process; 0 turns the hook off.
void extract_fail_move_step(int step) { g_fail_move_step = step; }
