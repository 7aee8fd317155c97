#pragma once

// Measuring tones in recorded sound.

#include <cmath>
#include <cstddef>
#include <vector>

namespace bastovin::test {

// The amplitude of `frequency` in the samples (Goertzel), about 1 for a full-scale sine.
inline double toneLevel(const std::vector<float>& samples, double frequency, int sampleRate)
{
    if (samples.empty())
        return 0;
    const double w = 2 * M_PI * frequency / sampleRate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / samples.size();
}

} // namespace bastovin::test
