#include "VST3/FeaturedPresets.h"
#include "PathTools.h"

#include "CLog.h"
#include "Params/XmlDocument.h"
#include "Preset/PresetFolders.h"
#include "Preset/PresetVocabulary.h"
#include "Product/ProductTable.h"
#include "VST3/BaseProcessor.h"
#include "VST3/FactoryPresets.h"

#include <boost/filesystem.hpp>

#include <fstream>

namespace Norvane::WrapperLib {

using JuceNorvaneLib::PresetData;
namespace fs = boost::filesystem;

namespace {

// The list's "version", or false (logged) when it has none or it is not a number.
bool ReadVersion(const XMLReader& reader, const std::string& path, long& version)
{
    const auto* attribute = reader.mRoot ? reader.mRoot->first_attribute("version") : nullptr;
    if (!attribute) {
        NV_LOG("init", kLogError, "featured presets list without version ignored: ", path);
        return false;
    }
    const std::string text(attribute->value(), attribute->value_size());
    try {
        size_t used = 0;
        version = std::stol(text, &used, 10);
        if (used == text.size())
            return true;
    } catch (const std::exception&) {
    }
    NV_LOG("init", kLogError, "featured presets list with an unreadable version ignored: ", path);
    return false;
}

} // namespace

std::string FindInitPresetPath(const std::string& productLabel, const std::string& presetsFolder,
                               const std::string& fileName)
{
    if (productLabel.empty())
        return std::string();
    const std::string productCopy = presetsFolder + "/" + GetProductLabel(GetHostProductId()) + "/" + fileName;
    const std::string rootCopy = presetsFolder + "/" + fileName;
    boost::system::error_code error;
    try {
        if (!fs::exists(rootCopy, error)) {
            if (fs::exists(productCopy, error))
                fs::copy_file(productCopy, rootCopy, error);
        } else if (fs::exists(productCopy, error)) {
            XMLReader root(rootCopy);
            XMLReader product(productCopy);
            long rootVersion = 0, productVersion = 0;
            if (root.mOk && product.mOk && ReadVersion(root, rootCopy, rootVersion) &&
                ReadVersion(product, productCopy, productVersion) && rootVersion < productVersion) {
                // The newer list goes beside the old one first: a failed copy keeps the old list.
                const std::string fresh = rootCopy + ".new";
                fs::copy_file(productCopy, fresh, fs::copy_option::overwrite_if_exists, error);
                if (!error)
                    fs::rename(fresh, rootCopy, error);
                if (error)
                    NV_LOG("init", kLogError, "featured presets list not refreshed: ", error.message());
            }
        }
    } catch (const std::exception& e) {
        NV_LOG("init", kLogError, "featured presets list not refreshed: ", e.what());
    }

    XMLReader reader(rootCopy);
    if (reader.mOk && reader.mRoot) {
        const std::string hostLabel = GetProductLabel(GetHostProductId());
        for (const auto* item = reader.mRoot->first_node("item"); item; item = item->next_sibling("item")) {
            const auto* attribute = item->first_attribute("path");
            if (!attribute)
                continue;
            const std::string path(attribute->value(), attribute->value_size());
            std::vector<std::string> parts;
            SplitString(path, parts, "/\\", false);
            if (productLabel == hostLabel)
                return path;
            if (parts.size() >= 2 && parts.front() == productLabel)
                return path;
        }
    }
    const fs::path factory = fs::path(presetsFolder) / productLabel / "Factory" / "Factory";
    if (fs::is_directory(factory, error)) {
        for (fs::directory_iterator it(factory, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (fs::is_regular_file(it->path(), error) && (name.size() < 2 || name[0] != '.'))
                return productLabel + "/Factory/Factory/" + name;
        }
    }
    return std::string();
}

bool LoadInitPreset(const std::string& presetsFolder, const std::string& listedPath, PresetData& preset)
{
    // The list's paths are appended to the presets folder (the database reads
    // them the same way), so "/Polyvault 3/..." and "Polyvault 3/..." name one file.
    const size_t start = listedPath.find_first_not_of("/\\");
    const std::string relativePath = start == std::string::npos ? std::string() : listedPath.substr(start);
    const std::string path = presetsFolder.empty() ? listedPath : presetsFolder + "/" + relativePath;
    // The list names presets below the presets folder only; without a folder a
    // leading separator would make the path absolute.
    bool inside = !presetsFolder.empty() || start == 0 || listedPath.empty();
    std::vector<std::string> parts;
    SplitString(relativePath, parts, "/\\", false);
    for (const std::string& part : parts)
        inside = inside && part != "..";
    if (!inside) {
        NV_LOG("init", kLogError,
               "Load preset failed [Path outside the presets folder] \n[LOG] ## initPresetPath = ", listedPath);
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (relativePath.empty() || !file) {
        NV_LOG("init", kLogError, "Load preset failed [File not found] \n[LOG] ## initPresetPath = ", listedPath,
               "\n[LOG] ## path = ", path);
        return false;
    }
    PresetData read;
    try {
        JuceNorvaneLib::LoadPresetDataFromStream(read, file);
    } catch (const std::exception& e) {
        NV_LOG("init", kLogError, "Read preset failed : ", e.what(), " \n[LOG] ## initPresetPath = ", listedPath,
               "\n[LOG] ## path = ", path);
        return false;
    }
    if (GetHostProductId() == 1 && read.mId.mInstrumentId != 1)
        read.ConvertPresetToPolyvaultSlot(1, 0);
    read.UpdateTypeNames();
    preset = std::move(read);
    return true;
}

bool LoadFeaturedInitialPreset(PresetData& preset)
{
    std::string presetsFolder;
    try {
        presetsFolder = JuceNorvaneLib::GetPresetsFolder();
    } catch (const std::exception& e) {
        NV_LOG("init", kLogError, "no presets folder for the initial preset: ", e.what());
        return false;
    }
    InstallPresetsAtStart(presetsFolder);
    const std::string relative = FindInitPresetPath(GetProductLabel(GetHostProductId()), presetsFolder,
                                                    std::string(JuceNorvaneLib::kFeaturedPresetsFileName));
    return LoadInitPreset(presetsFolder, relative, preset);
}

bool BaseProcessor::LoadFeaturedPresets(PresetData& preset)
{
    return LoadFeaturedInitialPreset(preset);
}

} // namespace Norvane::WrapperLib
