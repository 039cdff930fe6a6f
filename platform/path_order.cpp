/*
 * Orders two paths by their first differing element.
 */
#include "platform/path_order.h"

bool path_less(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto ia = a.begin(), ib = b.begin();
    for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
        // By elements "a/b" precedes "a-b", although '-' sorts before '/' in a plain string
        // comparison.
        const int c = ia->native().compare(ib->native());
        if (c != 0) return c < 0;
    }
    return ia == a.end() && ib != b.end();
}
