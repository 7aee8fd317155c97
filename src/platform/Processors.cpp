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
    // On Linux the nice value belongs to the thread, and new threads take their creator's. The
    // process's own is its main thread's (its id is the process id).
    const int wanted = std::min(getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())) + 10, 19);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), wanted);
}

} // namespace bastovin
