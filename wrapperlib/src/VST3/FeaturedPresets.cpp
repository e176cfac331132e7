#include "VST3/FeaturedPresets.h"
#include "PathTools.h"

#include "CLog.h"
#include "Params/XmlDocument.h"
#include "Preset/PresetFolders.h"
#include "Preset/PresetVocabulary.h"
#include "Product/ProductTable.h"
#include "VST3/BaseProcessor.h"
#include "VST3/FactoryPresets.h"
#include "Resources.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>
#include <vector>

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

// The list's items read at most: the shipped list has about ten, and each item
// of the product is a start-up candidate that may be tried and logged.
constexpr size_t kMaxFeaturedItems = 1000;

// The featured items of the product in the list at path, in list order.
std::vector<std::string> FeaturedItems(const std::string& productLabel, const std::string& path)
{
    std::vector<std::string> items;
    if (!CanOpenForReading(path))
        return items;
    if (Resources::GetInstance().LeadsOutOfUserDataFolder(path)) {
        NV_LOG("init", kLogError, "featured presets list ignored: a link out of the data folder: ", path);
        return items;
    }
    boost::system::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size > kMaxSettingsFileBytes) {
        NV_LOG("init", kLogError, "featured presets list ignored: larger than ", kMaxSettingsFileBytes,
               " bytes: ", path);
        return items;
    }
    XMLReader reader(path);
    if (!reader.mOk || !reader.mRoot)
        return items;
    const std::string hostLabel = GetProductLabel(GetHostProductId());
    size_t read = 0;
    for (const auto* item = reader.mRoot->first_node("item"); item; item = item->next_sibling("item")) {
        if (++read > kMaxFeaturedItems) {
            NV_LOG("init", kLogError, "featured presets list of more than ", kMaxFeaturedItems,
                   " items: the rest is ignored: ", path);
            break;
        }
        const auto* attribute = item->first_attribute("path");
        if (!attribute)
            continue;
        const std::string itemPath(attribute->value(), attribute->value_size());
        std::vector<std::string> parts;
        SplitString(itemPath, parts, "/\\", false);
        if (productLabel == hostLabel || (parts.size() >= 2 && parts.front() == productLabel))
            items.push_back(itemPath);
    }
    return items;
}

void RefreshRootList(const std::string& productCopy, const std::string& rootCopy)
{
    boost::system::error_code error;
    // Someone else's file behind a link is never written through.
    if (Resources::GetInstance().LeadsOutOfUserDataFolder(rootCopy))
        return;
    try {
        if (!fs::exists(rootCopy, error)) {
            std::string errorText;
            if (fs::exists(productCopy, error) &&
                !CopyFileReplacing(productCopy, rootCopy, errorText, kMaxSettingsFileBytes))
                NV_LOG("init", kLogError, "featured presets list not copied: ", errorText);
        } else if (fs::exists(productCopy, error)) {
            XMLReader root(rootCopy);
            XMLReader product(productCopy);
            long rootVersion = 0, productVersion = 0;
            if (root.mOk && product.mOk && ReadVersion(root, rootCopy, rootVersion) &&
                ReadVersion(product, productCopy, productVersion) && rootVersion < productVersion) {
                // The newer list goes beside the old one first: a failed copy keeps the old list.
                std::string errorText;
                if (!CopyFileReplacing(productCopy, rootCopy, errorText, kMaxSettingsFileBytes))
                    NV_LOG("init", kLogError, "featured presets list not refreshed: ", errorText);
            }
        }
    } catch (const std::exception& e) {
        NV_LOG("init", kLogError, "featured presets list not refreshed: ", e.what());
    }
}

