#pragma once

namespace bastovin {

// The processors this process may run on (its affinity, so `taskset` and cgroup limits count).
int usableProcessors();

// Keeps this process (threads started from now on) to the first `count` of its processors.
void limitProcessors(int count);

// Makes the calling thread, and the threads it starts from now on, give way to the rest of
// the process: nice 19 and the batch policy. A thread's priority cannot be raised back
// without privileges, so only threads that do nothing else call this.
void lowerThreadPriority();

} // namespace bastovin
