// The save chip's image and its save file.
//
// The lock: a lock file beside the save file ("<save>.lock"), so every process
// that names the same file shares it. Within this process takes nest (the card
// lock holds it while each read and write takes it again); all calls come from
// the game's threads, which are fibers of one host thread.
//
// A write never goes to disk without the lock. When the lock stays taken past
// the wait, the written bytes are kept as pending: they stay in the image, are
// laid over the file whenever it is read again, and go to disk at the next
// access that gets the lock (or at exit).
//
// A save file that is not a usable 8192-byte file is never lost: the first write
// keeps it under a new name (and says so) just before the new save replaces it.
// Temporary files that killed processes left beside the save file are removed
// at the first load.
#include "qvo/backup/backup.h"

#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "host/settings/env_switch.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/file_lock.h"
#include "platform/paths.h"

namespace {

constexpr std::size_t kPathLimit = 1023;    // longest VORNAX_SAVE_PATH taken
constexpr std::size_t kFolderLimit = 899;   // longest base folder for the default path

enum class DiskState { Missing, Good, WrongSize, Unreadable };

struct DiskRead {
    DiskState state = DiskState::Missing;
    std::size_t size = 0;  // bytes read (at most the chip size)
    bool more = false;     // more bytes follow
    int error = 0;
    u8 bytes[kBackupChipSize];
};

struct BackupImage {
    u8 bytes[kBackupChipSize];
    bool loaded = false;
    bool path_known = false;
    std::string path;
    std::string lock_path;
    s32 lock_holder = -1;       // the card lock id holding the lock, -1 when none
    bool holder_locked = false;  // whether that hold got the file lock
    unsigned lock_depth = 0;     // nested takes of this process
    FileLockResult last_lock = FileLockResult::Held;
    std::string last_lock_error;
    bool write_failure_reported = false;
    bool unlocked_read_reported = false;
    int trace = -1;
    std::bitset<kBackupChipSize> pending;  // bytes that have not reached the disk for want of the lock
    bool pending_reported = false;
    unsigned lock_wait_ms = kBackupLockWaitMs;
    DiskRead disk;  // scratch for file reads
};

BackupImage g_backup;
FileLock g_lock;
bool g_exit_flush_registered = false;

const BackupInfo kInfo{kBackupChipType, kBackupChipSize};

// Reads the save file: exactly the chip size is Good.
void read_disk(DiskRead& out) {
    out.size = 0;
    out.more = false;
    out.error = 0;
    std::FILE* f = std::fopen(g_backup.path.c_str(), "rb");
    if (!f) {
        out.error = errno;
        out.state = out.error == ENOENT ? DiskState::Missing : DiskState::Unreadable;
        return;
    }
    out.size = std::fread(out.bytes, 1, kBackupChipSize, f);
    bool failed = std::ferror(f) != 0;
    if (failed) out.error = errno ? errno : EIO;
    if (!failed) out.more = std::fgetc(f) != EOF;
    std::fclose(f);
    if (failed) {
        out.state = DiskState::Unreadable;
    } else if (out.size != kBackupChipSize || out.more) {
        out.state = DiskState::WrongSize;
    } else {
        out.state = DiskState::Good;
    }
}

DiskState reload() {
    DiskRead& d = g_backup.disk;
    read_disk(d);
    if (d.state != DiskState::Good) return d.state;
    // Bytes still waiting for the lock stay as this process wrote them.
    if (g_backup.pending.any()) {
        for (std::size_t i = 0; i < kBackupChipSize; ++i) {
            if (g_backup.pending[i]) d.bytes[i] = g_backup.bytes[i];
        }
    }
    if (std::memcmp(d.bytes, g_backup.bytes, kBackupChipSize) != 0) {
        std::memcpy(g_backup.bytes, d.bytes, kBackupChipSize);
        if (backup_trace_enabled()) {
            std::fprintf(stderr,
                         "[backup] the file changed on disk since this process last touched it; reading it again\n");
        }
    }
    return DiskState::Good;
}

void report_write_failure(const std::string& detail) {
    if (backup_trace_enabled() && !detail.empty()) std::fprintf(stderr, "[backup] %s\n", detail.c_str());
    if (g_backup.write_failure_reported) return;
    g_backup.write_failure_reported = true;
    std::fprintf(stderr, "[backup] COULD NOT WRITE %s -- the game's save did not reach the disk\n",
                 g_backup.path.c_str());
}

// Keeps an unusable save file under a name of its own. The file stays at the
// save path until the new save replaces it, so no moment leaves that path empty.
bool keep_aside(std::string* error) {
    const std::string& path = g_backup.path;
    if (!file_exists(path)) {
        *error = path + " is not a regular file; the save will not replace it";
        return false;
    }
    LocalTime t = local_time_now();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    const std::string base = path + ".kept-" + stamp;
    std::string target = base;
    for (unsigned n = 2; file_exists(target) || dir_exists(target); ++n) target = base + "-" + std::to_string(n);
    std::string why;
    if (!keep_file_as(path, target, &why)) {
        *error = "cannot keep " + path + " as " + target + ": " + why;
        std::fprintf(stderr, "[backup] %s -- not writing over it\n", error->c_str());
        return false;
    }
    std::fprintf(stderr, "[backup] %s was not a usable %u-byte save file: kept it as %s before writing the new save\n",
                 path.c_str(), kBackupChipSize, target.c_str());
    return true;
}

// The temporary file a write of process `pid` goes through.
std::string temporary_path(unsigned long pid) {
    std::vector<char> path(g_backup.path.size() + 32);
    std::snprintf(path.data(), path.size(), "%s.%lu.tmp", g_backup.path.c_str(), pid);
    return path.data();
}

// Removes the temporary files that writes of processes no longer running left
// beside the save file (a process killed mid-write leaves its own).
void remove_stale_temporaries() {
    const std::string& path = g_backup.path;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    int removed = 0;
    for (const std::string& name : list_folder(folder)) {
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const unsigned long pid = std::stoul(digits);
        if (pid == process_id() || process_running(pid)) continue;
        if (remove_file(join_path(folder, name))) ++removed;
    }
    if (removed)
        std::fprintf(stderr, "[backup] removed %d temporary file(s) left beside %s by writes of processes that ended\n",
                     removed, path.c_str());
}

// Writes the whole image over the save file (the lock is held). An unusable
// file there is kept under another name once the new save is whole on disk,
// just before the new save replaces it.
bool write_image(DiskState disk, std::string* error) {
    const bool keep = disk == DiskState::WrongSize || disk == DiskState::Unreadable;
    if (keep && !file_exists(g_backup.path)) {
        *error = g_backup.path + " is not a regular file; the save will not replace it";
        return false;
    }
    if (!atomic_replace(g_backup.path, g_backup.bytes, kBackupChipSize, error, temporary_path(process_id()),
                        keep ? std::function<bool(std::string*)>(keep_aside) : nullptr))
        return false;
    g_backup.pending.reset();
    if (g_backup.pending_reported) {
        g_backup.pending_reported = false;
        std::fprintf(stderr, "[backup] the held-back write reached %s\n", g_backup.path.c_str());
    }
    return true;
}

// With the lock held: sends bytes that were waiting for it.
void write_pending_locked(DiskState disk) {
    if (g_backup.pending.none()) return;
    std::string error;
    if (!write_image(disk, &error)) report_write_failure(error);
}

void flush_at_exit() { backup_flush_pending(); }

void hold_back(u32 offset, u32 length) {
    for (u32 i = 0; i < length; ++i) g_backup.pending.set(offset + i);
    if (!g_backup.pending_reported) {
        g_backup.pending_reported = true;
        std::fprintf(stderr,
                     "[backup] the save lock of %s was not free within %u ms; this write waits in memory and is "
                     "tried again at the next save access\n",
                     g_backup.path.c_str(), g_backup.lock_wait_ms);
    }
    if (!g_exit_flush_registered) {
        g_exit_flush_registered = true;
        std::atexit(flush_at_exit);
    }
}

bool take_lock(bool patient) {
    if (g_backup.lock_depth > 0) {
        ++g_backup.lock_depth;
        return true;
    }
    g_backup.last_lock_error.clear();
    g_backup.last_lock =
        g_lock.lock(g_backup.lock_path, patient ? g_backup.lock_wait_ms : 0, &g_backup.last_lock_error);
    if (g_backup.last_lock != FileLockResult::Held) return false;
    g_backup.lock_depth = 1;
    return true;
}

bool within_chip(u32 offset, u32 length) {
    return length <= kBackupChipSize && offset <= kBackupChipSize && u64{offset} + length <= kBackupChipSize;
}

}  // namespace

