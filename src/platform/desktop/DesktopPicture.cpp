/*
 * Finds the picture file that the user's desktop shows as its background. desktopPicturePath()
 * chooses the source by the running desktop: GNOME's settings tool, Plasma's settings file, or
 * Xfce's query tool with its settings file as fallback. The parsers only extract candidate
 * strings, in the order they appear; pictureFile() then decides whether a candidate is a local,
 * readable image, and the first that passes is the answer. Tools are awaited without blocking, and
 * file checks run on the thread pool. Failures along the way end in no value.
 */
#include "platform/desktop/DesktopPicture.h"

#include "platform/desktop/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtConcurrent>
#include <chrono>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoroprocess.h>

namespace bastovin {

using namespace std::chrono_literals;

namespace desktop_picture {

// Returns one candidate for each matching Image= line, in file order.
QStringList plasmaPictures(const QByteArray& appletSettings)
{
    static const QString wallpaperGroup = QStringLiteral("[Wallpaper][org.kde.image][General]");
    QStringList pictures;
    bool inWallpaperGroup = false;
    for (const QByteArray& rawLine : appletSettings.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            // Matched by its ending because the group is nested under a numbered parent:
            // "[Containments][1][Wallpaper][org.kde.image][General]" counts, whatever the number.
            inWallpaperGroup = line.endsWith(wallpaperGroup);
            continue;
        }
        if (!inWallpaperGroup || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || QStringView(line).first(equals).trimmed() != u"Image")
            continue;
        const QString value = unescapedKeyFileValue(QStringView(line).sliced(equals + 1).trimmed());
        if (!value.isEmpty())
            pictures.append(value);
    }
    return pictures;
}

namespace {

// Takes the property path split into names;
// "/backdrop/screen0/monitorHDMI-1/workspace0/last-image" has the five it wants. Any monitor is
// accepted, but only the first screen and workspace.
bool isFirstWorkspacePicture(const QStringList& names)
{
    return names.size() == 5 && names[0] == u"backdrop" && names[1] == u"screen0"
        && names[2].startsWith(u"monitor") && names[3] == u"workspace0" && names[4] == u"last-image";
}

} // namespace

QStringList xfcePicturesFromSettings(const QByteArray& channelXml)
{
    QStringList pictures;
    // The names of the property elements that are open now, outermost first, so the list is the
    // current element's path.
    QStringList names;
    QXmlStreamReader xml(channelXml);
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == u"property") {
            const auto attributes = xml.attributes();
            // A property without a name is pushed as an empty string, because its end tag will
            // remove one entry all the same.
            names.append(attributes.value(QStringLiteral("name")).toString());
            if (isFirstWorkspacePicture(names) && attributes.hasAttribute(QStringLiteral("value")))
                pictures.append(attributes.value(QStringLiteral("value")).toString());
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"property" && !names.isEmpty()) {
            names.removeLast();
        }
    }
    // A damaged file still gives what was read before the damage.
    return pictures;
}

QStringList xfcePicturesFromListing(const QByteArray& listing)
{
    // Each line is a property name, padding, then its value (which may hold spaces of its own).
    static const QRegularExpression line(QStringLiteral("^(/\\S+)[ \\t]+(.*)$"));
    // The name ends at the first space or tab, so a value such as "/pictures/sea view.png" stays
    // whole.
    QStringList pictures;
    for (const QByteArray& rawLine : listing.split('\n')) {
        const auto match = line.match(QString::fromUtf8(rawLine));
        if (!match.hasMatch())
            continue;
        // The leading slash would give an empty first name and break the count of five, so empty
        // parts are skipped.
        QStringList names = match.captured(1).split(u'/', Qt::SkipEmptyParts);
        if (isFirstWorkspacePicture(names) && !match.captured(2).isEmpty())
            pictures.append(match.captured(2));
    }
    return pictures;
}

std::optional<QString> pictureFile(const QString& setting)
{
    QString path;
    if (setting.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
        const QUrl url(setting, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile()
            || !(url.host().isEmpty() || url.host() == u"localhost"))
            return std::nullopt;
        path = url.toLocalFile();
    } else {
        path = setting;
    }
    // Only a plain absolute file name: no other scheme, nothing relative to wherever we run.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return std::nullopt;
    // Folders are refused here, even though a wallpaper setting may name one.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QImageReader reader(path);
    // canRead() checks for a supported format without decoding the whole picture.
    if (!reader.canRead())
        return std::nullopt;
    return path;
}

} // namespace desktop_picture

