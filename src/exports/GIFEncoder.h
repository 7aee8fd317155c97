#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bastovin {

namespace media {
class OutputFile;
struct HeldFile;
}

// Writes an animated GIF89a file frame by frame straight to disk, looping through the
// Netscape application extension. Every frame gets its own 256-colour table from a median cut
// over a 15-bit colour histogram (no dithering, no nearest-colour search) and covers the
// whole canvas. Driven by one thread at a time.
class GIFEncoder {
public:
    // One median-cut box: positions [lo, hi) of the sorted list of non-empty bins, and the
    // number of pixels in them.
    struct Box {
        int lo = 0;
        int hi = 0;
        std::uint64_t population = 0;
    };

    // The encoder with the 32-byte header written, or null when a side is outside 1...65535
    // (nothing is created) or the file cannot be created. An existing file is emptied.
    // `loopCount` 0 loops forever. `byteLimit` caps the file's size as a full disk would
    // (tests); negative for none.
    static std::unique_ptr<GIFEncoder> create(
        const QString& path, int width, int height, int loopCount, std::int64_t byteLimit = -1);
    // The same into a file its caller made and holds (emptied first), written through its
    // descriptor only.
    static std::unique_ptr<GIFEncoder> create(
        const media::HeldFile& file, int width, int height, int loopCount, std::int64_t byteLimit = -1);
    // An encoder dropped without finish or close closes its file without the trailer.
    ~GIFEncoder();

    GIFEncoder(const GIFEncoder&) = delete;
    GIFEncoder& operator=(const GIFEncoder&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // Appends one frame from `rgba` (4 bytes a pixel: red, green, blue, ignored; rows top to
    // bottom without gaps), shown for `delay` hundredths of a second (at least 2). A buffer
    // shorter than 4 x width x height bytes is skipped. Nothing after finish or close.
    void addFrame(const std::uint8_t* rgba, std::size_t size, int delay);
    // The second half of addFrame, for a frame quantised elsewhere (768 palette bytes and
    // width x height indices): its LZW data and the write. Lets another thread quantise the
    // next frame meanwhile; the file is the same byte for byte.
    void addQuantizedFrame(
        const std::uint8_t* palette, const std::uint8_t* indices, std::size_t n, int delay);
    // Writes the trailer and closes the file, once.
    void finish();
    // Closes the file without the trailer, once (an export given up).
    void close();

    // True once a write or the close failed (a full disk): the file is not a whole GIF. The
    // encoder itself goes on as if nothing happened; its caller decides.
    bool writeFailed() const { return writeError_ != 0; }
    // The first write or close error, an FFmpeg (negative errno) code; 0 when none.
    int writeError() const { return writeError_; }

    // The pieces, for tests.
    static void writeLE16(int value, std::vector<std::uint8_t>& out);
    // 768 palette bytes and one palette index per pixel for the first `n` pixels.
    static void quantize(
        const std::uint8_t* rgba, std::size_t n, std::uint8_t* palette, std::uint8_t* indices);
    static std::vector<std::uint8_t> lzwEncode(const std::uint8_t* indices, std::size_t n);

private:
    GIFEncoder(int width, int height, std::unique_ptr<media::OutputFile> file);
    // Writes the header into `file`; null when there is no file.
    static std::unique_ptr<GIFEncoder> start(
        std::unique_ptr<media::OutputFile> file, int width, int height, int loopCount);
    void write(const std::vector<std::uint8_t>& bytes);

    int width_;
    int height_;
    std::unique_ptr<media::OutputFile> file_;
    bool finished_ = false;
    int writeError_ = 0;
    std::vector<std::uint8_t> indices_;
    std::vector<std::uint8_t> frame_;
};

} // namespace bastovin
