// What `cmake --install` puts on the system: the program, and the desktop file and icon by
// which the desktop knows its windows and notifications.
#include "common/Fixtures.h"
#include "platform/desktop/DesktopIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bastovin {
namespace {

using namespace Qt::StringLiterals;

TEST(Install, PutsTheProgramItsDesktopFileAndItsIcon)
{
    QTemporaryDir prefix;
    const QString build = QDir(QStringLiteral(BASTOVIN_FIXTURE_DIR "/../..")).absolutePath();
    QProcess install;
    install.start(u"cmake"_s, { u"--install"_s, build, u"--prefix"_s, prefix.path() });
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    EXPECT_TRUE(QFileInfo(prefix.filePath(u"bin/bastovin"_s)).isExecutable());
    const QString id = identity::applicationId;
    EXPECT_TRUE(QFileInfo::exists(prefix.filePath(u"share/icons/hicolor/scalable/apps/"_s + id + u".svg"_s)));
    QFile entry(prefix.filePath(u"share/applications/"_s + id + u".desktop"_s));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    EXPECT_EQ(lines.value(0), u"[Desktop Entry]"_s);
    for (const QString& line : { u"Type=Application"_s, u"Name=Bastovin"_s, u"Exec=bastovin"_s, u"Icon="_s + id })
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
}

} // namespace
} // namespace bastovin
