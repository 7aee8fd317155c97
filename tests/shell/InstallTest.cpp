// What `cmake --install` puts on the system: the program, the desktop file and icon by which the
// desktop knows its windows and notifications, and the entry software centres list it by; the
// desktop's own tools accept both files.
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

    const QString metainfo = prefix.filePath(u"share/metainfo/"_s + id + u".metainfo.xml"_s);
    QFile listing(metainfo);
    ASSERT_TRUE(listing.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(listing.readAll());
    EXPECT_TRUE(xml.contains(u"<launchable type=\"desktop-id\">"_s + id + u".desktop</launchable>"_s));
    EXPECT_TRUE(xml.contains(u"<release version=\"" BASTOVIN_TEST_VERSION "\""_s)) << xml.toStdString();

    // The desktop's own checks, as a distribution's packaging runs them (no network).
    for (const QStringList& check : { QStringList { u"desktop-file-validate"_s, entry.fileName() },
             QStringList { u"appstreamcli"_s, u"validate"_s, u"--no-net"_s, metainfo } }) {
        QProcess tool;
        tool.start(check.first(), check.mid(1));
        ASSERT_TRUE(tool.waitForFinished(60000)) << check.first().toStdString() << " did not run";
        EXPECT_EQ(tool.exitCode(), 0) << check.join(u' ').toStdString() << '\n'
                                      << tool.readAllStandardOutput().toStdString()
                                      << tool.readAllStandardError().toStdString();
    }
}

} // namespace
} // namespace bastovin
