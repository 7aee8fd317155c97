#pragma once

#include "platform/media/Mp4Fragments.h"

#include <QIODevice>
#include <memory>
#include <vector>

namespace bastovin::media {

class InputFile;

// A recording as a reader that believes every sample a fragment lists (a player's back end)
// may be given it: read-only, up to the extent's whole length, with the extent's patches
// applied. Such a reader then finds the samples present and no others, and reaches the end of
// a fragmented file cut short as it would the end of a finished one, instead of waiting for
// data that never comes. The file itself is never written; only what is read is changed. Read
// from any one thread at a time.
class WholeSamplesDevice : public QIODevice {
public:
    // Opened for reading.
    WholeSamplesDevice(std::shared_ptr<const InputFile> file, const Mp4Extent& extent, QObject* parent = nullptr);
    ~WholeSamplesDevice() override;

    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return length_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    std::shared_ptr<const InputFile> file_;
    qint64 length_;
    std::vector<Mp4Patch> patches_;
};

} // namespace bastovin::media
