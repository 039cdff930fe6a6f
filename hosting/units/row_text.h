// hosting/units: a text a row gives as a template argument (a scene's name,
// a line's tag, a table's key), so that what a row form builds from it is
// built while the code compiles.
#pragma once

#include <cstddef>

template <std::size_t N> struct RowText {
    char text[N];
    constexpr RowText(const char (&given)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = given[i];
    }
};