const BackupInfo& backup_info() { return kInfo; }

const BackupDeviceRow& data_port_backup_device() {
    static const BackupDeviceRow row = {kBackupChipType, kBackupChipSize, 0, 0, 0};
    return row;
}

bool backup_trace_enabled() {
    if (g_backup.trace < 0) g_backup.trace = switch_present("VORNAX_SAVE_TRACE") ? 1 : 0;
    return g_backup.trace == 1;
}

const std::string& backup_file_path() {
    if (g_backup.path_known) return g_backup.path;
    g_backup.path_known = true;
    const char* chosen = env_get("VORNAX_SAVE_PATH");
    if (chosen && *chosen && std::strlen(chosen) < kPathLimit) {
        g_backup.path = chosen;
        std::size_t slash = g_backup.path.rfind('/');
        if (slash != std::string::npos && slash != 0) make_dir(g_backup.path.substr(0, slash));
    } else {
        std::string base = program_dir();
        if (base.empty() || base.size() >= kFolderLimit) {
            const char* root = env_get("VORNAX_ASSET_ROOT");
            base = root && *root && std::strlen(root) < kFolderLimit ? root : ".";
        }
        while (!base.empty() && base.back() == '/') base.pop_back();  // "/" becomes "", so "/save"
        std::vector<char> folder(base.size() + 16), path(base.size() + 32);
        std::snprintf(folder.data(), folder.size(), "%s/save", base.c_str());
        make_dir(folder.data());
        std::snprintf(path.data(), path.size(), "%s/vornax.sav", folder.data());
        g_backup.path = path.data();
    }
    g_backup.lock_path = g_backup.path + ".lock";
    return g_backup.path;
}

