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

    // True when the file exists; outFolder receives its folder (the full path is
    // outFolder + relativeName).
    bool FindFile(const std::string& relativeName, std::string& outFolder, bool warnWhenMissing);
    bool BuildSearchFolders();

    void SetResourcesFolder(const std::string& path);
    std::string GetResourcesFolder() const;

    // The product folder under the data root: <root>/Norvane/<product>/.
    std::string GetProductDataFolder() const;
    const std::string& GetProgramDataFolder() const { return mProgramDataFolder; }
    const std::string& GetProductName() const { return mProductName; }
    std::vector<std::string> GetSearchFolders();

private:
    std::string mProgramDataFolder;
    std::string mProductName;
    std::vector<std::string> mSearchFolders;
    std::string mResourcesFolder;
    mutable std::mutex mMutex;
};

} // namespace Norvane
