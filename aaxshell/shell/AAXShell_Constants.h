/*
 * Holds the names, codes and ids that the description, the plug-in lookup and the logs share; a
 * build can override the macros by defining them first.
 */
#pragma once
// The shell's build constants.
#include "AAX.h"

#ifndef AAXSHELL_BUNDLE_ID
#define AAXSHELL_BUNDLE_ID "com.norvane.aax.polyvault3"
#endif
#ifndef AAXSHELL_PLUGIN_TYPE
#define AAXSHELL_PLUGIN_TYPE "vst3"
#endif
#ifndef AAXSHELL_SOURCE_REVISION
#define AAXSHELL_SOURCE_REVISION "unknown"
#endif

namespace AAXShellBuild {
inline constexpr const char* VST_PLUGIN_NAME = "Polyvault 3";
// "vst3" hosts a VST3 library; "vst" would select a VST2 library.
inline constexpr const char* kPluginType = AAXSHELL_PLUGIN_TYPE;
inline constexpr const char* kBundleId = AAXSHELL_BUNDLE_ID;
inline constexpr const char* kShellVersion = "1.3.0";
inline constexpr const char* kSourceRevision = AAXSHELL_SOURCE_REVISION;
inline constexpr const char* kManufacturerName = "Norvane";
inline constexpr AAX_CTypeID kMakerCode = AAX_FourChar("Novr");
// Also the id of the chunk holding the hosted plug-in's state, so after a change, chunks saved
// under the old id go to the base class instead.
inline constexpr AAX_CTypeID cWrapper_ProductID = AAX_FourChar("Plv2");
inline constexpr const char* kBypassId = "MasterBypassID";
} // namespace AAXShellBuild
