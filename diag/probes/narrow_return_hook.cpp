// The narrow-return hook the wrappers report to: null until the census or the
// width self-test installs narrowret_record.
#include "diag/probes/narrow_return.h"
#include "src/framework/fx_math.h"

namespace {
NarrowretHook g_hook = nullptr;
}  // namespace

void narrowret_hook_install(NarrowretHook hook) { g_hook = hook; }

bool narrowret_armed() { return g_hook != nullptr; }

void narrowret_audit(u32 value, u32 result, int kind, const char* function, const void* return_address) {
    if (NarrowretHook hook = g_hook) hook(value, result, kind, function, return_address);
}
