#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stop_token>

namespace bastovin::media {

// What the caller of a long media job hands it: a stop request, checked for every packet and
// picture, and where progress goes.
struct ExportControl {
    std::stop_token stop;
    // Fractions from 0 to 1, rising, from the job's thread.
    std::function<void(double)> progress;
    // A size cap on the file written, standing in for a full disk (tests); negative for none.
    std::int64_t byteLimit = -1;
    // The threads a job's video decoder and encoder may use; 0 lets FFmpeg choose.
    int threads = 0;
};

// Progress as it goes to the caller: never falling, and at most every `interval` until the
// job is done, which always ends at exactly 1.
class ProgressReport {
public:
    explicit ProgressReport(std::function<void(double)> report,
        std::chrono::milliseconds interval = std::chrono::milliseconds(150))
        : report_(std::move(report))
        , interval_(interval)
    {
    }

    // A fraction of the work done; passed on when the interval has passed since the last one.
    void update(double fraction)
    {
        if (std::isnan(fraction))
            return;
        const double value = std::clamp(fraction, 0.0, 1.0);
        if (value < last_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (reported_ && now - lastTime_ < interval_)
            return;
        send(value, now);
    }
    // Passed on whatever the time.
    void always(double fraction)
    {
        send(std::max(std::clamp(fraction, 0.0, 1.0), last_), std::chrono::steady_clock::now());
    }
    void done() { always(1.0); }

private:
    void send(double value, std::chrono::steady_clock::time_point now)
    {
        last_ = value;
        lastTime_ = now;
        reported_ = true;
        if (report_)
            report_(value);
    }

    std::function<void(double)> report_;
    std::chrono::milliseconds interval_;
    double last_ = 0;
    bool reported_ = false;
    std::chrono::steady_clock::time_point lastTime_;
};

} // namespace bastovin::media
