#include "PresetBrowser/PresetPaths.h"

#include <cctype>
#include <filesystem>

namespace Norvane::JuceNorvaneLib {

std::string NormalizePresetPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute =
        path.empty() ? std::filesystem::current_path(error) : std::filesystem::absolute(path, error);
    std::string result = absolute.lexically_normal().string();
    if (error)
        return path;
    if (result.size() >= 3 && result[1] == ':' && (result[2] == '\\' || result[2] == '/'))
        result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
    return result;
}

} // namespace Norvane::JuceNorvaneLib
