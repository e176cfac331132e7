/*
 * Converts preset file paths to the text database rows keep, and back. The constructor normalises
 * the root once; Stored cuts it off by comparing text, and File puts it in front again. IsRelative
 * tells the two forms apart.
 */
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
    // Paths are compared as text, so "c:/p" and "C:/p" must come out the same.
    if (result.size() >= 3 && result[1] == ':' && (result[2] == '\\' || result[2] == '/'))
        result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
    return result;
}

PresetPathForm::PresetPathForm(const std::string& presetsRoot)
{
    if (presetsRoot.empty())
        return;
    mRoot = NormalizePresetPath(presetsRoot);
    // Stored looks for the separator right after the root's last character, so "/presets/" becomes
    // "/presets"; a lone "/" is kept.
    while (mRoot.size() > 1 && (mRoot.back() == '/' || mRoot.back() == '\\'))
        mRoot.pop_back();
}

bool PresetPathForm::IsRelative(const std::string& stored)
{
    if (stored.empty() || stored[0] == '/' || stored[0] == '\\')
        return false;
    // A drive letter ("C:/...") is absolute on every system the file may travel to.
    if (stored.size() >= 2 && stored[1] == ':' && std::isalpha(static_cast<unsigned char>(stored[0])))
        return false;
    return true;
}

std::string PresetPathForm::Stored(const std::string& path) const
{
    if (path.empty())
        return path;
    if (mRoot.empty())
        return NormalizePresetPath(path);
    if (IsRelative(path)) {
        const std::string normal = std::filesystem::path(path).lexically_normal().string();
        // "a/.." resolves to ".", which names no file, so the text is kept as given.
        return normal.empty() || normal == "." ? path : normal;
    }
    const std::string normal = NormalizePresetPath(path);
    if (normal.size() <= mRoot.size() + 1 || normal.compare(0, mRoot.size(), mRoot) != 0)
        return normal;
    // With root "/presets", "/presets2/a" passes the prefix test but has '2' here, so it stays
    // absolute.
    if (normal[mRoot.size()] != '/')
        return normal;
    return normal.substr(mRoot.size() + 1);
}

std::string PresetPathForm::File(const std::string& stored) const
{
    if (!IsRelative(stored) || mRoot.empty())
        return stored;
    return mRoot + "/" + stored;
}

} // namespace Norvane::JuceNorvaneLib
