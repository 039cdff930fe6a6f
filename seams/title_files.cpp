// Stand-in for the title engine's file cache: no slot holds a file.
#include "seams/weak.h"
#include "src/title/title_services.h"

namespace title {
WEAK void* TitleFiles::Get(u32) { return nullptr; }
WEAK void TitleFiles::Release(u32) {}
}  // namespace title