void backup_image_load() {
    if (g_backup.loaded) return;
    g_backup.loaded = true;
    const std::string& path = backup_file_path();
    remove_stale_temporaries();
    std::memset(g_backup.bytes, 0xFF, kBackupChipSize);
    DiskRead& d = g_backup.disk;
    read_disk(d);
    switch (d.state) {
    case DiskState::Missing:
        if (backup_trace_enabled()) std::fprintf(stderr, "[backup] fresh chip, no file at %s\n", path.c_str());
        break;
    case DiskState::Unreadable:
        std::fprintf(stderr, "[backup] cannot read %s (%s) -- treating this run as a fresh cartridge and leaving the file alone\n",
                     path.c_str(), std::strerror(d.error));
        break;
    case DiskState::WrongSize:
        std::fprintf(stderr, "[backup] %s is %u bytes%s, not %u -- treating this run as a fresh cartridge and leaving the file alone\n",
                     path.c_str(), static_cast<unsigned>(d.size), d.more ? "+" : "", kBackupChipSize);
        break;
    case DiskState::Good:
        std::memcpy(g_backup.bytes, d.bytes, kBackupChipSize);
        if (backup_trace_enabled()) std::fprintf(stderr, "[backup] loaded %s\n", path.c_str());
        break;
    }
}

const std::string& backup_save_path() {
    backup_image_load();
    return g_backup.path;
}

void backup_reload_if_changed() {
    backup_image_load();
    reload();
}

bool backup_mutex_take() {
    backup_file_path();
    // Under a card lock whose hold could not get the lock, later takes try once
    // instead of waiting the whole time again for every chunk.
    bool patient = !(g_backup.lock_holder >= 0 && !g_backup.holder_locked);
    return take_lock(patient);
}

void backup_mutex_release() {
    if (g_backup.lock_depth == 0) return;
    if (--g_backup.lock_depth == 0) g_lock.unlock();
}

void backup_hold_for_lock(s32 lock_id) {
    if (lock_id < 0 || g_backup.lock_holder >= 0) return;
    backup_image_load();
    g_backup.holder_locked = backup_mutex_take();
    g_backup.lock_holder = lock_id;
    if (g_backup.holder_locked && g_backup.pending.any()) write_pending_locked(reload());
}

