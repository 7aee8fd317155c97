#pragma once

namespace bastovin {

// The processors this process may run on (its affinity, so `taskset` and cgroup limits count).
int usableProcessors();

// Keeps this process (threads started from now on) to the first `count` of its processors.
void limitProcessors(int count);

} // namespace bastovin
