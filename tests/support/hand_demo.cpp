/*
 * Makes the install only when the X server started; otherwise `made` stays false.
 */
#include "tests/support/hand_demo.h"

#include <cstdlib>

#include "tests/support/demo_road.h"

HandDemo::HandDemo() : x(1368, 900) {
    const char* d = std::getenv("DISPLAY");
    display = d ? d : "";
    folder = dir.file("demo");
    made = x.ok() && make_demo_install(folder);
}
