// The statistics overlay's actor count: the live processes of the behaviour
// list (owners neither dying nor marked for destruction), walking at most
// `limit` nodes so that a list broken into a ring still ends.
#include "src/framework/process_list.h"

int process_list_live_count(int limit) {
    int live = 0, walked = 0;
    for (const ProcessListNode* node = ProcessManager::BehaviorList()->head.get(); node && walked < limit;
         node = node->next.get(), ++walked) {
        const fBase_c* owner = node->owner.get();
        if (owner && owner->state != kProcessDying && !owner->shouldBeKilled) ++live;
    }
    return live;
}