// The first file of the product's Factory/Factory bank below presetsFolder.
std::string FirstFactoryPreset(const std::string& productLabel, const std::string& presetsFolder)
{
    boost::system::error_code error;
    const fs::path factory = fs::path(presetsFolder) / productLabel / "Factory" / "Factory";
    if (!fs::is_directory(factory, error))
        return {};
    std::vector<std::string> names;
    for (fs::directory_iterator it(factory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (fs::is_regular_file(it->path(), error) && (name.size() < 2 || name[0] != '.'))
            names.push_back(name);
    }
    return names.empty() ? std::string() : productLabel + "/Factory/Factory/" + *std::min_element(names.begin(), names.end());
}

std::string RelativeListedPath(const std::string& listedPath)
{
    const size_t start = listedPath.find_first_not_of("/\\");
    return start == std::string::npos ? std::string() : listedPath.substr(start);
}

// A factory file missing from a presets folder where the factory library is
// installed: the user renamed or removed it, a choice never undone.
bool RemovedByUser(const std::string& presetsFolder, const std::string& listedPath, bool factoryInstalled)
{
    const std::string relative = RelativeListedPath(listedPath);
    boost::system::error_code error;
    return factoryInstalled && !fs::exists(presetsFolder + "/" + relative, error);
}

bool FactoryInstalled(const std::string& presetsFolder)
{
    return !ReadFactoryStamp(presetsFolder).mVersion.empty();
}

// Puts the bundle's intact copy of a listed preset in place of the presets
// folder's damaged or missing one; the damaged bytes are kept beside it under
// a hidden name, which the browser does not list.
bool RepairFromBundle(const std::string& presetsFolder, const std::string& bundlePresets,
                      const std::string& listedPath)
{
    const std::string relative = RelativeListedPath(listedPath);
    const std::string target = presetsFolder + "/" + relative;
    const std::string source = bundlePresets + "/" + relative;
    boost::system::error_code error;
    std::string errorText;
    if (fs::exists(fs::symlink_status(target, error))) {
        // What the user put there in place of a file (a folder, a FIFO, a link
        // to a device) is no damaged preset: it stays, and the next item plays.
        if (!fs::is_regular_file(target, error) || Resources::GetInstance().LeadsOutOfUserDataFolder(target)) {
            NV_LOG("init", kLogError, "the initial preset ", target,
                   " is not a regular file of the data folder: left as it is, not replaced from the bundle");
            return false;
        }
        if (KeepFileAside(target, GetParentFolder(target) + "/." + GetFileName(target) + ".damaged", errorText)
                .empty()) {
            NV_LOG("init", kLogError, "the damaged initial preset ", target, " cannot be kept aside: ", errorText);
            return false;
        }
    }
    fs::create_directories(fs::path(target).parent_path(), error);
    if (!CopyFileReplacing(source, target, errorText, kMaxPresetFileBytes)) {
        NV_LOG("init", kLogError, "the initial preset ", target, " cannot be replaced from the bundle: ", errorText);
        return false;
    }
    NV_LOG("init", kLogWarning, "the initial preset ", target, " was damaged or missing: replaced by the bundle's copy");
    return true;
}

} // namespace

std::vector<std::string> FindInitPresetPaths(const std::string& productLabel, const std::string& presetsFolder,
                                             const std::string& fileName, const std::string& bundlePresets)
{
    std::vector<std::string> paths;
    if (productLabel.empty())
        return paths;
    const std::string productCopy = presetsFolder + "/" + GetProductLabel(GetHostProductId()) + "/" + fileName;
    const std::string rootCopy = presetsFolder + "/" + fileName;
    RefreshRootList(productCopy, rootCopy);
    paths = FeaturedItems(productLabel, rootCopy);
    // A presets folder without a readable list (empty, or not writable) still
    // starts on the bundle's featured presets.
    // A list the user removed after it was installed stays removed.
    if (paths.empty() && !bundlePresets.empty() &&
        !RemovedByUser(presetsFolder, fileName, FactoryInstalled(presetsFolder)))
        paths = FeaturedItems(productLabel, bundlePresets + "/" + fileName);
    const std::string first = FirstFactoryPreset(productLabel, presetsFolder);
    if (!first.empty() && std::find(paths.begin(), paths.end(), first) == paths.end())
        paths.push_back(first);
    return paths;
}

std::string FindInitPresetPath(const std::string& productLabel, const std::string& presetsFolder,
                               const std::string& fileName)
{
    const std::vector<std::string> paths = FindInitPresetPaths(productLabel, presetsFolder, fileName, {});
    return paths.empty() ? std::string() : paths.front();
}

bool LoadInitialPreset(const std::string& presetsFolder, const std::string& bundlePresets, bool folderWritable,
                       const std::vector<std::string>& candidates, std::shared_ptr<const PresetData>& preset,
                       std::string* chosen)
{
    std::shared_ptr<const PresetData> intact;
    const bool factoryInstalled = !presetsFolder.empty() && FactoryInstalled(presetsFolder);
    for (const std::string& candidate : candidates) {
        if (presetsFolder.empty())
            break;
        if (LoadInitPreset(presetsFolder, candidate, preset)) {
            if (chosen)
                *chosen = presetsFolder + "/" + RelativeListedPath(candidate);
            return true;
        }
        if (!folderWritable || bundlePresets.empty() || RemovedByUser(presetsFolder, candidate, factoryInstalled) ||
            !LoadInitPreset(bundlePresets, candidate, intact))
            continue;
        if (RepairFromBundle(presetsFolder, bundlePresets, candidate) &&
            LoadInitPreset(presetsFolder, candidate, preset)) {
            if (chosen)
                *chosen = presetsFolder + "/" + RelativeListedPath(candidate);
            return true;
        }
    }
    // Nothing could be read or repaired in the presets folder: the bundle's files, as they are.
    for (const std::string& candidate : candidates) {
        if (!bundlePresets.empty() && LoadInitPreset(bundlePresets, candidate, preset)) {
            NV_LOG("init", kLogWarning, "the initial preset is read from the bundle: ", candidate);
            if (chosen)
                *chosen = bundlePresets + "/" + RelativeListedPath(candidate);
            return true;
        }
    }
    NV_LOG("init", kLogError, "no initial preset could be read: the product starts without one");
    return false;
}

bool LoadInitialPreset(const std::string& presetsFolder, const std::string& bundlePresets, bool folderWritable,
                       const std::vector<std::string>& candidates, PresetData& preset, std::string* chosen)
{
    std::shared_ptr<const PresetData> shared;
    if (!LoadInitialPreset(presetsFolder, bundlePresets, folderWritable, candidates, shared, chosen))
        return false;
    preset = *shared;
    return true;
}

