// The probe hooks of the per-player flag records and of the actor base: both
// report to the narrow-return hook while one is installed. Kept apart from the
// hook itself so that a program with its own narrowret_audit links these alone.
#include "src/framework/actor_services.h"
#include "src/framework/fx_math.h"
#include "src/player/player_services.h"

namespace {

void flag_record_report(u32 full, u8 byte, u32 kind, const char* name, const void* caller) {
    narrowret_audit(full, byte, static_cast<int>(kind), name, caller);
}

void result_report(u32 value, u32 narrowed, int kind, const char* label, const void* caller) {
    narrowret_audit(value, narrowed, kind, label, caller);
}

}  // namespace

NarrowReturnHook narrow_return_hook() { return narrowret_armed() ? flag_record_report : nullptr; }

ResultProbe* result_probe() { return narrowret_armed() ? result_report : nullptr; }
