// Stand-in for the title's part figures: no figure is made.
#include "seams/weak.h"
#include "src/title/title_services.h"

namespace title {
WEAK Figure* Figure::New(u32, u32) { return nullptr; }
WEAK void Figure::Delete(Figure*) {}
}  // namespace title
