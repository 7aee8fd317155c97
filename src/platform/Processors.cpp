#include "platform/Processors.h"

#include <algorithm>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace bastovin {

int usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? n : 1;
}

void limitProcessors(int count)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return;
    cpu_set_t limited;
    CPU_ZERO(&limited);
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < count; ++c) {
        if (CPU_ISSET(c, &set)) {
            CPU_SET(c, &limited);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof(limited), &limited);
}

void lowerThreadPriority()
{
    // On Linux the nice value and the policy belong to the thread, and new threads take their
    // creator's (also those a library starts on its own, such as an encoder's pool). The
    // highest nice value (19) leaves such a thread about a seventieth of what a thread at the usual
    // one gets while both want the processor, without starving it on a busy machine as the
    // idle policy would; the batch policy keeps its wake-ups from cutting into a thread that
    // is running.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    sched_param param {};
    sched_setscheduler(0, SCHED_BATCH, &param);
}

} // namespace bastovin
