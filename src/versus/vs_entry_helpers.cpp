// Small accessors of the versus entry that other scenes read too.
#include "src/versus/vs_entry.h"

int VsLanguageIndex(int language) { return language >= 2 && language <= 5 ? language - 1 : 0; }
