#include "AFont.h"

#include "CException.h"
#include "CLog.h"
#include "Resources.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <boost/filesystem/operations.hpp>

#include <fstream>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr const char* kLoadFontWhere = "Norvane::JuceNorvaneLib::AFont::LoadFont";
// Font files of large script coverage stay well below this.
constexpr std::streamoff kMaxFontFileSize = 64 * 1024 * 1024;

// A font name is a file name under "fonts/": it may not leave that folder.
bool StaysInFontsFolder(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

// JUCE's FreeType typeface dereferences the face (and its first character
// map) without checking, so data that FreeType cannot open must be refused
// before it gets there. It also scales every glyph by 1 / (ascender -
// descender): a face without that height would lay text out at NaN.
bool IsUsableFontData(const juce::MemoryBlock& data)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    const bool usable = FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data.getData()),
                                           static_cast<FT_Long>(data.getSize()), 0, &face) == 0 &&
                        face->num_charmaps > 0 && face->ascender > face->descender;
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return usable;
}

} // namespace

AFont::AFont()
{
    mInstalledFamilies = juce::Font::findAllTypefaceNames();
    mInstalledFamilies.sort(false);
}

juce::Font AFont::GetTypeface(const std::string& name)
{
    const juce::String family = juce::String::fromUTF8(name.c_str());
    if (mInstalledFamilies.contains(family, false)) {
        juce::Font font;
        font.setTypefaceName(family);
        return font;
    }
    NV_LOG("gui", kLogInfo, "Font ", name, " not available on the system");

    // Held across the load so that two callers asking for the same new font
    // read its file once.
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mLoadedFonts.find(name);
    if (found != mLoadedFonts.end())
        return found->second;
    juce::Font font = LoadFont(name);
    mLoadedFonts.emplace(name, font);
    return font;
}

juce::Font AFont::LoadFont(const std::string& name)
{
    std::string folder;
    if (!StaysInFontsFolder(name) || !Resources::GetInstance().FindFile("fonts/" + name, folder, true))
        throw CException("Font " + name + " not existing on folder fonts/", kLoadFontWhere, 65);

    const std::string path = folder + "fonts/" + name;
    boost::system::error_code ec;
    std::ifstream file;
    if (boost::filesystem::is_regular_file(path, ec))
        file.open(path, std::ios::in | std::ios::binary);
    if (!file.is_open() || file.fail())
        throw CException("Failed to open file " + path, kLoadFontWhere, 70);

    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || !file)
        throw CException("Failed to open file " + path, kLoadFontWhere, 70);
    if (size == 0 || size > kMaxFontFileSize)
        throw CException("Font file " + path + " is not a valid font", kLoadFontWhere, __LINE__);

    juce::MemoryBlock data(static_cast<size_t>(size));
    file.read(static_cast<char*>(data.getData()), size);
    if (file.gcount() != size)
        throw CException("Failed to open file " + path, kLoadFontWhere, 70);
    file.close();

    if (!IsUsableFontData(data))
        throw CException("Font file " + path + " is not a valid font", kLoadFontWhere, __LINE__);
    return juce::Font(juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize()));
}

} // namespace Norvane::JuceNorvaneLib
