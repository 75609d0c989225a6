#pragma once

namespace Corvane::Testing::SmallPicture {

// The pictures the render tests compare: small enough for the CPU reference, 4:3 like the
// renderer's projection. Tolerances count in levels of an 8-bit channel.
inline constexpr int ViewportWidth = 160;
inline constexpr int ViewportHeight = 120;
inline constexpr double Level = 1.0 / 255.0;
// Fine enough for the small synthetic volumes the tests draw.
inline constexpr float Step = 0.004f;

} // namespace Corvane::Testing::SmallPicture
