// Writes the reference renders of the engine's reference patches into a
// folder, one "<patch>.dvref" file each, for the render test. Rerun it only
// when the sound changes on purpose.
#include "ReferencePatches.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const dovetailref::ReferencePatch& patch : dovetailref::ReferencePatches()) {
        const std::vector<float> render = dovetailref::Render(patch);
        double energy = 0.0;
        float peak = 0.0f;
        for (float v : render) {
            energy += static_cast<double>(v) * v;
            peak = std::fmax(peak, std::fabs(v));
        }
        const std::string path = std::string(argv[1]) + "/" + patch.name + ".dvref";
        if (!dovetailref::WriteReference(path, render)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: rms %.4f peak %.4f\n", patch.name, std::sqrt(energy / render.size()), peak);
    }
    return 0;
}
