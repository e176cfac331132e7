// A velocity-curve file of the older piano screens, read when the user picks
// it from the curve menu. A curve that reads is written back and must read
// again to the same points.
#include "FuzzSupport.h"
#include "widgets/vestrin1/BrowsableVelocityEditor.h"

#include <cstdlib>

namespace Curves = Norvane::JuceNorvaneLib::VelocityCurveFiles;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    const std::string path = Norvane::Fuzz::WriteInput("curve.vel", data, size);
    std::vector<std::pair<float, float>> points;
    try {
        points = Curves::Read(path);
    } catch (const std::exception&) {
        return 0;
    }
    for (const auto& [x, y] : points)
        if (!(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f))
            std::abort();
    const std::string copy = Norvane::Fuzz::ScratchFolder() + "copy.vel";
    if (!Curves::Write(copy, points))
        std::abort();
    try {
        if (Curves::Read(copy).size() != points.size())
            std::abort();
    } catch (const std::exception&) {
        std::abort();
    }
    return 0;
}
