#pragma once
// Finds the product's data files by relative name: first in the resources
// folder set from the content file, then in a fixed list of search folders
// derived from the module's own location, the current folder and the
// product data root.
#include "CSingleton.h"

#include <mutex>
#include <string>
#include <vector>

namespace Norvane {

class Resources : public CSingleton<Resources> {
  public:
    Resources();
    ~Resources() override = default;

    // True when the file (or folder) exists; outFolder receives its folder, so
    // the full path is outFolder + relativeName. outFolder is unchanged when
    // nothing is found. Safe from any thread.
    bool FindFile(const std::string& relativeName, std::string& outFolder, bool warnWhenMissing);
    // Computes the search folders once per process; later calls keep the list.
    bool BuildSearchFolders();

    // The folder always ends in "/" when not empty; an empty path clears it.
    void SetResourcesFolder(const std::string& path);
    std::string GetResourcesFolder() const;

    // The product folder under the data root: <root>/Norvane/<product>/.
    std::string GetProductDataFolder() const;
    const std::string& GetProgramDataFolder() const { return mProgramDataFolder; }
    const std::string& GetProductName() const { return mProductName; }
    const std::vector<std::string>& GetSearchFolders();

  private:
    std::string mProgramDataFolder;
    std::string mProductName;
    // Written once under mBuildOnce, read-only afterwards.
    std::vector<std::string> mSearchFolders;
    std::once_flag mBuildOnce;
    std::string mResourcesFolder;
    mutable std::mutex mMutex; // guards mResourcesFolder
};

} // namespace Norvane
