#pragma once
// The process-wide cache of the interface's pictures.
//
// Skins name pictures by relative file names that may hold the placeholders
// "__SKIN__" (the current skin folder) and "__SIZE__" (the current size
// folder). The manager replaces them, finds the file through the resource
// search, and keeps raster images and drawables by the name the caller gave.
// Changing the skin or the size folder reloads every cached image whose name
// holds a placeholder, so widgets change pictures without being rebuilt.
// Image strips are numbered files, one per frame: strip "knob.png", frame 12,
// is the file "knob12.png". A small table of built-in pictures is served by
// number.
//
// Message thread only; creation and deletion of the instance are guarded by
// the singleton's mutex. A juce::Image* handed out stays valid until the
// cache is cleared or the manager deleted; look it up again at every paint.
#include "CSingleton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class NorvaneImageManager : public CSingleton<NorvaneImageManager> {
  public:
    NorvaneImageManager();
    ~NorvaneImageManager() override;

    // Each stores the name and reloads all images when it changed.
    void SetSkin(const std::string& skin);
    void SetSizeFolder(const std::string& sizeFolder);
    std::string GetSkin() const { return mSkin; }
    std::string GetSizeFolder() const { return mSizeFolder; }

    // The name with its placeholders replaced by the current skin and size folder.
    std::string ReplacePlaceholders(const std::string& name) const;
    // Absolute path of the picture: the name itself when that file exists,
    // else where the resource search finds it, else the name (which will not
    // load) made absolute against the working folder. Empty for an empty name.
    std::string ResolveImagePath(const std::string& name) const;
    // Finds the picture through the resource search; for a strip its frame 1
    // is looked for first. outPath gets the absolute folder followed by the
    // name as given (placeholders kept); unchanged when nothing is found.
    bool FindImageFile(const std::string& name, std::string& outPath, bool isStrip, bool logIfMissing) const;
    // Pixel size from the header of a PNG, GIF or JPEG file, without decoding
    // it. False (outputs untouched) for a short, unknown or truncated file.
    static bool ReadImageFileSize(const std::string& path, int& width, int& height);

    // A null image when the file is not found or not readable.
    juce::Image LoadImage(const std::string& name) const;
    // The drawable cached under the name, else loaded and cached (a file that
    // does not load is cached as null). The manager keeps ownership.
    juce::Drawable* GetDrawable(const std::string& name);
    juce::Image* FindCachedImage(const std::string& name);
    // Loads the named image into the cache, or reloads it when cached.
    void ReloadImage(const std::string& name);
    // Registers a strip or refreshes its resolved name.
    void ReloadImageStrip(const std::string& name);
    // One frame (from 1) of a strip, registering the strip on first use; a
    // null image when the strip cannot be registered or the frame not loaded.
    juce::Image GetImageStrip(const std::string& name, int frame);
    // A built-in picture by number, loaded once; null when the number is not
    // in the table or its file is not found.
    juce::Image* GetImage(int number);
    // Relative path of a built-in picture; empty for an unknown number.
    std::string GetPredefinedImagePath(int number);

    // Forgets every cached image and strip (drawables stay).
    void ClearCache();
    void ReloadAllImages();

    // Milliseconds spent loading the images that entered the cache.
    int32_t GetLoadingTimeMs() const { return static_cast<int32_t>(mLoadingTimeNs / 1000000); }

    static bool IsImageFullyTransparent(const juce::Image* image);
    // The file name of one frame (from 1) of a strip.
    static std::string StripFrameName(const std::string& name, int frame);
    static bool IsSvgFile(const std::string& name);

    // Names of the cached images in the order they entered the cache.
    std::vector<std::string> GetCachedImageNames() const;
    size_t GetCachedImageCount() const { return mImages.size(); }
    size_t GetImageStripCount() const { return mImageStrips.size(); }

  private:
    struct CachedImage {
        std::string mName;
        std::unique_ptr<juce::Image> mImage;
    };
    struct ImageStrip {
        std::string mName;
        std::string mResolvedName;
    };

    ImageStrip* FindImageStrip(const std::string& name);

    int64_t mLoadingTimeNs = 0;
    std::map<std::string, std::unique_ptr<juce::Drawable>> mDrawables;
    std::vector<CachedImage> mImages;
    std::vector<ImageStrip> mImageStrips;
    std::map<int32_t, std::string> mPredefinedImages;
    std::string mSkin;
    std::string mSizeFolder;
};

} // namespace Norvane::JuceNorvaneLib
