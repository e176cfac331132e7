#pragma once
// A data root's presets folder for a host test: a copy of the bundle's
// factory library (its preset folders and lists, not its database) and an
// empty user folder.
#include <filesystem>
#include <system_error>

namespace PvStrict {

inline bool CopyFactoryLibrary(const std::filesystem::path& bundle, const std::filesystem::path& presets)
{
    namespace fs = std::filesystem;
    std::error_code failed;
    fs::create_directories(presets, failed);
    for (const auto& entry : fs::directory_iterator(bundle / "Contents" / "preset", failed))
        if (entry.path().filename() != "db.db3")
            fs::copy(entry.path(), presets / entry.path().filename(), fs::copy_options::recursive, failed);
    fs::create_directories(presets / "User", failed);
    return !failed;
}

} // namespace PvStrict
