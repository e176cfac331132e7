#pragma once
// Finding the hosted plug-in's library on disk.
#include <functional>
#include <string>
#include <vector>

// Where the plug-in's library is looked for: files beside the shell, and the
// system folders (kind 1: 32-bit program files, kind 2: 64-bit).
struct AAXShell_Discovery {
    std::function<bool(const std::string& relativeName, std::string& outFolder)> findFile;
    std::function<bool(std::string& outPath, int kind)> systemFolder;
    static AAXShell_Discovery Default();
};

// The places the plug-in may be, in the order they are tried.
std::vector<std::string> AAXShell_PluginCandidates(const std::string& name, const std::string& extension,
                                                   const AAXShell_Discovery& discovery);
// The first candidate whose library can be read; empty when none.
std::string AAXShell_ChoosePlugin(const std::vector<std::string>& candidates);

