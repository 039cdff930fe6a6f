// Stand-in for the actors' title focus update: the focus stays where it is.
#include "seams/weak.h"
#include "src/title/title_display_services.h"

namespace title::TitleEngine {
WEAK void FocusUpdate() {}
}  // namespace title::TitleEngine
