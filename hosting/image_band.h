// Bands of the console memory image for words that live in host code but must
// travel with the game's state: the system layer's words (thread manager,
// queues, interrupt table and callback band, timers, tick and alarms) and the
// host's own state beside them (the emulated interrupt flag and depth, the idle
// wait's counters), and the game's own words kept in host code (the process
// lists, the process serial counter, the scene's random generator, ...). Every
// writable symbol outside a band is classified in tests/data/state_census.tsv.
// A band is a block of zero bytes in .qvstate, so that a
// savestate, which copies the image whole, carries it, and so that its
// addresses are the same in every process.
//
// VX_IMAGE_BAND(symbol, bytes) at namespace scope defines the block (16-byte
// aligned, in a subsection of its own placed after the game's data), and
// VX_IMAGE_BAND_OBJECT(Type, symbol, bytes) declares it as an object of Type,
// which must be trivial and fit (and may be local to its unit: the block has C
// language linkage). VX_IMAGE_BAND_VARIABLE(symbol, bytes) defines the block
// of a variable of the global namespace that a header already declares (its
// symbol is its name), in place of the variable's definition; its type must be
// trivial and fit. The size is a literal, since the block is laid out by the
// assembler.
//
// A band's start values other than zero are set by a routine declared with
// VX_IMAGE_BAND_START(name) { ... }, which runs before every initialiser of
// the program (the process-attach work and the game's static initialisers
// included), as the loader's own data would be in place.
#pragma once

#include <type_traits>

#define VX_IMAGE_BAND_STRING2(x) #x
#define VX_IMAGE_BAND_STRING(x) VX_IMAGE_BAND_STRING2(x)

#define VX_IMAGE_BAND(symbol, bytes)                                                      \
    asm(".pushsection \".qvstate$zband_" #symbol "\",\"aw\",@nobits\n"                    \
        "\t.balign 16\n"                                                                  \
        "\t.globl " #symbol "\n"                                                          \
        "\t.type " #symbol ", @object\n"                                                  \
        "\t.size " #symbol ", " VX_IMAGE_BAND_STRING(bytes) "\n" #symbol ":\n"           \
        "\t.skip " VX_IMAGE_BAND_STRING(bytes) "\n"                                       \
        "\t.popsection\n")

#define VX_IMAGE_BAND_OBJECT(Type, symbol, bytes)                                        \
    extern "C" Type symbol;                                                               \
    static_assert(std::is_trivial_v<Type>, #Type " lives in zeroed image bytes");         \
    static_assert(sizeof(Type) <= (bytes), #Type " does not fit its image band");        \
    static_assert(alignof(Type) <= 16, #Type " needs more alignment than its band has"); \
    VX_IMAGE_BAND(symbol, bytes)

#define VX_IMAGE_BAND_VARIABLE(symbol, bytes)                                                              \
    static_assert(std::is_trivial_v<std::remove_all_extents_t<decltype(symbol)>>,                         \
                  #symbol " lives in zeroed image bytes");                                                \
    static_assert(sizeof(symbol) <= (bytes), #symbol " does not fit its image band");                     \
    static_assert(alignof(std::remove_all_extents_t<decltype(symbol)>) <= 16,                             \
                  #symbol " needs more alignment than its band has");                                     \
    VX_IMAGE_BAND(symbol, bytes)

#define VX_IMAGE_BAND_START(name) __attribute__((constructor(101))) void name()
