// How much the derivative of a slope jumps across a point, for checks that a continuation beyond a
// correlation's range keeps its curvature.
#pragma once

#include <cmath>

namespace kolven::thermo::testing {

// |f''(edge+) - f''(edge-)| / |f''(edge-)|, from one-sided differences of the slope over 1e-6 of the edge.
template <typename Slope>
double relative_curvature_jump(Slope slope, double edge) {
    const double d = 1e-6 * edge;
    const double below = (slope(edge) - slope(edge - d)) / d;
    const double above = (slope(edge + d) - slope(edge)) / d;
    return std::abs(above - below) / std::abs(below);
}

}  // namespace kolven::thermo::testing
