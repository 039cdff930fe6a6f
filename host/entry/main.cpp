// The process entry. Game code stores the addresses of locals in 32-bit fields,
// so everything after this point runs on a stack below 4 GiB.
#include "host/startup.h"
#include "platform/low_stack.h"

namespace {
constexpr unsigned long kMainStackBytes = 64ul << 20;

int run_main(void*) { return vornax_main(); }
}  // namespace

int main(int, char**) { return run_on_low_stack(kMainStackBytes, run_main, nullptr); }
