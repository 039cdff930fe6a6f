/*
 * Works out divisions and square roots in software on a register block passed in by the caller.
 * Both units read control and operands from the block by offset and write their results back into
 * it, so the operands must be stored before the call. Nothing is kept between calls.
 */
#include "qvo/io/math_units.h"

#include <cstring>

namespace {

template <class T> T load(const u8* registers, u32 offset) {
    T v;
    std::memcpy(&v, registers + offset, sizeof v);
    return v;
}

void store64(u8* registers, u32 offset, u64 value) { std::memcpy(registers + offset, &value, sizeof value); }

}  // namespace

void run_divider(u8* registers) {
    const u32 mode = load<u32>(registers, kDivCnt) & 3;
    const u64 numer_word = load<u64>(registers, kDivNumer);
    const u64 denom_word = load<u64>(registers, kDivDenom);
    // Mode 0 sign-extends the low 32 bits; other modes take all 64.
    const s64 numer = mode == 0 ? s64{static_cast<s32>(numer_word)} : static_cast<s64>(numer_word);
    const s64 denom = mode < 2 ? s64{static_cast<s32>(denom_word)} : static_cast<s64>(denom_word);
    u64 quotient, remainder;
    if (denom == 0) {
        // Division by zero gives 1 or -1, opposite in sign to the numerator, which becomes the
        // remainder.
        quotient = numer < 0 ? 1 : ~u64{0};
        remainder = static_cast<u64>(numer);
    } else if (denom == -1) {
        // Negation in two's complement: the smallest value divided by -1 stays itself.
        quotient = u64{0} - static_cast<u64>(numer);
        remainder = 0;
    } else {
        // Truncates toward zero: -7 / 2 gives -3, remainder -1.
        quotient = static_cast<u64>(numer / denom);
        remainder = static_cast<u64>(numer % denom);
    }
    store64(registers, kDivResult, quotient);
    store64(registers, kDivRemResult, remainder);
}

u32 integer_sqrt(u64 value) {
    u64 remainder = 0, root = 0;
    for (int step = 0; step < 32; ++step) {
        remainder = (remainder << 2) | (value >> 62);
        value <<= 2;
        root <<= 1;
        const u64 trial = (root << 1) | 1;
        // For 10 the last two steps leave remainder 1, root 1, then compare 6 with 5: root 3.
        if (remainder >= trial) {
            remainder -= trial;
            root |= 1;
        }
    }
    return static_cast<u32>(root);
}

void run_sqrt(u8* registers) {
    const bool wide = (load<u32>(registers, kSqrtCnt) & 1) != 0;
    const u64 param = load<u64>(registers, kSqrtParam);
    const u32 result = integer_sqrt(wide ? param : (param & 0xFFFFFFFFu));
    std::memcpy(registers + kSqrtResult, &result, sizeof result);
}
