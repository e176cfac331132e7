#pragma once
// Playlists as they travel between the browser, the preset database and
// preset bundles. Plain records; indexes and names are carried unchecked.
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

// One playlist entry.
struct SPresetInfo {
    int32_t mIdx = 0;  // position in its playlist
    std::string mPath; // preset file path as the playlist file and the database keep it
};

struct SPlaylistInfo {
    int32_t mIdx = 0;
    std::string mName;
    std::vector<SPresetInfo> mPresets;
};

struct SPlaylists {
    std::vector<SPlaylistInfo> mPlaylists;
};

} // namespace Norvane::JuceNorvaneLib
