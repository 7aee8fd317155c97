#pragma once

#include "engine/CameraService.h"

namespace bastovin::test {

// A camera for machines without one: a lavfi test picture of 1280 x 720 at 30 frames a second
// in real time, opened through the same path as a V4L2 camera.
CameraService::Backend testCameraBackend();

} // namespace bastovin::test
