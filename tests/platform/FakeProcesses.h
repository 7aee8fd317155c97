#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bastovin::test {

// A folder laid out like /proc for the processes a test makes up: each has its program as the
// exe link, its command line, its environment and its working folder.
class FakeProcesses {
public:
    QString root() const { return dir_.path(); }

    void add(qint64 pid, const QString& executable, const QStringList& arguments,
        const QStringList& environment = {}, const QString& cwd = {})
    {
        const QString folder = root() + QLatin1Char('/') + QString::number(pid);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(executable, folder + QStringLiteral("/exe")));
        if (!cwd.isEmpty()) {
            ASSERT_TRUE(QFile::link(cwd, folder + QStringLiteral("/cwd")));
        }
        write(folder + QStringLiteral("/cmdline"), arguments);
        write(folder + QStringLiteral("/environ"), environment);
    }

    void remove(qint64 pid) { QDir(root() + QLatin1Char('/') + QString::number(pid)).removeRecursively(); }

private:
    static void write(const QString& path, const QStringList& words)
    {
        QByteArray bytes;
        for (const QString& word : words)
            bytes += word.toUtf8() + '\0';
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir dir_;
};

} // namespace bastovin::test
