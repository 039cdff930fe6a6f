// GetLanguage as this program's tests set it.
#include "tests/src/twod/test_language.h"

u8& test_language() {
    static u8 language = 1;
    return language;
}

u8 GetLanguage() { return test_language(); }
