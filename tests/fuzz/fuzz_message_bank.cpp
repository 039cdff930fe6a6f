// The message bank's check over any bytes: a bank that passes is published
// and every message dumped; AddressSanitizer sees every read the check and
// the dump make.
#include <cstdint>
#include <vector>

#include "diag/probes/message_bank.h"
#include "src/message/text_services.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of its exact size, so that a read past the bank is a read past
    // the block.
    std::vector<u8> bytes(data, data + size);
    const u32 n = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(size);
    const bool ok = message_bank_adopt(bytes.empty() ? nullptr : bytes.data(), n, 0x431);
    if (ok != (message_bank_fault(bytes.data(), n) == nullptr)) fuzz_finding("the adoption and the check disagree");
    if (ok) {
        const MessageGlobals& g = message_globals();
        const u32 count = u32(g.info[8] | (g.info[9] << 8));
        for (u32 id = 0; id < count && id < 64; ++id) message_dump(int(id));
        if (message_bank().data != g.info) fuzz_finding("the text routines do not see the published bank");
    }
    message_bank_forget();
    return 0;
}