namespace {

// What a read preset follows from: the file's bytes (by length and two
// independent 64-bit hashes) and the product it is read for (a product of its
// own converts an instrument's preset into slot 1). The path does not count:
// two files with the same bytes give the same preset.
using InitPresetKey = std::tuple<size_t, uint64_t, uint64_t, int32_t>;

InitPresetKey MakeInitPresetKey(const std::string& bytes)
{
    uint64_t fnv = 14695981039346656037ull;
    for (const char c : bytes)
        fnv = (fnv ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    return InitPresetKey(bytes.size(), std::hash<std::string>()(bytes), fnv, GetHostProductId());
}

// The presets read; an entry goes once nobody holds its preset. Instances
// start on whichever thread the host creates them from, so the cache is taken
// under a lock; nothing here runs on the audio thread.
struct InitPresetCache {
    std::mutex mLock;
    std::map<InitPresetKey, std::weak_ptr<const PresetData>> mPresets;
};

InitPresetCache& GetInitPresetCache()
{
    static InitPresetCache cache;
    return cache;
}

} // namespace

bool LoadInitPreset(const std::string& presetsFolder, const std::string& listedPath,
                    std::shared_ptr<const PresetData>& preset)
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
    std::string bytes, errorText;
    const FileReadStatus status =
        relativePath.empty() ? FileReadStatus::kMissing : ReadRegularFile(path, kMaxPresetFileBytes, bytes, errorText);
    if (status == FileReadStatus::kMissing) {
        NV_LOG("init", kLogError, "Load preset failed [File not found] \n[LOG] ## initPresetPath = ", listedPath,
               "\n[LOG] ## path = ", path);
        return false;
    }
    if (status != FileReadStatus::kRead) {
        NV_LOG("init", kLogError, "Read preset failed : ", errorText, " \n[LOG] ## initPresetPath = ", listedPath,
               "\n[LOG] ## path = ", path);
        return false;
    }
    const InitPresetKey key = MakeInitPresetKey(bytes);
    InitPresetCache& cache = GetInitPresetCache();
    {
        const std::lock_guard<std::mutex> lock(cache.mLock);
        const auto found = cache.mPresets.find(key);
        if (found != cache.mPresets.end()) {
            if (auto held = found->second.lock()) {
                preset = std::move(held);
                return true;
            }
            cache.mPresets.erase(found);
        }
    }
    auto read = std::make_shared<PresetData>();
    try {
        std::istringstream text(std::move(bytes));
        JuceNorvaneLib::LoadPresetDataFromStream(*read, text);
    } catch (const std::exception& e) {
        NV_LOG("init", kLogError, "Read preset failed : ", e.what(), " \n[LOG] ## initPresetPath = ", listedPath,
               "\n[LOG] ## path = ", path);
        return false;
    }
    if (GetHostProductId() == 1 && read->mId.mInstrumentId != 1)
        read->ConvertPresetToPolyvaultSlot(1, 0);
    read->UpdateTypeNames();
    std::shared_ptr<const PresetData> result = std::move(read);
    {
        const std::lock_guard<std::mutex> lock(cache.mLock);
        // Entries whose preset nobody holds any longer go with each new one.
        for (auto it = cache.mPresets.begin(); it != cache.mPresets.end();)
            it = it->second.expired() ? cache.mPresets.erase(it) : std::next(it);
        cache.mPresets[key] = result;
    }
    preset = std::move(result);
    return true;
}

bool LoadInitPreset(const std::string& presetsFolder, const std::string& listedPath, PresetData& preset)
{
    std::shared_ptr<const PresetData> shared;
    if (!LoadInitPreset(presetsFolder, listedPath, shared))
        return false;
    preset = *shared;
    return true;
}

bool LoadFeaturedInitialPreset(PresetData& preset)
{
    std::shared_ptr<const PresetData> shared;
    if (!LoadFeaturedInitialPreset(shared))
        return false;
    preset = *shared;
    return true;
}

bool LoadFeaturedInitialPreset(std::shared_ptr<const PresetData>& preset)
{
    std::string presetsFolder;
    try {
        presetsFolder = JuceNorvaneLib::GetPresetsFolder();
    } catch (const std::exception& e) {
        NV_LOG("init", kLogError, "no presets folder for the initial preset: ", e.what());
    }
    InstallPresetsAtStart(presetsFolder);
    Resources& resources = Resources::GetInstance();
    const std::string bundlePresets = resources.GetFactoryPresetsFolder();
    const std::string label = GetProductLabel(GetHostProductId());
    const std::vector<std::string> candidates = FindInitPresetPaths(
        label, presetsFolder, std::string(JuceNorvaneLib::kFeaturedPresetsFileName), bundlePresets);
    return LoadInitialPreset(presetsFolder, bundlePresets, !presetsFolder.empty() && resources.IsUserDataWritable(),
                             candidates, preset, nullptr);
}

bool BaseProcessor::LoadFeaturedPresets(PresetData& preset)
{
    return LoadFeaturedInitialPreset(preset);
}

} // namespace Norvane::WrapperLib
