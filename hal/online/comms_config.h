// The online transport's configuration, read from the environment at start-up.
#pragma once

void loopback_configure();
