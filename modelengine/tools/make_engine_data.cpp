// Writes the stand-in engine's resource packs and preset blobs into a folder:
//   make_engine_data <output folder>
// The same tables always give the same bytes.
#include "EngineData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_engine_data <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    // An existing folder is no error here. If the folder cannot be created, the first file fails
    // to open and the stream test below ends the run with 1.
    std::filesystem::create_directories(folder, error);
    for (const Norvane::ModelEngine::DataFile& file : Norvane::ModelEngine::AllDataFiles()) {
        const std::vector<uint8_t> bytes = Norvane::ModelEngine::Encode(file);
        const std::filesystem::path path = folder / file.mFileName;
        // The bytes go to a .part name first, so a run that stops halfway leaves no truncated file
        // under the final name.
        const std::filesystem::path partial = path.string() + ".part";
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closing flushes the stream, so the one test after it catches a failed open, write or
        // flush before the rename.
        out.close();
        if (!out) {
            std::fprintf(stderr, "make_engine_data: cannot write %s\n", partial.string().c_str());
            return 1;
        }
        std::filesystem::rename(partial, path, error);
        if (error) {
            std::fprintf(stderr, "make_engine_data: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
