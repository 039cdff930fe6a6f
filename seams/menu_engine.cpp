// Stand-in for the title scene's menu engine until it is built: the elements
// keep their size.
#include "seams/weak.h"
#include "src/title/menu_engine_services.h"

WEAK fx32 menu_element_scale() { return 0x1000; }