void backup_release_for_lock(s32 lock_id) {
    if (lock_id < 0 || g_backup.lock_holder != lock_id) return;
    if (g_backup.holder_locked) backup_mutex_release();
    g_backup.lock_holder = -1;
    g_backup.holder_locked = false;
}

bool backup_file_write(u32 offset, const void* source, u32 length) {
    backup_image_load();
    if (!source || !within_chip(offset, length)) return false;
    const bool trace = backup_trace_enabled();
    if (!backup_mutex_take()) {
        std::memcpy(g_backup.bytes + offset, source, length);
        if (trace) std::fprintf(stderr, "[backup] write %04x +%u\n", offset, length);
        if (g_backup.last_lock == FileLockResult::TimedOut) {
            hold_back(offset, length);
        } else {
            report_write_failure(g_backup.last_lock_error);
        }
        return false;
    }
    DiskState disk = reload();
    std::memcpy(g_backup.bytes + offset, source, length);
    if (trace) std::fprintf(stderr, "[backup] write %04x +%u\n", offset, length);
    std::string error;
    bool ok = write_image(disk, &error);
    backup_mutex_release();
    if (!ok) report_write_failure(error);
    return ok;
}

bool backup_write_pending() { return g_backup.pending.any(); }

bool backup_flush_pending() {
    if (g_backup.pending.none()) return true;
    if (!backup_mutex_take()) return false;
    DiskState disk = reload();
    std::string error;
    bool ok = write_image(disk, &error);
    backup_mutex_release();
    if (!ok) report_write_failure(error);
    return ok;
}

bool backup_card_command(CardState* state, int command) {
    CardCommandRecord* record = state ? state->command.get() : nullptr;
    if (!record) return false;
    record->result = 0;
    bool ok = false;
    switch (command) {
    case 0:
        ok = true;
        break;
    case 2:
        ok = record->backup_type == 0 || record->backup_type == kBackupChipType;
        break;
    case 6: {
        backup_hold_for_lock(state->lock_owner);
        backup_image_load();
        u8* destination = p32_widen<u8>(record->destination);
        const u32 offset = record->source;
        const u32 length = record->length;
        if (!destination || !within_chip(offset, length)) break;
        bool locked = backup_mutex_take();
        if (!locked && g_backup.last_lock == FileLockResult::TimedOut && !g_backup.unlocked_read_reported) {
            g_backup.unlocked_read_reported = true;
            std::fprintf(stderr, "[backup] the save lock of %s was not free within %u ms; reading without it\n",
                         g_backup.path.c_str(), g_backup.lock_wait_ms);
        }
        DiskState disk = reload();
        if (locked) write_pending_locked(disk);
        std::memcpy(destination, g_backup.bytes + offset, length);
        if (locked) backup_mutex_release();
        if (backup_trace_enabled()) std::fprintf(stderr, "[backup] read  %04x +%u\n", offset, length);
        ok = true;
        break;
    }
    case 8:
        backup_hold_for_lock(state->lock_owner);
        ok = backup_file_write(record->destination, p32_widen<const u8>(record->source), record->length);
        break;
    case 9: {
        backup_image_load();
        const u8* source = p32_widen<const u8>(record->source);
        const u32 offset = record->destination;
        const u32 length = record->length;
        ok = source && within_chip(offset, length) && std::memcmp(g_backup.bytes + offset, source, length) == 0;
        break;
    }
    default:
        std::fprintf(stderr, "[backup] unmodelled card command %d\n", command);
        break;
    }
    if (!ok) record->result = 1;
    return ok;
}

void backup_reset_for_tests() {
    g_lock.unlock();
    g_backup.loaded = false;
    g_backup.path_known = false;
    g_backup.path.clear();
    g_backup.lock_path.clear();
    g_backup.lock_holder = -1;
    g_backup.holder_locked = false;
    g_backup.lock_depth = 0;
    g_backup.last_lock = FileLockResult::Held;
    g_backup.last_lock_error.clear();
    g_backup.write_failure_reported = false;
    g_backup.unlocked_read_reported = false;
    g_backup.trace = -1;
    g_backup.pending.reset();
    g_backup.pending_reported = false;
    g_backup.lock_wait_ms = kBackupLockWaitMs;
}

void backup_set_lock_wait_ms(unsigned ms) { g_backup.lock_wait_ms = ms; }
