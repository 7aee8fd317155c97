/*
 * Lists the V4L2 capture nodes by combining the names in the class folder with what each driver
 * answers. Names are filtered and sorted by number first, then each node is opened just long
 * enough for one capability query. A node that cannot be opened or queried is passed over, and a
 * class folder that cannot be read gives an empty list.
 */
#include "platform/v4l2/VideoDevices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace bastovin::v4l2 {

namespace {

namespace fs = std::filesystem;

// The number of a "videoN" entry, or -1 for any other name.
int nodeNumber(const std::string& name)
{
    if (name.size() <= 5 || name.compare(0, 5, "video") != 0)
        return -1;
    int n = 0;
    for (std::size_t i = 5; i < name.size(); ++i) {
        // The bound is tested before the next digit is added, so n stays at or below 1000009 and
        // cannot overflow. "video12" goes through 1 to 12; a bare "video" was already turned away
        // above.
        if (name[i] < '0' || name[i] > '9' || n > 100000)
            return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

std::string fixedText(const __u8* text, std::size_t size)
{
    // The field may be filled to its end without a terminating zero, so the length is capped at
    // its size.
    const auto* chars = reinterpret_cast<const char*>(text);
    return std::string(chars, strnlen(chars, size));
}

// The by-id link that points at this node, if the system made one.
std::string byIdLink(const std::string& byIdDir, const fs::path& node)
{
    std::error_code ec;
    std::vector<std::string> links;
    for (fs::directory_iterator it(byIdDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        // equivalent follows the link and compares the files themselves; a dangling link only sets
        // ignored and does not match. Sorting afterwards makes the choice independent of the
        // folder's order.
        if (fs::equivalent(it->path(), node, ignored))
            links.push_back(it->path().string());
    }
    std::sort(links.begin(), links.end());
    return links.empty() ? std::string() : links.front();
}

} // namespace

std::vector<VideoDevice> listVideoDevices(
    const std::string& classDir, const std::string& devDir, const std::string& byIdDir)
{
    std::vector<std::pair<int, std::string>> nodes;
    std::error_code ec;
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (int n = nodeNumber(name); n >= 0)
            nodes.emplace_back(n, name);
    }
    std::sort(nodes.begin(), nodes.end());

    std::vector<VideoDevice> devices;
    for (const auto& [number, name] : nodes) {
        const fs::path node = fs::path(devDir) / name;
        const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability cap {};
        int rc;
        do
            rc = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
        while (rc < 0 && errno == EINTR);
        ::close(fd);
        if (rc < 0)
            continue;
        // capabilities describes the whole device, device_caps this node alone. Without the
        // distinction, the metadata node of a webcam would pass as a capture node.
        const __u32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE))
            continue;

        VideoDevice device;
        device.path = node.string();
        device.name = fixedText(cap.card, sizeof cap.card);
        if (device.name.empty())
            device.name = name;
        device.id = byIdLink(byIdDir, node);
        if (device.id.empty()) {
            const std::string bus = fixedText(cap.bus_info, sizeof cap.bus_info);
            device.id = bus.empty() ? device.path : bus + " " + device.name;
        }
        // Two nodes of one device with the same card name fall back to their paths.
        if (std::any_of(
                devices.begin(), devices.end(), [&](const VideoDevice& d) { return d.id == device.id; }))
            device.id = device.path;
        // Ids are compared with the devices already listed, so of two clashing nodes the lower
        // number keeps its id and the later one carries its path.
        devices.push_back(std::move(device));
    }
    return devices;
}

} // namespace bastovin::v4l2