namespace {

using desktop_picture::pictureFile;

enum class Desktop { Gnome, Plasma, Xfce, Other };

Desktop currentDesktop()
{
    // The variable may list several names, and the first known one decides: "ubuntu:GNOME" skips
    // "ubuntu" and gives Gnome. When it is unset, the list is empty and the result is Other.
    const QStringList names = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (name.compare(u"KDE", Qt::CaseInsensitive) == 0)
            return Desktop::Plasma;
        if (name.compare(u"XFCE", Qt::CaseInsensitive) == 0)
            return Desktop::Xfce;
        if (name.compare(u"GNOME", Qt::CaseInsensitive) == 0 || name.compare(u"Unity", Qt::CaseInsensitive) == 0)
            return Desktop::Gnome;
    }
    return Desktop::Other;
}

QString configHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative value fails this test, and the default folder is used.
    if (QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

// A desktop's settings file, when it is a plain file of sensible size.
QByteArray settingsFile(const QString& path)
{
    constexpr qint64 largest = 16 * 1024 * 1024;
    const QFileInfo info(path);
    // A missing or oversized file reads as empty, from which the parsers extract no pictures.
    if (!info.isFile() || info.size() > largest)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The limit is applied again because the file may have grown since its size was taken.
    return file.read(largest);
}

std::optional<QString> firstPicture(const QStringList& settings)
{
    for (const QString& setting : settings) {
        if (auto picture = pictureFile(setting))
            return picture;
    }
    return std::nullopt;
}

std::optional<QString> plasmaPicture()
{
    return firstPicture(desktop_picture::plasmaPictures(
        settingsFile(configHome() + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"))));
}

std::optional<QString> xfceSettingsPicture()
{
    return firstPicture(desktop_picture::xfcePicturesFromSettings(
        settingsFile(configHome() + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"))));
}

// The GNOME answer is a quoted URI: 'file:///usr/share/backgrounds/…'.
std::optional<QString> gnomePicture(const QByteArray& answer)
{
    QString text = QString::fromUtf8(answer).trimmed();
    // The length check keeps a single quote character from counting as both the opening and the
    // closing one.
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        text = text.sliced(1, text.size() - 2);
    return pictureFile(text);
}

// Runs `program` (found on the path) with `arguments`, as a list and never through a shell;
// its output when it ran and succeeded in time.
QCoro::Task<std::optional<QByteArray>> programAnswer(QString program, QStringList arguments)
{
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty())
        co_return std::nullopt;
    QProcess process;
    // With the null device as input, the tool cannot sit waiting for something to be typed.
    process.setStandardInputFile(QProcess::nullDevice());
    bool finished = co_await qCoro(process).start(executable, arguments);
    if (finished)
        finished = co_await qCoro(process).waitForFinished(2000ms);
    // One test covers a failed start, a timeout, a crash and an error exit.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Only a process that is still running needs this. Awaiting its end here matters because
        // the QProcess destructor would otherwise block the thread until it is gone.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            co_await qCoro(process).waitForFinished(1000ms);
        }
        co_return std::nullopt;
    }
    co_return process.readAllStandardOutput();
}

// Kept out of the coroutine: this compiler cannot build string literals' data inside one.
QString gnomeProgram() { return QStringLiteral("gsettings"); }
QStringList gnomeQuery()
{
    return { QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri") };
}
QString xfceProgram() { return QStringLiteral("xfconf-query"); }
QStringList xfceQuery()
{
    // Lists the channel's properties with their values, in the lines that
    // xfcePicturesFromListing() takes apart.
    return { QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l"), QStringLiteral("-v") };
}

} // namespace

QCoro::Task<std::optional<QString>> desktopPicturePath()
{
    switch (currentDesktop()) {
    case Desktop::Gnome: {
        const auto answer = co_await programAnswer(gnomeProgram(), gnomeQuery());
        if (!answer)
            co_return std::nullopt;
        // Checking the picture touches the disk, which may be slow, so it is kept off the calling
        // thread.
        co_return co_await QtConcurrent::run(&gnomePicture, *answer);
    }
    case Desktop::Plasma:
        co_return co_await QtConcurrent::run(&plasmaPicture);
    case Desktop::Xfce: {
        // The settings daemon knows the live value; its file is what it last saved.
        if (const auto listing = co_await programAnswer(xfceProgram(), xfceQuery())) {
            const QStringList settings = desktop_picture::xfcePicturesFromListing(*listing);
            if (auto picture = co_await QtConcurrent::run(&firstPicture, settings))
                co_return picture;
        }
        // Reached when the tool is absent or fails, and also when none of the pictures it listed
        // is usable.
        co_return co_await QtConcurrent::run(&xfceSettingsPicture);
    }
    case Desktop::Other:
        break;
    }
    co_return std::nullopt;
}

} // namespace bastovin
