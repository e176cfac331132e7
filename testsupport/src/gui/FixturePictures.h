#pragma once
// Pictures for the interface's tests, written into a fresh folder of the
// running test: one-colour PNGs, numbered strip frames, "__SKIN__"/"__SIZE__"
// folders, keyboard bitmap folders, a black SVG, and hand-made GIF and JPEG
// headers (no picture data) for the header readers. The folder lies under the
// data root that CTest gives each test program and is removed with the tree.
#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Norvane::Test {

class PictureTree {
  public:
    // A folder named after the running test (or label, when given).
    explicit PictureTree(const std::string& label = {});
    ~PictureTree();
    PictureTree(const PictureTree&) = delete;
    PictureTree& operator=(const PictureTree&) = delete;

    // Absolute, ending with "/".
    const std::string& Root() const { return mRoot; }
    std::string Path(const std::string& relative) const { return mRoot + relative; }

    // Each returns the full path of what it wrote; folders are made as needed.
    std::string WritePng(const std::string& relative, int width, int height, juce::Colour colour) const;
    std::string WritePng(const std::string& relative, const juce::Image& image) const;
    // "<skin>/<size>/<relative>".
    std::string WriteSkinPng(const std::string& skin, const std::string& size, const std::string& relative, int width,
                             int height, juce::Colour colour) const;
    // Frames 1 .. frames of a strip: "fader.png" gives fader1.png, fader2.png...,
    // each filled with FrameColour(frame).
    void WriteStrip(const std::string& relative, int frames, int width, int height) const;
    static juce::Colour FrameColour(int frame);
    // A rotary knob strip: frames 1 .. frames of a size x size dial on a
    // transparent ground, its pointer and value arc turning over 270 degrees.
    void WriteKnobStrip(const std::string& relative, int frames, int size, juce::Colour arc) const;
    // A fader cap: a rounded grip with a centre line, on a transparent ground.
    std::string WriteFaderCap(const std::string& relative, int width, int height) const;
    // A keyboard bitmap folder: "info.txt" and, for each note, the up and down
    // pictures "key_<state>_<note>_bounds_<xstart>_<xend>.png", keys side by side.
    void WriteKeyBitmapFolder(const std::string& relative, int firstNote, int count, int keyWidth, int keyHeight) const;
    // A keyboard bitmap folder drawn as a piano: white keys whiteWidth apart
    // (1 pixel of gap), notched where a black key overlaps them; black keys
    // 0.6 of a white key wide across the gap, as tall as the white keys with
    // their lower part transparent (0.62 of the height is the key).
    void WritePianoKeyFolder(const std::string& relative, int firstNote, int count, int whiteWidth, int height) const;
    // The four pictures of a drawn keyboard, "<relative>white_released.png",
    // "white_pressed", "black_released" and "black_pressed".
    void WriteSoftKeyPictures(const std::string& relative, int whiteWidth, int height) const;
    // A black square inset by a quarter of the size on a transparent ground.
    std::string WriteBlackSvg(const std::string& relative, int width, int height) const;
    // A GIF signature and logical screen descriptor of that size.
    std::string WriteGifHeader(const std::string& relative, int width, int height) const;
    // SOI, appSegments APPn segments, a quantisation table and a baseline
    // frame header of that size.
    std::string WriteJpegHeader(const std::string& relative, int width, int height, int appSegments) const;
    std::string WriteBytes(const std::string& relative, const std::string& bytes) const;

    static std::string GifHeaderBytes(int width, int height);
    static std::string JpegHeaderBytes(int width, int height, int appSegments);

  private:
    std::string mRoot;
};

// The folder is the first place the resource search looks while this lives.
class ScopedResourcesFolder {
  public:
    explicit ScopedResourcesFolder(const std::string& folder);
    ~ScopedResourcesFolder();
    ScopedResourcesFolder(const ScopedResourcesFolder&) = delete;
    ScopedResourcesFolder& operator=(const ScopedResourcesFolder&) = delete;

  private:
    std::string mPrevious;
};

} // namespace Norvane::Test
