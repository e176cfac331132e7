#pragma once
// Font source of the user interface. A name that is exactly an installed
// family gives the system font; any other name is read once from the file of
// that name in the "fonts/" resource folder and the font is kept for later
// requests.
#include "CSingleton.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <mutex>
#include <string>

namespace Norvane::JuceNorvaneLib {

class AFont : public CSingleton<AFont> {
  public:
    AFont();
    ~AFont() override = default;

    // The returned font shares its internals with the stored one (JUCE fonts
    // are reference counted). Throws Norvane::CException when the font is
    // neither installed nor loadable from "fonts/".
    // Meant for the UI thread; the store is guarded, so other threads are safe too.
    juce::Font GetTypeface(const std::string& name);

    // Reads "fonts/<name>" through the resource search and builds a font on
    // its typeface. Nothing is stored.
    juce::Font LoadFont(const std::string& name);

    // Sorted family names, listed once when the singleton is created.
    const juce::StringArray& GetInstalledFamilies() const { return mInstalledFamilies; }

  private:
    std::map<std::string, juce::Font> mLoadedFonts;
    juce::StringArray mInstalledFamilies;
    std::mutex mMutex; // guards mLoadedFonts
};

} // namespace Norvane::JuceNorvaneLib
