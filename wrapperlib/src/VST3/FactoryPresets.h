#pragma once
// The factory presets ship read-only in the bundle's "preset" folder, laid out
// like the presets root (<product>/Factory/<bank>/<preset>, and the product's
// featured-presets list). At start they are installed into the presets root
// under the per-user data folder the way an installer would: when the
// bundle's library (the product version and build) is newer than the one the
// root holds, or of the same version but with files the root should take (a
// rebuilt bundle), each file written under a temporary name and then renamed. A
// stamp file in the root records the installed version and a digest of every
// file installed, so that a factory file the user changed, renamed or removed
// is left as the user left it (unless it no longer reads as a preset while
// the bundle's copy does: that is damage, repaired); User folders are never
// read or written.
#include <map>
#include <string>

namespace Norvane::WrapperLib {

// "factory-presets.stamp" in the presets root: the version on its first line,
// then one "<md5 digest><tab><path relative to the root>" line per file.
inline constexpr const char* kFactoryStampFileName = "factory-presets.stamp";

struct FactoryStamp {
    std::string mVersion; // empty: nothing installed yet
    std::map<std::string, std::string> mDigests;
};

struct FactoryInstallReport {
    bool mInstalled = false; // the bundle's library was newer and was installed
    int mCopied = 0;
    int mKept = 0; // changed, renamed or removed by the user
    int mRepaired = 0; // changed but no longer readable: replaced, the damaged bytes kept hidden beside
    int mFailed = 0;
};

// Negative, zero or positive as version a ("3.2.0.1509") is older than, the
// same as or newer than b; missing fields count as 0, an empty text is oldest.
int CompareVersions(const std::string& a, const std::string& b);

FactoryStamp ReadFactoryStamp(const std::string& presetsRoot);

// Installs the factory library of bundlePresets (of the given version) into
// presetsRoot. A failed file is logged and leaves what was there; the stamp
// then keeps the old version so that the next start tries again.
FactoryInstallReport InstallFactoryPresets(const std::string& bundlePresets, const std::string& presetsRoot,
                                           const std::string& version);

// Brings the user presets (the "User" folders) and the favourite marks
// ("FactoryEdit") of an old presets folder inside the bundle into the presets
// root, each file once, leaving the old files as they are. The number copied.
int MigrateBundleUserPresets(const std::string& bundlePresets, const std::string& presetsRoot);

// Both of the above, once per process for a bundle and a presets root, with the
// bundle's preset folder and the product's version. Message thread.
void InstallPresetsAtStart(const std::string& presetsRoot);

} // namespace Norvane::WrapperLib
