#include "tests/hosting/seats/stage_fake.h"

void*& fake_current_stage() {
    static void* stage = nullptr;
    return stage;
}
void* stage_current() { return fake_current_stage(); }
