#pragma once

namespace bastovin {

// The processors this process may run on (its affinity, so `taskset` and cgroup limits count).
int usableProcessors();

} // namespace bastovin
