// A picture file of a skin, as the interface loads it: its size read from
// the header, the raster image (PNG or JPEG) and the drawable (also SVG), each
// then drawn the way a widget paints it.
#include "FuzzSupport.h"
#include "LookAndFeel/NorvaneImageManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

using Norvane::JuceNorvaneLib::NorvaneImageManager;

namespace {

void Paint(const juce::Image& image)
{
    if (!image.isValid())
        return;
    NorvaneImageManager::IsImageFullyTransparent(&image);
    juce::Image canvas(juce::Image::ARGB, 32, 32, true);
    juce::Graphics g(canvas);
    g.drawImage(image, canvas.getBounds().toFloat());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    // Set up once and never shut down: the process ends with JUCE still up.
    static const bool gui = (juce::initialiseJuce_GUI(), true);
    (void)gui;
    const std::string path = Norvane::Fuzz::WriteInput("picture.png", data, size);

    int width = 0, height = 0;
    NorvaneImageManager::ReadImageFileSize(path, width, height);
    {
        // A manager of its own per input: its drawables are never forgotten.
        NorvaneImageManager images;
        Paint(images.LoadImage(path));
        if (juce::Drawable* drawable = images.GetDrawable(path)) {
            juce::Image canvas(juce::Image::ARGB, 32, 32, true);
            juce::Graphics g(canvas);
            drawable->drawWithin(g, canvas.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
    }
    // The file keeps its name from one input to the next.
    juce::ImageCache::releaseUnusedImages();
    return 0;
}
