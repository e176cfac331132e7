/*
 * Builds the ordered list of paths where the hosted library may lie, then picks the first one that
 * can be read. Both lookups come in through AAXShell_Discovery, so the search order does not
 * depend on how files and system folders are found.
 */
#include "AAXShell_Discovery.h"

#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"
#include "platform/Platform.h"

AAXShell_Discovery AAXShell_Discovery::Default()
{
    AAXShell_Discovery d;
    d.findFile = [](const std::string& relativeName, std::string& outFolder) {
        return Norvane::Resources::GetInstance().FindFile(relativeName, outFolder, false);
    };
    d.systemFolder = [](std::string& outPath, int kind) { return GetSystemFolder(outPath, kind); };
    return d;
}

std::vector<std::string> AAXShell_PluginCandidates(const std::string& name, const std::string& extension,
                                                   const AAXShell_Discovery& discovery)
{
    std::vector<std::string> candidates;
    // A Windows library name is this platform's library.
    const std::string file = Norvane::Platform::LibraryFileName(name + "." + extension);
    const std::string beside = "x64/" + file;
    std::string folder;
    // Nothing is put between the two parts, so findFile has to return a folder that ends with its
    // own separator.
    if (discovery.findFile && discovery.findFile(beside, folder))
        candidates.push_back(folder + beside);
    std::string programFiles;
    if (discovery.systemFolder && discovery.systemFolder(programFiles, 1) && !programFiles.empty())
        candidates.push_back(programFiles + "/Norvane/" + name + "/x64/" + file);
    // Cleared so that the emptiness test below judges the second lookup and not the path left by
    // the first.
    programFiles.clear();
    if (discovery.systemFolder && discovery.systemFolder(programFiles, 2) && !programFiles.empty()) {
        candidates.push_back(programFiles + "/VstPlugins/" + file);
        candidates.push_back(programFiles + "/Common Files/" + file);
        candidates.push_back(programFiles + "/Steinberg/VstPlugins/" + file);
    }
    return candidates;
}

std::string AAXShell_ChoosePlugin(const std::vector<std::string>& candidates)
{
    for (const std::string& candidate : candidates) {
        // A bundle counts when the library inside it can be read.
        std::string module, error;
        // The resolved module serves only for this test; the caller gets the candidate itself,
        // which for a bundle is the bundle's path.
        if (ResolvePluginModulePath(candidate, module, error) && CanOpenForReading(module))
            return candidate;
        NV_LOG("fakehost", kLogWarning, "VST file not found on ", candidate);
    }
    return {};
}

