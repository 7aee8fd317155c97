/*
 * Offers one made-up device, and opens the same generated picture whatever device is asked for,
 * with errors passed on through `error`.
 */
#include "common/TestCamera.h"

namespace bastovin::test {

CameraService::Backend testCameraBackend()
{
    CameraService::Backend backend;
    backend.devices = [] { return std::vector<CameraService::Device> { { "test", "Test camera" } }; };
    backend.open = [](const CameraService::Device&, bool, std::string& error) {
        return v4l2::CameraInput::open({ "lavfi", "testsrc2=size=1280x720:rate=30,realtime", {} }, error);
    };
    return backend;
}

} // namespace bastovin::test
