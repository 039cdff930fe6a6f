// diag/watch: hardware write watchpoints on game data.
//
// Hardware write watchpoints on game data.
#pragma once

// Arms write watchpoints on up to 4 consecutive 32-bit words at `address`.
void watch_arm(void* address, int words);
