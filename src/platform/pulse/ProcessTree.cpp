#include "platform/pulse/ProcessTree.h"

#include <QFile>

namespace bastovin::pulse {

std::int64_t parentOf(std::int64_t pid, const QString& procRoot)
{
    QFile stat(QStringLiteral("%1/%2/stat").arg(procRoot).arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so the fields are
    // counted from the last ')'.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 2)
        return 0;
    bool ok = false;
    const std::int64_t parent = fields[1].toLongLong(&ok);
    return ok ? parent : 0;
}

bool isSameOrDescendant(std::int64_t pid, std::int64_t ancestor, const QString& procRoot)
{
    if (pid <= 0 || ancestor <= 0)
        return false;
    // The chain up to init is short; the bound only guards against a loop in odd data.
    for (int depth = 0; depth < 256 && pid > 1; ++depth) {
        if (pid == ancestor)
            return true;
        pid = parentOf(pid, procRoot);
    }
    return pid == ancestor;
}

} // namespace bastovin::pulse
