#include "VST3/FactoryPresets.h"

#include "CLog.h"
#include "PathTools.h"
#include "Product/ProductHeader.h"
#include "Resources.h"
#include "Preset/PresetData.h"
#include "actions/SamplesManager.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

namespace Norvane::WrapperLib {

namespace fs = boost::filesystem;

namespace {

constexpr const char* kLogCategory = "preset";

std::vector<long> VersionFields(const std::string& version)
{
    std::vector<long> fields;
    std::vector<std::string> parts;
    SplitString(version, parts, ".", false);
    for (const std::string& part : parts) {
        char* end = nullptr;
        const long value = std::strtol(part.c_str(), &end, 10);
        fields.push_back(end && *end == '\0' && value >= 0 ? value : 0);
    }
    return fields;
}

// The files of a preset folder below it, with "/" separators, in name order.
std::vector<std::string> RelativeFiles(const std::string& folder)
{
    std::vector<std::string> files;
    boost::system::error_code ec;
    if (!fs::is_directory(folder, ec))
        return files;
    const fs::path base(folder);
    for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        if (!fs::is_regular_file(it->path(), ec))
            continue;
        std::string relative;
        auto part = it->path().begin();
        for (auto b = base.begin(); b != base.end() && part != it->path().end(); ++b)
            ++part;
        for (; part != it->path().end(); ++part)
            relative += (relative.empty() ? "" : "/") + part->string();
        files.push_back(relative);
    }
    if (ec)
        NV_LOG(kLogCategory, kLogError, "Could not read all of the preset folder ", folder, ": ", ec.message());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> Components(const std::string& relative)
{
    std::vector<std::string> parts;
    SplitString(relative, parts, "/", false);
    return parts;
}

bool IsUserData(const std::vector<std::string>& parts)
{
    for (const std::string& part : parts)
        if (part == "User")
            return true;
    return !parts.empty() && (parts.front() == "FactoryEdit" || parts.front() == "tmp");
}

// What the bundle's library installs: every file but the user's side of an
// old in-bundle presets folder, the database, hidden files and the stamp.
bool IsFactoryFile(const std::string& relative)
{
    const std::vector<std::string> parts = Components(relative);
    if (parts.empty() || IsUserData(parts))
        return false;
    const std::string& name = parts.back();
    return name.front() != '.' && name.rfind("db.db3", 0) != 0 && relative != kFactoryStampFileName;
}

bool ReadsAsPreset(const std::string& path)
{
    std::string bytes, errorText;
    if (ReadRegularFile(path, kMaxPresetFileBytes, bytes, errorText) != FileReadStatus::kRead)
        return false;
    try {
        std::istringstream text(std::move(bytes));
        JuceNorvaneLib::PresetData preset;
        JuceNorvaneLib::LoadPresetDataFromStream(preset, text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A preset file of the factory banks (<product>/Factory/<bank>/<name>) that
// no longer reads while the bundle's copy does.
bool IsDamagedPreset(const std::string& target, const std::string& source)
{
    std::vector<std::string> parts;
    SplitString(source, parts, "/", false);
    if (parts.size() < 4 || parts[parts.size() - 3] != "Factory")
        return false;
    return !ReadsAsPreset(target) && ReadsAsPreset(source);
}

// What stands at a factory path of the presets root, looked at before any
// of its bytes are read.
enum class Target { kAbsent, kNotOurs, kFile, kOversized };

Target LookAt(const std::string& target)
{
    boost::system::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (!fs::exists(status))
        return Target::kAbsent;
    // A folder, a FIFO or a device put in place of a file, or a link out of
    // the data folder, is no copy of the product's: never read, never replaced.
    if (!fs::is_regular_file(target, ec) || Resources::GetInstance().LeadsOutOfUserDataFolder(target))
        return Target::kNotOurs;
    // No factory file is larger than a preset may be: a larger one is damage,
    // known without reading (hashing) it.
    const uintmax_t size = fs::file_size(target, ec);
    return !ec && size > kMaxPresetFileBytes ? Target::kOversized : Target::kFile;
}

// The digest of a target within the cap; empty (no digest) for an oversized one.
std::string DigestOf(const std::string& target, Target state)
{
    return state == Target::kFile ? SamplesManager::FileMd5(target) : std::string();
}

// Keeps the damaged target's bytes hidden beside it (".<name>.damaged", or
// the first free ".<name>.damaged-<n>"), so that the bundle's copy can
// replace it. False (logged) when they cannot be kept.
bool KeepDamagedBytes(const std::string& target)
{
    std::string error;
    if (!KeepFileAside(target, GetParentFolder(target) + "/." + GetFileName(target) + ".damaged", error).empty())
        return true;
    NV_LOG(kLogCategory, kLogError, "Factory presets: the damaged ", target,
           " cannot be kept aside and stays: ", error);
    return false;
}

// With the installed library current, the stamped factory presets that no
// longer read while the bundle's copy does are repaired, and so is any
// stamped file grown past every factory file's size; files the user changed
// into other presets, removed or replaced by something else stay.
void RepairStampedPresets(const std::string& bundlePresets, const std::string& presetsRoot, const FactoryStamp& stamp,
                          FactoryInstallReport& report)
{
    boost::system::error_code ec;
    for (const auto& [relative, digest] : stamp.mDigests) {
        if (!IsFactoryFile(relative))
            continue;
        const std::string source = bundlePresets + "/" + relative;
        const std::string target = presetsRoot + "/" + relative;
        const Target state = LookAt(target);
        if (state == Target::kAbsent || state == Target::kNotOurs || !fs::is_regular_file(source, ec))
            continue;
        if (state == Target::kFile && (DigestOf(target, state) == digest || !IsDamagedPreset(target, source)))
            continue;
        if (!KeepDamagedBytes(target)) {
            ++report.mFailed;
            continue;
        }
        std::string error;
        if (!CopyFileReplacing(source, target, error, kMaxPresetFileBytes)) {
            NV_LOG(kLogCategory, kLogError, "Factory presets: the damaged ", target, " could not be repaired: ", error);
            ++report.mFailed;
            continue;
        }
        NV_LOG(kLogCategory, kLogWarning, "Factory presets: ", target,
               state == Target::kOversized ? " is larger than any factory file and is replaced by the bundle's copy"
                                           : " cannot be read and is replaced by the bundle's copy");
        ++report.mRepaired;
    }
}

// Whether the bundle holds a factory file the root should take: one new to
// the stamp that the root lacks, or one other than the stamped copy the root
// still holds as installed. A rebuilt bundle of the same version may.
bool HasFilesToInstall(const std::string& bundlePresets, const std::string& presetsRoot, const FactoryStamp& stamp)
{
    for (const std::string& relative : RelativeFiles(bundlePresets)) {
        if (!IsFactoryFile(relative))
            continue;
        const auto installed = stamp.mDigests.find(relative);
        const Target state = LookAt(presetsRoot + "/" + relative);
        if (installed == stamp.mDigests.end()) {
            if (state == Target::kAbsent)
                return true;
            continue;
        }
        // The bundle's copy first: when it is the stamped one (a start with
        // nothing rebuilt), the root's copy is not read here; the repair
        // step reads it once.
        if (state != Target::kFile || SamplesManager::FileMd5(bundlePresets + "/" + relative) == installed->second)
            continue;
        if (DigestOf(presetsRoot + "/" + relative, state) == installed->second)
            return true;
    }
    return false;
}

bool WriteFactoryStamp(const std::string& presetsRoot, const FactoryStamp& stamp)
{
    std::string text = stamp.mVersion + "\n";
    for (const auto& [path, digest] : stamp.mDigests)
        text += digest + "\t" + path + "\n";
    std::string error;
    const std::string path = presetsRoot + "/" + kFactoryStampFileName;
    if (Resources::GetInstance().LeadsOutOfUserDataFolder(path))
        error = "a link out of the data folder is there";
    else if (WriteFileReplacing(path, text, error))
        return true;
    NV_LOG(kLogCategory, kLogError, "Factory presets: the stamp file could not be written: ", error);
    return false;
}

} // namespace

int CompareVersions(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
    std::vector<long> x = VersionFields(a), y = VersionFields(b);
    const size_t n = std::max(x.size(), y.size());
    x.resize(n, 0);
    y.resize(n, 0);
    return x < y ? -1 : (y < x ? 1 : 0);
}

FactoryStamp ReadFactoryStamp(const std::string& presetsRoot)
{
    FactoryStamp stamp;
    const std::string path = presetsRoot + "/" + kFactoryStampFileName;
    std::string bytes, errorText;
    const FileReadStatus status = Resources::GetInstance().ReadOwnFile(path, kMaxSettingsFileBytes, bytes, errorText);
    if (status != FileReadStatus::kRead) {
        // Without a stamp the library installs again, keeping every file that differs.
        if (status != FileReadStatus::kMissing)
            NV_LOG(kLogCategory, kLogError, "Factory presets: the stamp is not read: ", errorText);
        return stamp;
    }
    std::istringstream file(std::move(bytes));
    std::string line;
    if (!std::getline(file, line))
        return stamp;
    stamp.mVersion = line;
    while (std::getline(file, line)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos && tab > 0 && tab + 1 < line.size())
            stamp.mDigests[line.substr(tab + 1)] = line.substr(0, tab);
    }
    return stamp;
}

FactoryInstallReport InstallFactoryPresets(const std::string& bundlePresets, const std::string& presetsRoot,
                                           const std::string& version)
{
    FactoryInstallReport report;
    boost::system::error_code ec;
    if (bundlePresets.empty() || presetsRoot.empty() || !fs::is_directory(bundlePresets, ec))
        return report;
    FactoryStamp stamp = ReadFactoryStamp(presetsRoot);
    // The same version installs again when its library brings files the root
    // should take, so that a factory file the user left as installed follows
    // the bundle's; an older bundle never replaces a newer library.
    const int order = CompareVersions(stamp.mVersion, version);
    if (order > 0 || (order == 0 && !HasFilesToInstall(bundlePresets, presetsRoot, stamp))) {
        NV_LOG(kLogCategory, kLogInfo, "Factory presets ", stamp.mVersion, " are installed in ", presetsRoot);
        RepairStampedPresets(bundlePresets, presetsRoot, stamp, report);
        return report;
    }
    report.mInstalled = true;
    for (const std::string& relative : RelativeFiles(bundlePresets)) {
        if (!IsFactoryFile(relative))
            continue;
        const std::string source = bundlePresets + "/" + relative;
        const std::string target = presetsRoot + "/" + relative;
        const std::string digest = SamplesManager::FileMd5(source);
        const auto installed = stamp.mDigests.find(relative);
        const Target state = LookAt(target);
        if (state == Target::kNotOurs) {
            NV_LOG(kLogCategory, kLogNotice, "Factory presets: ", target,
                   " is not a regular file of the data folder and is kept");
            ++report.mKept;
            continue;
        }
        if (state != Target::kAbsent) {
            const std::string current = DigestOf(target, state);
            if (current == digest) {
                stamp.mDigests[relative] = digest;
                continue;
            }
            const bool damaged = state == Target::kOversized || IsDamagedPreset(target, source);
            if ((installed == stamp.mDigests.end() || installed->second != current) && !damaged) {
                NV_LOG(kLogCategory, kLogNotice, "Factory presets: ", target, " was changed here and is kept");
                ++report.mKept;
                continue;
            }
            if (installed == stamp.mDigests.end() || installed->second != current) {
                // A changed file that no longer reads is no edit of the user's: the
                // bundle's copy replaces it, its bytes kept beside it, hidden.
                if (!KeepDamagedBytes(target)) {
                    ++report.mFailed;
                    continue;
                }
                NV_LOG(kLogCategory, kLogWarning, "Factory presets: ", target,
                       " cannot be read and is replaced by the bundle's copy");
                ++report.mRepaired;
            }
        } else if (installed != stamp.mDigests.end()) {
            NV_LOG(kLogCategory, kLogInfo, "Factory presets: ", target, " was renamed or removed here and stays so");
            ++report.mKept;
            continue;
        }
        std::string error;
        fs::create_directories(fs::path(target).parent_path(), ec);
        if (!CopyFileReplacing(source, target, error)) {
            NV_LOG(kLogCategory, kLogError, "Factory presets: ", relative, " could not be installed: ", error);
            ++report.mFailed;
            continue;
        }
        stamp.mDigests[relative] = digest;
        ++report.mCopied;
    }
    const std::string installedVersion = stamp.mVersion;
    if (report.mFailed == 0)
        stamp.mVersion = version;
    else if (stamp.mVersion.empty())
        stamp.mVersion = "0";
    WriteFactoryStamp(presetsRoot, stamp);
    NV_LOG(kLogCategory, report.mFailed ? kLogError : kLogNotice, "Factory presets ", version, " installed into ",
           presetsRoot, " over ", installedVersion.empty() ? std::string("none") : installedVersion, ": ",
           report.mCopied, " copied, ", report.mKept, " left as the user left them, ", report.mFailed, " failed");
    return report;
}

int MigrateBundleUserPresets(const std::string& bundlePresets, const std::string& presetsRoot)
{
    int copied = 0;
    if (bundlePresets.empty() || presetsRoot.empty())
        return copied;
    Resources& resources = Resources::GetInstance();
    for (const std::string& relative : RelativeFiles(bundlePresets)) {
        const std::vector<std::string> parts = Components(relative);
        if (IsUserData(parts) && parts.front() != "tmp" && parts.back().front() != '.' &&
            resources.MigrateOnce(bundlePresets + "/" + relative, presetsRoot + "/" + relative, kMaxPresetFileBytes))
            ++copied;
    }
    return copied;
}

void InstallPresetsAtStart(const std::string& presetsRoot)
{
    static std::mutex mutex;
    static std::set<std::string> done;
    Resources& resources = Resources::GetInstance();
    const std::string bundlePresets = resources.GetFactoryPresetsFolder();
    if (bundlePresets.empty() || presetsRoot.empty() || !resources.IsUserDataWritable())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (!done.insert(bundlePresets + "\n" + presetsRoot).second)
        return;
    MigrateBundleUserPresets(bundlePresets, presetsRoot);
    InstallFactoryPresets(bundlePresets, presetsRoot, kProductVersionText);
}

} // namespace Norvane::WrapperLib
