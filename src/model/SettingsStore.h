#pragma once

#include "model/Choice.h"
#include "model/SettingsKeys.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <mutex>
#include <optional>

namespace bastovin {

// Every user setting of the program, kept as one JSON object file
// ($XDG_CONFIG_HOME/Bastovin/settings.json). Values keep their JSON types; bytes are stored as
// {"$data": "<base64>"}. Registered defaults live in memory only and are never written, so a
// key that was never set reads as its default and a later default change still applies.
//
// Readers get the stored value when it has the type of the key's registered default, else
// that default: a missing value, or one of the wrong type, falls back to the default.
// Writes change memory at once, emit the change signals, and reach the file shortly after
// through an atomic replace (and at the latest when the store is destroyed or the application
// quits). Lives on the main thread.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    explicit SettingsStore(QString filePath, QObject* parent = nullptr);
    ~SettingsStore() override;

    static QString standardFilePath();
    // The process-wide store at the standard path, made on first use.
    static SettingsStore& shared();

    QString filePath() const { return filePath_; }

    // Adds defaults for these keys (memory only; emits nothing).
    void registerDefaults(const QJsonObject& defaults);
    QJsonValue registeredDefault(const QString& key) const { return defaults_.value(key); }

    // The stored value of the default's type, else the default, else undefined.
    QJsonValue value(const QString& key) const;
    // Undefined when nothing is stored ("no value at all" is not "false").
    QJsonValue storedValue(const QString& key) const { return values_.value(key); }
    bool hasStoredValue(const QString& key) const { return values_.contains(key); }

    bool boolValue(const QString& key) const;
    double doubleValue(const QString& key) const;
    // A number truncated towards zero and held within 64 bits; 0 when there is none.
    qint64 intValue(const QString& key) const;
    QString stringValue(const QString& key) const;
    std::optional<QString> optionalString(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    QJsonObject objectValue(const QString& key) const { return value(key).toObject(); }
    QJsonArray arrayValue(const QString& key) const { return value(key).toArray(); }

    // The choice the key holds (by its raw text, or its number for a number-stored choice);
    // the registered default's choice when it holds none of them, else the settings table's.
    template <typename E> E choice(const QString& key) const
    {
        if (const auto chosen = choiceFromSetting<E>(value(key)))
            return *chosen;
        return choiceFromSetting<E>(registeredDefault(key)).value_or(defaultChoice<E>(key));
    }

    // Stores a value. Undefined, and numbers that are not finite (which JSON cannot hold), are
    // refused: the result is false and nothing changes. Storing the value already stored is
    // silent.
    bool set(const QString& key, const QJsonValue& value);
    bool setData(const QString& key, const QByteArray& data);
    void remove(const QString& key);

    // Writes pending changes now. False when the file could not be written (see lastError);
    // the changes stay pending and the next write tries again.
    bool flush();
    QString lastError() const { return lastError_; }

signals:
    // After the stored value of `key` really changed (including being stored or removed).
    void changed(const QString& key);
    // After any change, once per changed key.
    void anyChanged();

private:
    void load();
    void scheduleWrite();
    void didChange(const QString& key);
    // The timer's write: the file is replaced on a thread of its own, since making it durable
    // waits for the disk.
    void writeInBackground();
    // Takes the outcome of the last background write, once it has ended.
    void collectBackgroundWrite();

    QString filePath_;
    QJsonObject values_;
    QJsonObject defaults_;
    QTimer writeTimer_;
    bool dirty_ = false;
    QString lastError_;
    // What the background write reports, until it is collected: an empty error when it
    // succeeded.
    struct Outcome {
        std::mutex lock;
        bool running = false;
        std::optional<std::optional<QString>> result;
    };
    std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
    QThreadPool writer_; // last, so that it is waited for before the rest goes
};

} // namespace bastovin
