#pragma once

// What a benchmark does first, before anything starts a thread.
#include "platform/Processors.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <sched.h>
#include <thread>

namespace bastovin::bench {

// The command line as text, for the benchmark's own parser.
inline QStringList commandLine(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// Limits the processors to `cores` (0: all of them), which every thread started later inherits
// or is put back on, and has Qt draw on no screen unless one is asked for.
// Some libraries move their own threads to other processors (x265 binds its pool to the whole
// memory node), which would let a run limited to a few cores use them all. A watcher puts every
// thread that strays back on the limited set, so the run stays what a small machine would see.
inline void keepProcessorLimit()
{
    cpu_set_t limited;
    CPU_ZERO(&limited);
    if (sched_getaffinity(0, sizeof(limited), &limited) != 0)
        return;
    std::thread([limited] {
        for (;;) {
            if (DIR* tasks = opendir("/proc/self/task")) {
                while (const dirent* entry = readdir(tasks)) {
                    const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
                    cpu_set_t now;
                    CPU_ZERO(&now);
                    if (tid > 0 && sched_getaffinity(tid, sizeof(now), &now) == 0 && !CPU_EQUAL(&now, &limited))
                        sched_setaffinity(tid, sizeof(limited), &limited);
                }
                closedir(tasks);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }).detach();
}

inline void prepareProcess(int cores)
{
    if (cores > 0) {
        limitProcessors(cores);
        keepProcessorLimit();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace bastovin::bench
