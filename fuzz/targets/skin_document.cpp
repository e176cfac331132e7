// A skin document built by the screen builder into a root view (constants,
// styles, resolutions, shared components, components, actions, included
// files), then painted. Skins come with the product and with add-on screens;
// a bad one must fail the build with an error, never bring the host down.
#include "SkinFuzz.h"

#include "Resources.h"

#include <boost/filesystem.hpp>

#include <fstream>

using namespace Norvane;

namespace {

// The skin's folder, with a file it may include and a picture strip it may name.
void MakeSkinFolder()
{
    const std::string skin = Fuzz::ScratchFolder() + "skin/";
    boost::filesystem::create_directories(skin + "inc");
    std::ofstream(skin + "inc/panel.xml") << R"(<rootnode>
  <constants><string name="PANEL_TITLE" value="Filter"/></constants>
  <predefined-styles><predefined-style title="cap" bg-color="ffd08a2e" rounded-corners="1"/></predefined-styles>
  <components x="4" y="4" w="120" h="60">
    <label title="PanelCaption" x="4" y="4" w="100" h="20" text="PANEL_TITLE" predefined-style="cap"/>
  </components>
</rootnode>
)";
    juce::Image picture(juce::Image::ARGB, 8, 8, true);
    picture.clear(picture.getBounds(), juce::Colours::orange);
    for (const char* name : {"knob1.png", "knob2.png", "back.png"}) {
        juce::FileOutputStream out(juce::File(juce::String(skin + name)));
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(picture, out);
    }
    Resources::GetInstance().SetResourcesFolder(skin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::PrepareScreens();
    static const bool folder = (MakeSkinFolder(), true);
    (void)folder;
    const std::string path = Fuzz::WriteInput("skin/main_gui.xml", data, size);
    {
        Fuzz::ScreenBuilder builder;
        if (builder.BuildUI(path, "", false))
            Fuzz::PaintScreen(builder.mView);
    }
    Fuzz::ForgetScreens();
    return 0;
}
