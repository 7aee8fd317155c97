/*
 * Keeps the settings in memory as one JSON object and saves them to a file a little after they
 * change. Reads go through value, which falls back to the registered default when nothing of the
 * right type is stored. Each real change marks the store dirty, restarts a timer and emits
 * signals; the timer then hands a copy to a one-thread pool. The worker reports through the shared
 * outcome_, which collectBackgroundWrite empties. flush finishes this cycle on the spot, at quit
 * and in the destructor.
 */
#include "model/SettingsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <limits>

namespace bastovin {

namespace {

constexpr int writeDelayMs = 300;
const QLatin1StringView dataKey("$data");

bool sameType(const QJsonValue& a, const QJsonValue& b)
{
    return a.type() == b.type();
}

// JSON has no form for NaN or infinity, so set turns such a value away, also when it sits deep
// inside an array or object.
bool containsNonFinite(const QJsonValue& value)
{
    if (value.isDouble())
        return !std::isfinite(value.toDouble());
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            if (containsNonFinite(item))
                return true;
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (containsNonFinite(it.value()))
                return true;
    }
    return false;
}

} // namespace

SettingsStore::SettingsStore(QString filePath, QObject* parent)
    : QObject(parent)
    , filePath_(std::move(filePath))
{
    writeTimer_.setSingleShot(true);
    writeTimer_.setInterval(writeDelayMs);
    writer_.setMaxThreadCount(1);
    connect(&writeTimer_, &QTimer::timeout, this, &SettingsStore::writeInBackground);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
    load();
}

SettingsStore::~SettingsStore()
{
    flush();
}

QString SettingsStore::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Bastovin/settings.json");
}

SettingsStore& SettingsStore::shared()
{
    static SettingsStore* store = new SettingsStore(standardFilePath(), QCoreApplication::instance());
    return *store;
}

void SettingsStore::load()
{
    QFile file(filePath_);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        lastError_ = file.errorString();
        return;
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // Keep the unreadable file for the user before the next write replaces it; every
        // setting reads as its default meanwhile.
        const QString kept = filePath_ + QStringLiteral(".unreadable");
        // QFile::copy refuses to overwrite, so an older kept file must go first.
        QFile::remove(kept);
        QFile::copy(filePath_, kept);
        lastError_ = QStringLiteral("The settings file could not be read (%1); it was kept as %2.")
                         .arg(error.error != QJsonParseError::NoError ? error.errorString()
                                                                      : QStringLiteral("not a JSON object"),
                             kept);
        return;
    }
    values_ = document.object();
}

void SettingsStore::registerDefaults(const QJsonObject& defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        defaults_.insert(it.key(), it.value());
}

QJsonValue SettingsStore::value(const QString& key) const
{
    const QJsonValue fallback = defaults_.value(key);
    const auto stored = values_.constFind(key);
    if (stored == values_.constEnd())
        return fallback;
    // A stored number 1 for a default of false is ignored and false returned; a key without a
    // default gives back whatever is stored.
    if (fallback.isUndefined() || sameType(*stored, fallback))
        return *stored;
    return fallback;
}

bool SettingsStore::boolValue(const QString& key) const
{
    const QJsonValue v = value(key);
    if (v.isBool())
        return v.toBool();
    return defaults_.value(key).toBool(false);
}

double SettingsStore::doubleValue(const QString& key) const
{
    const QJsonValue v = value(key);
    if (v.isDouble() && std::isfinite(v.toDouble()))
        return v.toDouble();
    return defaults_.value(key).toDouble(0);
}

qint64 SettingsStore::intValue(const QString& key) const
{
    const double d = doubleValue(key);
    // 2^63 is exactly representable; anything at or beyond it is held at the limit.
    constexpr double limit = 9223372036854775808.0;
    // Converting a double outside the qint64 range is undefined, so both ends are caught before
    // the cast. In between, the fraction is cut towards zero: 59.9 gives 59 and -2.7 gives -2.
    if (d >= limit)
        return std::numeric_limits<qint64>::max();
    if (d <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(d));
}

QString SettingsStore::stringValue(const QString& key) const
{
    return optionalString(key).value_or(QString());
}

