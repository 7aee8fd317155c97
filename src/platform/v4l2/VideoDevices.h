#pragma once

#include <string>
#include <vector>

namespace bastovin::v4l2 {

// One V4L2 node that delivers pictures (single-plane video capture).
struct VideoDevice {
    std::string id; // stable across replugging where the system gives a name for it
    std::string name; // the driver's card name
    std::string path; // the /dev node to open
};

// The video capture nodes, in the order of their node numbers. Nodes that only carry
// metadata, outputs and anything that does not answer VIDIOC_QUERYCAP are left out.
// The folders are parameters so that tests can point them elsewhere.
std::vector<VideoDevice> listVideoDevices(const std::string& classDir = "/sys/class/video4linux",
    const std::string& devDir = "/dev", const std::string& byIdDir = "/dev/v4l/by-id");

} // namespace bastovin::v4l2
