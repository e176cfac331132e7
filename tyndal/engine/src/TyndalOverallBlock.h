// The engine-wide parameter record that the factory allocates for each engine
// and CTyndalDelete frees after the engine is gone.
#pragma once

namespace Tyndal {

struct TyndalOverallBlock {
    // Overall family values, normalised 0..1.
    float values[40] = {};
};

} // namespace Tyndal
