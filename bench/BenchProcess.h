#pragma once

// What a benchmark does first, before anything starts a thread.
#include "platform/Processors.h"

#include <QByteArray>
#include <QStringList>

namespace bastovin::bench {

// The command line as text, for the benchmark's own parser.
inline QStringList commandLine(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// Limits the processors to `cores` (0: all of them), which every thread started later inherits,
// and has Qt draw on no screen unless one is asked for.
inline void prepareProcess(int cores)
{
    if (cores > 0)
        limitProcessors(cores);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace bastovin::bench
