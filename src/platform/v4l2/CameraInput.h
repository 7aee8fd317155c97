#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bastovin::v4l2 {

// A BGRA picture (B, G, R, A in memory, alpha 255, top-left origin) whose bytes `owner`
// keeps alive.
struct BgraPicture {
    int width = 0;
    int height = 0;
    int stride = 0;
    const std::uint8_t* data = nullptr;
    std::shared_ptr<const void> owner;
};

// A live picture source opened through libavdevice (a V4L2 node, or any other input such as
// a lavfi graph), decoded and converted to BGRA. Reading never waits long for the source: a
// source with no picture ready answers Again, so a reader thread can notice that it should stop.
class CameraInput {
public:
    struct Request {
        std::string format; // input format name: "video4linux2", "lavfi", ...
        std::string url; // the device node, or the filter graph
        std::vector<std::pair<std::string, std::string>> options;
    };

    // The input with its decoder, or nullptr with the reason in `error`.
    static std::unique_ptr<CameraInput> open(const Request& request, std::string& error);

    // A V4L2 node. With `preferredSize` it asks for 1280 x 720, as MJPEG first (the format that
    // reaches full frame rate over USB) and then in any format; without it the node opens in
    // the format and size it is set to. On failure `error` holds the last attempt's reason.
    static std::unique_ptr<CameraInput> openDevice(
        const std::string& path, bool preferredSize, std::string& error);

    ~CameraInput();
    CameraInput(const CameraInput&) = delete;
    CameraInput& operator=(const CameraInput&) = delete;

    enum class Read { Picture, Again, Skipped, End, Failed };
    // Picture: `picture` holds the next picture. Again: nothing ready yet. Skipped: a picture
    // that could not be decoded or converted was left out, `error` says why; the next may be
    // fine. End: the source has no more. Failed: reading stopped, `error` says why.
    Read read(BgraPicture& picture, std::string& error);

    // The size the stream was opened at.
    int width() const;
    int height() const;

private:
    struct Impl;
    explicit CameraInput(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace bastovin::v4l2
