// A short run of what the product has so far: it finds its data files the way
// the plug-in does and prints where they are.
#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"

#include <iostream>

int main()
{
    Norvane::Resources& resources = Norvane::Resources::GetInstance();
    std::cout << "Polyvault data root: " << resources.GetProgramDataFolder() << "\n";
    std::cout << "Product folder: " << resources.GetProductDataFolder() << "\n";
    for (const std::string& folder : resources.GetSearchFolders())
        std::cout << "search folder: '" << folder << "'\n";
    std::string conf;
    const bool found = CLog::FindConfFile(conf);
    std::cout << "log.conf: " << (found ? conf : std::string("not found")) << "\n";
    return 0;
}