std::optional<QString> SettingsStore::optionalString(const QString& key) const
{
    const QJsonValue v = value(key);
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

std::optional<QByteArray> SettingsStore::dataValue(const QString& key) const
{
    const QJsonValue v = value(key);
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject object = v.toObject();
    if (object.size() != 1 || !object.value(dataKey).isString())
        return std::nullopt;
    // Strict decoding: one bad character gives no value instead of shortened or altered bytes.
    const auto decoded = QByteArray::fromBase64Encoding(
        object.value(dataKey).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool SettingsStore::set(const QString& key, const QJsonValue& value)
{
    if (value.isUndefined() || containsNonFinite(value))
        return false;
    const auto stored = values_.constFind(key);
    // Compared with what is stored, not with the default: choosing 30 when 30 is merely the
    // default is still recorded. An equal value succeeds without signals or a write, which also
    // stops a bound control and the store from answering each other endlessly.
    if (stored != values_.constEnd() && *stored == value)
        return true;
    values_.insert(key, value);
    didChange(key);
    return true;
}

bool SettingsStore::setData(const QString& key, const QByteArray& data)
{
    return set(key, QJsonObject { { dataKey, QString::fromLatin1(data.toBase64()) } });
}

void SettingsStore::remove(const QString& key)
{
    if (!values_.contains(key))
        return;
    values_.remove(key);
    didChange(key);
}

void SettingsStore::didChange(const QString& key)
{
    // Scheduled before the signals, so a slot that calls flush already finds the store dirty.
    scheduleWrite();
    emit changed(key);
    emit anyChanged();
}

void SettingsStore::scheduleWrite()
{
    dirty_ = true;
    // Starting a running timer begins its 300 ms again: changes at 0, 100 and 200 ms lead to one
    // write at about 500 ms.
    writeTimer_.start();
}

namespace {

// Replaces the file with these bytes; the error, if it could not.
std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("Couldn't create the folder %1.").arg(info.absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The result isn't looked at here: QSaveFile remembers a failed write, and commit then fails
    // and leaves the previous file in place.
    file.write(bytes);
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

void SettingsStore::writeInBackground()
{
    collectBackgroundWrite();
    if (!dirty_)
        return;
    {
        std::lock_guard lock(outcome_->lock);
        if (outcome_->running) {
            // One write at a time, and the latest values last: try again shortly.
            writeTimer_.start();
            return;
        }
        outcome_->running = true;
    }
    // Cleared before the write starts, so a change made while it runs marks the store dirty again
    // and gets a write of its own.
    dirty_ = false;
    // The JSON text is made before the worker starts; the worker gets its own copy and doesn't
    // touch values_.
    writer_.start([path = filePath_, bytes = QJsonDocument(values_).toJson(QJsonDocument::Indented),
                      outcome = outcome_, self = this] {
        std::optional<QString> error = replaceFile(path, bytes);
        {
            std::lock_guard lock(outcome->lock);
            outcome->result = std::move(error);
            outcome->running = false;
        }
        // The store outlives the write (it waits for it), and a queued call dies with it.
        QMetaObject::invokeMethod(self, [self] { self->collectBackgroundWrite(); }, Qt::QueuedConnection);
    });
}

void SettingsStore::collectBackgroundWrite()
{
    std::lock_guard lock(outcome_->lock);
    if (!outcome_->result)
        return;
    // The outer optional says that a write has ended, the inner one whether it failed. Taking it
    // out means each outcome is handled once, whichever of the queued call, the timer or flush
    // comes first.
    const std::optional<QString> error = *std::exchange(outcome_->result, std::nullopt);
    if (error) {
        // The changes stay pending; the next write tries again.
        lastError_ = *error;
        dirty_ = true;
    } else {
        lastError_.clear();
    }
}

bool SettingsStore::flush()
{
    writeTimer_.stop();
    // The wait keeps an older background write from landing on top of this one, and collecting its
    // outcome then shows whether anything is still unsaved.
    writer_.waitForDone();
    collectBackgroundWrite();
    if (!dirty_)
        return true;
    if (auto error = replaceFile(filePath_, QJsonDocument(values_).toJson(QJsonDocument::Indented))) {
        lastError_ = *error;
        return false;
    }
    dirty_ = false;
    lastError_.clear();
    return true;
}

} // namespace bastovin
