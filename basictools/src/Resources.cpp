#include "Resources.h"

#include "CLog.h"
#include "PathTools.h"
#include "platform/Platform.h"

#include <boost/filesystem/operations.hpp>

namespace Norvane {

Resources::Resources()
{
    std::string folder;
    const bool found = GetSystemFolder(folder, 0);
    NV_LOG("description", kLogInfo, "[CONF] ProgramData Path : ", folder);
    if (!found)
        NV_LOG("description", kLogError, "[CONF] ProgramData not found - Path : ", folder);
    mProgramDataFolder = RemoveTrailingSeparators(folder);

    const std::string module = GetDyLibFullPath();
    NV_LOG("description", kLogNotice, "[CONF] GetDyLibFullPath filename:", module);
    if (!module.empty()) {
        mProductName = RemoveExtension(GetFileName(module));
        NV_LOG("description", kLogNotice, "[CONF] productname:", mProductName);
    } else {
        NV_LOG("description", kLogNotice, "[CONF] DyLibFullPath not found - Path : ", module);
    }
}

bool Resources::BuildSearchFolders()
{
    // Several threads may run the first search at once: one builds, the others wait.
    std::call_once(mBuildOnce, [this] {
        const std::string sep = GetSeparator();
        const std::string module = GetDyLibFullPath();
        const std::string entry1 = GetParentFolder(module) + sep;
        NV_LOG("description", kLogNotice, "[CONF] Get Current Binary Folder absolute path:", entry1);
        mSearchFolders.push_back(entry1);
        mSearchFolders.push_back(entry1 + "resources" + sep);
        mSearchFolders.push_back(GetParentFolder(entry1) + sep + "resources" + sep);
        mSearchFolders.push_back(GetParentFolder(entry1) + sep);
        mSearchFolders.push_back("");
        const std::string entry6 =
            GetParentFolder(GetParentFolder(GetParentFolder(module))) + sep + "data" + sep + "resources" + sep;
        NV_LOG("description", kLogNotice, "[CONF] Get Working copy resources folder:", entry6);
        mSearchFolders.push_back(entry6);
        const std::string entry7 = mProgramDataFolder + sep + "Norvane" + sep + mProductName + sep;
        NV_LOG("description", kLogNotice, "[CONF] Get Program Data Product Absolute path:", entry7);
        mSearchFolders.push_back(entry7);
        mSearchFolders.push_back(entry7 + sep + "resources" + sep);
    });
    return true;
}

const std::vector<std::string>& Resources::GetSearchFolders()
{
    BuildSearchFolders();
    return mSearchFolders;
}

static bool Exists(const std::string& path)
{
    boost::system::error_code ec;
    return boost::filesystem::exists(path.empty() ? std::string(".") : path, ec);
}

bool Resources::FindFile(const std::string& relativeName, std::string& outFolder, bool warnWhenMissing)
{
    const std::vector<std::string>& folders = GetSearchFolders();
    std::string resources;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        resources = mResourcesFolder;
    }
    const std::string first = resources + relativeName;
    if (Exists(first)) {
        outFolder = resources;
        NV_LOG("description", kLogInfo, "[CONF] File found on ", first);
        return true;
    }
    std::string tried;
    for (const std::string& folder : folders) {
        const std::string candidate = folder + relativeName;
        if (Exists(candidate)) {
            outFolder = folder;
            NV_LOG("description", kLogInfo, "[CONF] File found on ", candidate);
            return true;
        }
        tried += candidate + "\n";
    }
    NV_LOG("description", warnWhenMissing ? kLogWarning : kLogInfo, "[CONF] File not found on ", tried);
    return false;
}

void Resources::SetResourcesFolder(const std::string& path)
{
    std::string folder = Norvane::Platform::ToNativeSeparators(path);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::lock_guard<std::mutex> lock(mMutex);
    mResourcesFolder = folder;
}

std::string Resources::GetResourcesFolder() const
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        folder = mResourcesFolder;
    }
    if (folder.empty())
        NV_LOG("description", kLogError, "Resources Folder not yet defined");
    return folder;
}

std::string Resources::GetProductDataFolder() const
{
    return mProgramDataFolder + "/Norvane/" + mProductName + "/";
}

} // namespace Norvane
