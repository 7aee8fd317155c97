#pragma once

#include <QString>
#include <stdexcept>

namespace bastovin {

// The writer's own texts.
namespace writertext {
inline constexpr const char* noFrames = "No video frames were captured, so no file was written.";
inline constexpr const char* videoTrack = "Couldn't configure the video track.";
inline constexpr const char* audioTrack = "Couldn't configure the audio track.";
inline constexpr const char* cannotStart = "Couldn't start writing the file.";
inline constexpr const char* writeFailed = "Writing to the file failed.";
inline constexpr const char* notFinalized = "The file could not be finalized.";
inline constexpr const char* alreadyFinishing = "Already finishing.";
inline constexpr const char* removed = "The file was removed while it was written.";
inline constexpr const char* diskTooSlow = "The disk is too slow to keep up with the recording.";
} // namespace writertext

// Why a recording's file could not be written as asked. what() is the description the
// recorder shows.
class WriterError : public std::runtime_error {
public:
    enum class Kind {
        Failed, // nothing usable; the message says why
        Partial, // the file at url() keeps what was written before the failure
        NoFrames, // no video frame ever arrived; no file was written
        Removed // the file was removed while it was written: what it held is at url(), or,
                // when url() is empty, no folder could take it and it is gone
    };

    static WriterError failed(const QString& message) { return { Kind::Failed, message, {} }; }
    static WriterError partial(const QString& url, const QString& message)
    {
        return { Kind::Partial, message, url };
    }
    static WriterError noFrames() { return { Kind::NoFrames, QString::fromUtf8(writertext::noFrames), {} }; }
    static WriterError removed(const QString& keptAt)
    {
        return { Kind::Removed, QString::fromUtf8(writertext::removed), keptAt };
    }

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    const QString& url() const { return url_; }
    QString description() const { return message_; }

private:
    WriterError(Kind kind, const QString& message, const QString& url)
        : std::runtime_error(message.toStdString())
        , kind_(kind)
        , message_(message)
        , url_(url)
    {
    }

    Kind kind_;
    QString message_;
    QString url_;
};

} // namespace bastovin
