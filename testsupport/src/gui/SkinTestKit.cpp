/*
 * Supplies what a test needs to build and show a full skin: a builder that makes recording parts,
 * the skin's files with pictures drawn at run time, and parameters with chosen starting values.
 * WriteGallerySkin fills a folder and returns the paths to load, while the two functions that add
 * parameters prepare a builder. The plain gallery uses fixed ids and the instrument gallery
 * derives its ids from a slot. AddGalleryParameters also points the builder's context at a samples
 * manager that is shared by all calls.
 */
#include "SkinTestKit.h"

#include "CurveGallery.h"
#include "EditorBaseDoubles.h"
#include "FakeSamplesHost.h"
#include "EnvelopeEditorGallery.h"
#include "KeyImageFolders.h"
#include "Params/IParametersModifier.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace Norvane::Test {

// The signal and slots are registered under the names by which connections find them. Hit and
// OpenComponentVoid only count their calls, while Take keeps the values in order of arrival, so a
// test can check both how often and with what a slot was called. The slots capture this object and
// must not be called after it is gone.
RecordingAction::RecordingAction(const std::string& name, CallLog& log) : ISmartComponentListener(name), mLog(log)
{
    RegisterSignal<void()>("Fire", &mFire);
    RegisterSlot<void()>("Hit", [this] { ++mHits; });
    RegisterSlot<void(int)>("Take", [this](int value) { mTaken.push_back(value); });
    RegisterSlot<void()>("OpenComponentVoid", [this] { ++mOpens; });
}

// Adds three factories to the builder's tables, two for components and one for an action. Each
// passes the same mCalls, so everything made by one builder shares one log. The factories capture
// the builder, so the tables must not be used once it is destroyed.
SkinTestBuilder::SkinTestBuilder(int32_t slot, JuceNorvaneLib::IPresetManager* presetManager)
    : TestUIBuilder(slot, presetManager, &mView)
{
    GetComponentTable().Add({"recorder", [this](const UI::ComponentInputs& in) -> UI::SmartComponent* {
                                 return new RecordingComponent(in.mTitle, mCalls);
                             }});
    GetComponentTable().Add({"toggle", [this](const UI::ComponentInputs& in) -> UI::SmartComponent* {
                                 return new RecordingToggle(in.mTitle, mCalls);
                             }});
    GetActionTable().Add({"recording_action", [this](const UI::ActionInputs& in) -> UI::ISmartComponentListener* {
                              return new RecordingAction(in.mTitle, mCalls);
                          }});
}

// Looks up a factory by element name and lets it build the component; an unknown name gives
// nullptr. The name is noted before the lookup, so a test also sees the requests that nothing
// answered.
UI::SmartComponent* SkinTestBuilder::BuildProductComponent(UI::XmlNode* element, const std::string& title)
{
    // Built from pointer and length, so it does not depend on a terminating zero after the name.
    const std::string name(element->name(), element->name_size());
    mProductRequests.push_back(name);
    const auto found = mProductComponents.find(name);
    return found == mProductComponents.end() ? nullptr : found->second(element, title);
}

// Works like BuildProductComponent but with the table of actions. Both add to the same
// mProductRequests, which therefore shows components and actions in the order they were asked for.
UI::ISmartComponentListener* SkinTestBuilder::BuildProductAction(UI::XmlNode* element, const std::string& title)
{
    const std::string name(element->name(), element->name_size());
    mProductRequests.push_back(name);
    const auto found = mProductActions.find(name);
    return found == mProductActions.end() ? nullptr : found->second(element, title);
}

// Builds nothing: it notes the request and accepts the element unless a test has put its name in
// mRefusedShared.
bool SkinTestBuilder::BuildProductSharedComponent(UI::XmlNode* element)
{
    const std::string name(element->name(), element->name_size());
    mProductRequests.push_back(name);
    return !mRefusedShared.count(name);
}

GalleryPictures::GalleryPictures()
{
    // The sliders' pictures.
    mTree.WriteKnobStrip("gallery/knob_64.png", 64, 48, juce::Colour(0xff1abc9c));
    mTree.WriteKnobStrip("gallery/small_knob_32.png", 32, 32, juce::Colour(0xffe67e22));
    // The hoverable knob's strip while the pointer is over it: a larger dial.
    mTree.WriteKnobStrip("gallery/knob_glow_64.png", 64, 60, juce::Colour(0xff48e0d0));
    mTree.WriteFaderCap("gallery/fader_cap.png", 24, 12);
    // The legacy curve editors' handles: a ring, brighter while dragged.
    for (const bool hover : {false, true}) {
        juce::Image handle(juce::Image::ARGB, 14, 14, true, juce::SoftwareImageType());
        juce::Graphics g(handle);
        g.setColour(hover ? juce::Colour(0xffffffff) : juce::Colour(0xffe8edf2));
        // A light disc 12 pixels wide, then a blue one 6 wide on the same centre, which leaves a
        // light ring 3 pixels thick.
        g.fillEllipse(1.0f, 1.0f, 12.0f, 12.0f);
        g.setColour(juce::Colour(0xff2e86c1));
        g.fillEllipse(4.0f, 4.0f, 6.0f, 6.0f);
        mTree.WritePng(hover ? "gallery/legacy_point_hover.png" : "gallery/legacy_point.png", handle);
    }
    // The local preset panel's shipped presets: one at the top, two in a folder.
    const auto localPreset = [this](const std::string& relative, const std::vector<std::string>& values) {
        // The count is taken from the list itself, so it agrees with the param elements that
        // follow: three values give nb-params="3". Names and values go in without escaping, so
        // they must not hold characters that are special in XML.
        std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n\t<protection flag=\"Factory\"/>\n"
                           "\t<size nb-params=\"" +
                           std::to_string(values.size()) + "\"/>\n";
        for (const std::string& value : values)
            text += "\t<param value=\"" + value + "\"/>\n";
        mTree.WriteBytes("gallery_localpresets/" + relative, text + "</rootnode>\n");
    };
    // These three values are also the starting values of Gallery_LpAttack, Gallery_LpDecay and
    // Gallery_LpSustain in AddGalleryParameters, where the preset name starts as "Soft pluck". A
    // change here needs the same change there, or the panel names a preset that its values do not
    // match.
    localPreset("envelope/Factory/Soft pluck.env", {"0.050000", "0.300000", "0.400000"});
    localPreset("envelope/Factory/Pads/Slow swell.env", {"0.800000", "0.500000", "0.900000"});
    localPreset("envelope/Factory/Pads/Wide pad.env", {"0.600000", "0.700000", "0.750000"});
    // The two shapes pair in the same way with Gallery_LpShapeA at 0.25 and Gallery_LpShapeB at
    // 0.75.
    localPreset("shape/Factory/Saw.shp", {"0.250000"});
    localPreset("shape/Factory/Square.shp", {"0.750000"});
}

// Copies the gallery's source tree into the folder with its sub-folders, then adds the drawn
// pictures beside it. A source directory that does not exist makes the iterator throw, so a wrong
// PV_GALLERY_DIR stops the test here.
GallerySkin WriteGallerySkin(const SkinFolder& folder)
{
    namespace fs = std::filesystem;
    const fs::path source(PV_GALLERY_DIR);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file())
            continue;
        // Binary mode on purpose: the tree may hold more than text, and the bytes must arrive
        // unchanged.
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        // For an empty file this sets the stream's fail bit, but the string stays empty and the
        // file is still written.
        text << in.rdbuf();
        folder.Write(fs::relative(entry.path(), source).string(), text.str());
    }
    // The wave drawer's bars: a drawbar with a light cap, one picture per bar.
    for (int i = 1; i <= 8; ++i) {
        juce::Image bar(juce::Image::ARGB, 18, 60, true);
        juce::Graphics g(bar);
        g.setColour(juce::Colour(0xff1f6f8b));
        // The body is 14 wide and starts at 2, so the 18 wide cap drawn after it stands out by 2
        // pixels on each side.
        g.fillRoundedRectangle(2.0f, 0.0f, 14.0f, 60.0f, 3.0f);
        g.setColour(juce::Colour(0xffe8edf2));
        g.fillRoundedRectangle(0.0f, 0.0f, 18.0f, 10.0f, 3.0f);
        folder.WritePng("gallery_wave/" + std::to_string(i) + ".png", bar);
    }
    // The pictures of the keyboards, meters, ribbon and lamp.
    folder.WritePianoKeyFolder("gallery_keys", 48, 25, 24, 120);
    folder.WriteSoftKeyPictures("gallery_soft/", 24, 120);
    // The pitch of 24, the height of 120 and the lower parts stay at their defaults. Notes 48 to
    // 72 are 15 white keys with 16 pictures each and 10 black keys with 2, so 260 pictures in all.
    KeyImageLayout eightKeys;
    eightKeys.mFirstNote = 48;
    eightKeys.mKeyCount = 25;
    WriteKeyImageFolder(folder.Path("gallery_eightkeys"), eightKeys);
    folder.WritePng("gallery_marker.png", 10, 24, juce::Colour(0xffffc040));
    folder.WritePng("gallery_lamp.png", 20, 20, juce::Colour(0xff5dade2));
    WriteCurveGalleryPictures(folder);
    for (int frame = 1; frame <= 11; ++frame) {
        juce::Image image(juce::Image::ARGB, 20, 100, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        // The bar grows from the bottom by 9 rows a frame: frame 1 lights rows 91 to 99, and frame
        // 11 lights 99 rows and leaves only the top one dark. No frame is fully unlit.
        const int lit = frame * 9;
        g.setColour(juce::Colour(0xff1c2630));
        g.fillRect(0, 0, 20, 100);
        // The whole bar changes colour with the frame, from mostly green to pure red at frame 11,
        // where the proportion reaches 1.
        g.setColour(juce::Colour(0xff2ecc71).interpolatedWith(juce::Colour(0xffe74c3c), frame / 11.0f));
        g.fillRect(2, 100 - lit, 16, lit);
        folder.WritePng("gallery_meter" + std::to_string(frame) + ".png", image);
    }
    // The pedal board's cables: a sagging cord with a plug at each end, as wide as the span it covers.
    const auto cable = [&folder](const std::string& name, int width, int height, juce::Colour colour) {
        juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        juce::Path cord;
        cord.startNewSubPath(4.0f, 4.0f);
        // The curve reaches only half way towards its control point, so that point may lie below
        // the picture. For a height of 20 it is at 24 and the cord's lowest point at 14, which
        // leaves room for the 3 pixel stroke.
        cord.quadraticTo(static_cast<float>(width) * 0.5f, static_cast<float>(height) * 1.6f - 8.0f,
                         static_cast<float>(width) - 4.0f, 4.0f);
        g.setColour(colour);
        g.strokePath(cord, juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour(juce::Colour(0xffbdc3c7));
        // Drawn after the cord, so that the plugs cover its ends, which lie at their centres.
        g.fillRect(0, 0, 8, 8);
        g.fillRect(width - 8, 0, 8, 8);
        folder.WritePng("gallery_cables/" + name + ".png", image);
    };
    cable("in1", 40, 26, juce::Colour(0xffe67e22));
    for (int i = 1; i <= 3; ++i) {
        // Each further output lies 72 pixels on, so the widths are 60, 132 and 204. The links
        // below use the same step, 72 and 144.
        cable("out" + std::to_string(i), 72 * (i - 1) + 60, 20, juce::Colour(0xff27ae60));
        cable("direct" + std::to_string(i), 72 * (i - 1) + 60, 20, juce::Colour(0xff8e44ad));
    }
    for (int k = 1; k <= 2; ++k)
        cable("link" + std::to_string(k), 72 * k, 22, juce::Colour(0xfff1c40f));
    cable("nostomp", 120, 20, juce::Colour(0xff3498db));
    cable("nostomp_direct", 120, 20, juce::Colour(0xff95a5a6));
    // The joystick's 5 x 5 positions: a well and the stick's head moved across it.
    for (int frame = 1; frame <= 25; ++frame) {
        juce::Image image(juce::Image::ARGB, 80, 80, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.setColour(juce::Colour(0xff0f1318));
        g.fillRoundedRectangle(2.0f, 2.0f, 76.0f, 76.0f, 10.0f);
        g.setColour(juce::Colour(0xff3d4a57));
        g.drawRoundedRectangle(2.0f, 2.0f, 76.0f, 76.0f, 10.0f, 1.5f);
        // Frames run along a row first: frame 8 is column 2 of row 1, so the head is at 40, 28.
        // Frame 13 is the centre. The head's centre stays between 16 and 64, so with its radius of
        // 9 it keeps inside the well.
        const float x = 16.0f + 12.0f * static_cast<float>((frame - 1) % 5);
        const float y = 16.0f + 12.0f * static_cast<float>((frame - 1) / 5);
        g.setColour(juce::Colour(0xff566573));
        g.drawLine(40.0f, 40.0f, x, y, 4.0f);
        g.setColour(juce::Colour(0xff1abc9c));
        g.fillEllipse(x - 9.0f, y - 9.0f, 18.0f, 18.0f);
        // The frame number follows the 25 directly, without a separator: frame 1 is
        // gallery_joystick_251.png and frame 25 is gallery_joystick_2525.png.
        folder.WritePng("gallery_joystick_25" + std::to_string(frame) + ".png", image);
    }
    // The modulation matrix's cells, lit and dark.
    for (const bool on : {true, false}) {
        juce::Image cell(juce::Image::ARGB, 14, 14, true, juce::SoftwareImageType());
        juce::Graphics g(cell);
        g.setColour(on ? juce::Colour(0xffe67e22) : juce::Colour(0xff2c3e50));
        g.fillRoundedRectangle(1.0f, 1.0f, 12.0f, 12.0f, 3.0f);
        folder.WritePng(on ? "gallery_cell_On.png" : "gallery_cell_Off.png", cell);
    }
    // The switch picture of the slider behaviours: a dark disc with an "off" bar.
    {
        juce::Image off(juce::Image::ARGB, 44, 44, true, juce::SoftwareImageType());
        juce::Graphics g(off);
        g.setColour(juce::Colour(0xff2c3e50));
        g.fillEllipse(3.0f, 3.0f, 38.0f, 38.0f);
        g.setColour(juce::Colour(0xffe74c3c));
        // 20 by 6 pixels around 22, 22, the centre of the disc.
        g.fillRoundedRectangle(12.0f, 19.0f, 20.0f, 6.0f, 3.0f);
        folder.WritePng("gallery_switch.png", off);
    }
    // The two skin files are only named here, so they must be among the files copied at the start.
    // The pictures are held by a shared pointer, so copies of the returned value keep the same set
    // alive.
    return {folder.Path("gallery_gui.xml"), folder.Path("instrument/gui/skin/gallery_instrument_gui.xml"),
            std::make_shared<GalleryPictures>()};
}

// A fragment without an XML declaration, to be placed inside a skin. The raw string keeps the
// quotes unescaped and begins with a line break. The child titles all start with the popup's own
// title, so a renamed popup needs its children renamed too. The three 80 wide buttons stand 20
// apart, which fills the 320 width with a margin of 20 on either side.
const char* const kMessagePopupElement = R"xml(
    <message-popup title="MessagePopup" x="0" y="0" w="320" h="140" hide="1" bg-color="ff2c3e50"
                   rounded-corners="1" rounded-corners-size="6">
      <icon-button title="MessagePopup Title" x="0" y="0" w="320" h="34" icon-font="Norvane.ttf"
                   icon-fontsize="16" fontsize="16" text-color="ffe8edf2" bg-color="ff34495e"/>
      <label title="MessagePopup Message" x="20" y="40" w="280" h="40" fontsize="14" text-color="ffdfe6ee"
             text-justify="tl"/>
      <button title="MessagePopup Buttons 1" x="20" y="100" w="80" h="28" fontsize="13" bg-color="ff1abc9c"
              text-color="ff10161c"/>
      <button title="MessagePopup Buttons 2" x="120" y="100" w="80" h="28" fontsize="13" bg-color="ff3d566e"
              text-color="ffe8edf2"/>
      <button title="MessagePopup Buttons 3" x="220" y="100" w="80" h="28" fontsize="13" bg-color="ff3d566e"
              text-color="ffe8edf2"/>
    </message-popup>
)xml";

namespace {

// The sample loader's samples manager: one sample parameter, no files.
struct GallerySamples {
    // Must stay before the manager, which receives its address: members are built in this order
    // and destroyed in reverse, so the host outlives the manager.
    FakeSamplesHost mHost;
    // 5441 is also the id under which AddGalleryParameters adds Gallery_Sample, so the two must
    // change together.
    WrapperLib::SamplesManager mManager{&mHost, {5445}, {5441}, {5444}, "/gallery-samples"};
};

} // namespace

// Each id passes through GlobalParamId with the slot, so the same local numbers can serve several
// instruments. The local ids 6750 to 6796 are used without a gap; a new block has to start after
// them.
void AddInstrumentGalleryParameters(TestUIBuilder& builder, int32_t slot)
{
    // The legacy velocity editor (6750-6770): four note velocities shared by
    // the 128 note entries, the count, eight point pairs.
    for (int i = 0; i < 4; ++i)
        builder.AddContinuous(GlobalParamId(slot, 6750 + i), "GalleryLegacy_Vel" + std::to_string(i), 0.0f);
    builder.AddDiscrete(GlobalParamId(slot, 6754), "GalleryLegacy_VelCount",
                        {"0", "1", "2", "3", "4", "5", "6", "7", "8"}, 4.0f / 8.0f);
    // Four pairs, which agrees with the count of 4 chosen above: 0, 0 then 0.3, 0.55 then 0.65,
    // 0.8 then 1, 1. The remaining eight values are set to 0.
    const float points[] = {0.0f, 0.0f, 0.3f, 0.55f, 0.65f, 0.8f, 1.0f, 1.0f};
    for (int i = 0; i < 16; ++i)
        builder.AddContinuous(GlobalParamId(slot, 6755 + i), "GalleryLegacy_VelP" + std::to_string(i),
                              i < 8 ? points[i] : 0.0f);
    // The legacy equaliser (6771-6784): a low cut, a mid boost, a narrow cut, a high shelf.
    const float eq[] = {0.2f, 0.3f, 1.0f, 0.35f, 0.75f, 0.4f, 1.0f, 0.65f, 0.35f, 0.8f, 1.0f, 0.8f, 0.6f, 1.0f};
    for (int i = 0; i < 14; ++i)
        builder.AddContinuous(GlobalParamId(slot, 6771 + i), "GalleryLegacy_EQ" + std::to_string(i), eq[i]);
    // The organ envelope (6785-6794): four points, an attack-decay-release
    // shape with a bent decay, all active, the cursor running.
    const float organ[4][2] = {{0.0f, 0.5f}, {0.08f, 1.0f}, {0.45f, 0.7f}, {1.0f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        FakeParameter& point = builder.AddData(GlobalParamId(slot, 6785 + i), "GalleryOrgan_P" + std::to_string(i), 8);
        // A point is two floats, so 8 bytes. The size is set before the copy, so that the write
        // stays inside the block.
        point.mData.resize(8);
        std::memcpy(point.mData.data(), organ[i], 8);
    }
    const float tensions[4] = {0.0f, -3.0f, 2.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
        builder.AddContinuous(GlobalParamId(slot, 6789 + i), "GalleryOrgan_S" + std::to_string(i), tensions[i]);
    builder.AddContinuous(GlobalParamId(slot, 6793), "EnvelopLastActivePointIndex", 1.0f);
    builder.AddContinuous(GlobalParamId(slot, 6794), "GalleryOrgan_Trigger", 1.0f);
    // The expander's note curve (6795, 6796): its block and its table; its
    // note entries share the velocity editor's four.
    FakeParameter& curve = builder.AddData(GlobalParamId(slot, 6795), "GalleryQuillon_Curve", 384);
    // Zeroed first, so that the places after the four points read as 0 and not as leftovers.
    curve.mData.assign(384, 0);
    // The block begins with a 4 byte count, followed by the arrays at 4, 132 and 260. The first
    // two are 128 bytes apart, room for 32 floats each, and the last has 124 bytes, room for 31.
    // That fits one bend per segment: four points here have three bends.
    const uint32_t count = 4;
    const float xs[4] = {0.0f, 0.3f, 0.7f, 1.0f};
    const float ys[4] = {0.75f, 0.3f, 0.45f, 0.2f};
    const float bends[3] = {1.5f, -2.0f, 0.0f};
    std::memcpy(curve.mData.data(), &count, 4);
    std::memcpy(curve.mData.data() + 4, xs, sizeof xs);
    std::memcpy(curve.mData.data() + 132, ys, sizeof ys);
    std::memcpy(curve.mData.data() + 260, bends, sizeof bends);
    builder.AddData(GlobalParamId(slot, 6796), "GalleryQuillon_Table", 512);
}

// Uses fixed ids, unlike the instrument gallery, so the set belongs in a builder once. The editor
// galleries called along the way add their own parameters to the same builder, and a new id must
// keep clear of theirs as well.
void AddGalleryParameters(TestUIBuilder& builder)
{
    builder.AddContinuous(1, "Osc1_Level", 0.25f);
    // The block selector, copier, exclusive sources and voice groups (7200-7299).
    builder.AddDiscrete(7200, "Gallery_BehEnvSelect", {"Env 1", "Env 2", "Env 3"}, 0.0f);
    const float attacks[] = {0.006f, 0.12f, 0.45f};
    const float decays[] = {0.2f, 0.35f, 0.9f};
    for (int env = 0; env < 3; ++env) {
        const std::string prefix = "Gallery_BehEnv" + std::to_string(env + 1);
        // Attack and decay alternate: envelope 1 has 7201 and 7202, envelope 2 has 7203 and 7204,
        // envelope 3 has 7205 and 7206.
        builder.AddContinuous(7201 + 2 * env, prefix + "_Attack", attacks[env], 0.01);
        builder.AddContinuous(7202 + 2 * env, prefix + "_Decay", decays[env], 0.25);
    }
    builder.AddContinuous(7210, "Gallery_BehCopySel1", 1.0f);
    builder.AddContinuous(7211, "Gallery_BehCopySel2", 0.0f);
    builder.AddContinuous(7212, "Gallery_BehCopySel3", 0.0f);
    builder.AddDiscrete(7213, "Gallery_BehPastePos", {"None", "Env 1", "Env 2", "Env 3"}, 2.0f / 3.0f);
    // One list for three selectors, which start on different entries: A on LFO, B on Envelope and
    // C on Off.
    const std::vector<std::string> modSources = {"Off", "LFO", "Envelope", "Velocity"};
    builder.AddDiscrete(7220, "Gallery_BehSrcA", modSources, 1.0f / 3.0f);
    builder.AddDiscrete(7221, "Gallery_BehSrcB", modSources, 2.0f / 3.0f);
    builder.AddDiscrete(7222, "Gallery_BehSrcC", modSources, 0.0f);
    // The edited group is G1; voice 1 belongs to it and voice 2 starts in G2, so both cases are on
    // view.
    builder.AddDiscrete(7230, "Gallery_BehEditedGroup", {"G1", "G2"}, 0.0f);
    builder.AddDiscrete(7231, "Gallery_BehV1_Group", {"G1", "G2"}, 0.0f);
    builder.AddDiscrete(7232, "Gallery_BehV2_Group", {"G1", "G2"}, 1.0f);
    builder.AddContinuous(2, "Osc2_Level", 0.5f);
    builder.AddContinuous(3, "Gallery_Link", 1.0f);
    builder.AddData(4, "Gallery_Record", 8);
    builder.AddDiscrete(5, "Gallery_Mode", {"Warm", "Bright", "Dark"}, 0.5f);
    builder.AddContinuous(5301, "Gallery_Cutoff", 0.5f, 0.5, "Hz").mMapping = MappingTools::Mapping(20.0f, 20000.0f);
    builder.AddContinuous(5302, "Gallery_Progress", 0.0f);
    builder.AddData(5303, "Gallery_Folder", 256);
    // One value for each of the eight bars whose pictures WriteGallerySkin numbers 1 to 8.
    const float wave[] = {0.5f, 0.8f, 0.95f, 0.8f, 0.5f, 0.2f, 0.05f, 0.2f};
    for (int i = 0; i < 8; ++i)
        builder.AddContinuous(5311 + i, "Gallery_Bar" + std::to_string(i + 1), wave[i], 0.5);
    // As many keys as the keyboards drawn by WriteGallerySkin; they take the ids 100 to 124.
    for (int key = 0; key < 25; ++key)
        builder.AddContinuous(100 + key, "Gallery_Key" + std::to_string(key));
    builder.AddContinuous(30, "Gallery_Level", 0.3f);
    builder.AddContinuous(31, "Gallery_Bend", 0.5f);
    builder.AddContinuous(32, "Gallery_Lamp", 0.0f);
    builder.AddDiscrete(6, "Gallery_Transpose", {"-12", "-7", "0", "7", "12"}, 0.0f);
    builder.AddContinuous(21, "Gallery_Resonance", 0.3f, 0.0);
    builder.AddContinuous(22, "Gallery_Pan", 0.7f, 0.5);
    // The patch cables: Cutoff on Env, Pitch unplugged, Pan on LFO.
    const std::vector<std::string> sources = {"Off", "LFO", "Env", "Velocity"};
    // The rulers, clock, voice lamps and shape display.
    builder.AddDiscrete(5601, "Gallery_Rate", {"1/32", "1/16T", "1/16", "1/8T", "1/8", "1/4T", "1/4"}, 4.5f / 7.0f);
    builder.AddContinuous(5602, "Gallery_Phase", 0.3f);
    builder.AddContinuous(5603, "Gallery_Voice", 0.0f);
    builder.AddContinuous(5604, "Gallery_LfoShape", 0.25f);
    builder.AddContinuous(5605, "Gallery_LfoPhase", 0.0f);
    // The modulation matrix (ids 8600-8699; the curve editors hold 6000-6241):
    // the Envelope chosen; it modulates Sync and Glide, the LFO Glide.
    builder.AddDiscrete(8600, "Gallery_ModSource", {"None", "LFO", "Envelope", "Velocity"}, 0.5f);
    const char* const modDests[] = {"Gallery_ModSync", "Gallery_ModRing", "Gallery_ModGlide", "Gallery_ModMono"};
    // Only the second entry, Gallery_ModRing, starts on.
    for (int d = 0; d < 4; ++d)
        builder.AddDiscrete(8601 + d, modDests[d], {"Off", "On"}, d == 1 ? 1.0f : 0.0f);
    // The amounts go by destination, three sources to each: index 1 is Sync from the Envelope, 6
    // is Glide from the LFO and 7 is Glide from the Envelope. The names count from 1, so these are
    // Gallery_ModAmount2, 7 and 8.
    for (int i = 0; i < 12; ++i)
        builder.AddDiscrete(8610 + i, "Gallery_ModAmount" + std::to_string(i + 1), {"Off", "On"},
                            i == 1 || i == 7 || i == 6 ? 1.0f : 0.0f);
    builder.AddDiscrete(8630, "Gallery_ModGlideFeedback", {"Off", "Assigned off", "Assigned on", "On"}, 0.0f);
    builder.AddDiscrete(5901, "Gallery_CableA", sources, 2.0f / 3.0f);
    builder.AddDiscrete(5902, "Gallery_CableB", sources, 0.0f);
    builder.AddDiscrete(5903, "Gallery_CableC", sources, 1.0f / 3.0f);
    builder.AddContinuous(5904, "Gallery_JoyX", 0.8f, 0.5);
    builder.AddContinuous(5905, "Gallery_JoyY", 0.7f, 0.5);
    builder.AddContinuous(5906, "Gallery_RouteA", 0x29);
    builder.AddContinuous(5907, "Gallery_RouteB", 0x86);
    // Two effect slots: Delay then Chorus, Phaser waiting.
    const std::vector<std::string> effects = {"Chorus", "Delay", "Phaser", "Empty"};
    builder.AddDiscrete(5908, "Gallery_SlotA", effects, 1.0f / 3.0f);
    builder.AddDiscrete(5909, "Gallery_SlotB", effects, 0.0f);
    // The middle of five entries, "0".
    builder.AddDiscrete(23, "Gallery_Octave", {"-2", "-1", "0", "+1", "+2"}, 0.5f);
    for (int32_t i = 0; i < 4; ++i)
        builder.AddContinuous(24 + i, "Gallery_Step" + std::to_string(i + 1), 0.2f + 0.2f * static_cast<float>(i));
    builder.AddContinuous(static_cast<int32_t>(WrapperLib::kParamIdCpu), "CPU", 0.3f);
    builder.AddContinuous(5401, "Gallery_Lfo", 0.5f);
    builder.AddContinuous(5402, "Gallery_Drawer", 1.0f);
    // The hoverable knob and the stackable jacks.
    builder.AddContinuous(6700, "Gallery_Glow", 0.6f);
    builder.AddDiscrete(6701, "Gallery_StackIn", sources, 0.0f);
    builder.AddContinuous(6702, "Gallery_StackAmount", 0.5f, 0.5);
    AddEditorBaseGallery(builder);
    AddEnvelopeEditorGallery(builder);
    // A split zone from C3 to B4 with its root on E3, and the pads' vowel.
    builder.AddContinuous(5411, "Gallery_ZoneFirst", 48.0f / 127.0f);
    // Note numbers are given as a share of 127, so B4 is 71 / 127, about 0.56.
    builder.AddContinuous(5412, "Gallery_ZoneLast", 71.0f / 127.0f);
    builder.AddContinuous(5413, "Gallery_ZoneRoot", 52.0f / 127.0f);
    builder.AddContinuous(5414, "Gallery_PadX", 0.7f);
    builder.AddContinuous(5415, "Gallery_PadY", 0.65f);
    // The step grid: 4 rows of 16 steps, a few notes with their note numbers and velocities.
    builder.AddContinuous(5421, "Gallery_RollRunning", 1.0f);
    // Steps count from 0, so the last of sixteen is 15 and this is step 6.
    builder.AddContinuous(5422, "Gallery_RollStep", 6.0f / 15.0f);
    builder.AddContinuous(5423, "Gallery_RollInStep", 0.5f);
    // Takes a sparse list of cells, numbered row x 16 + step, and leaves the others at 0. The
    // block is 64 floats, 256 bytes. The copy is as long as the parameter's own data, so it relies
    // on AddData having made exactly the size asked for.
    const auto grid = [&builder](int32_t id, const std::string& name, const std::map<int, float>& cells) {
        std::vector<float> values(4 * 16, 0.0f);
        for (const auto& [cell, value] : cells)
            values[static_cast<size_t>(cell)] = value;
        FakeParameter& parameter = builder.AddData(id, name, values.size() * sizeof(float));
        std::memcpy(parameter.mData.data(), values.data(), parameter.mData.size());
    };
    // The three grids must name the same five cells, since a note's state, number and velocity are
    // read from separate blocks. 16 + 2 is row 1, step 2.
    grid(5424, "Gallery_RollState", {{0, 2.0f}, {5, 2.0f}, {16 + 2, 4.0f}, {32 + 8, 3.0f}, {48 + 12, 2.0f}});
    grid(5425, "Gallery_RollNote", {{0, 0.47f}, {5, 0.5f}, {16 + 2, 0.43f}, {32 + 8, 0.5f}, {48 + 12, 0.87f}});
    grid(5426, "Gallery_RollVelocity", {{0, 1.0f}, {5, 0.5f}, {16 + 2, 0.8f}, {32 + 8, 0.35f}, {48 + 12, 1.0f}});
    builder.AddDiscrete(5430, "Gallery_Partial", {"None", "1", "2", "3", "4"}, 0.5f);
    for (int32_t i = 0; i < 4; ++i)
        builder.AddContinuous(5431 + i, "Gallery_PartialSel" + std::to_string(i + 1));
    builder.AddData(5441, "Gallery_Sample", 512);
    builder.AddContinuous(5442, "Gallery_Decay", 0.21f);
    builder.AddContinuous(5443, "Gallery_ResetSteps", 0.0f);
    // The local preset panel: an envelope's three values with the name of its
    // preset, and two shape blocks chosen by a selector (ids from 6160: the
    // curve editors hold 6000 to 6136).
    const auto presetName = [&builder](int32_t id, const std::string& name, const std::string& text) {
        // The copy does not check the length, so a name must fit the 32 bytes; "Soft pluck" takes
        // 10.
        FakeParameter& parameter = builder.AddData(id, name, 32);
        std::copy(text.begin(), text.end(), parameter.mData.begin());
    };
    builder.AddContinuous(6160, "Gallery_LpAttack", 0.05f);
    builder.AddContinuous(6161, "Gallery_LpDecay", 0.3f);
    builder.AddContinuous(6162, "Gallery_LpSustain", 0.4f);
    presetName(6163, "Gallery_LpName", "Soft pluck");
    // In the upper half of two entries, so the second oscillator is chosen, whose shape and name
    // are the B pair below.
    builder.AddDiscrete(6164, "Gallery_LpBlock", {"Oscillator 1", "Oscillator 2"}, 0.75f);
    builder.AddContinuous(6165, "Gallery_LpShapeA", 0.25f);
    builder.AddContinuous(6166, "Gallery_LpShapeB", 0.75f);
    presetName(6167, "Gallery_LpShapeNameA", "Saw");
    presetName(6168, "Gallery_LpShapeNameB", "Square");
    // The context keeps a plain pointer to the manager, so the object must outlive any builder
    // that uses it. Being static, it is made on the first call and lives until the program ends;
    // state left in it by one test is seen by the next.
    static GallerySamples samples;
    builder.GetContext().mSamplesManager = &samples.mManager;
    // The step sequencer: six of eight steps playing, step 3 on, step 5 accented and
    // linked to step 6; a drive half way and a large, lightly filled room.
    builder.AddContinuous(5501, "Gallery_SeqLength", 4.0f / 6.0f);
    // Half way through the third of eight steps, so the value does not sit on the border between
    // two of them.
    builder.AddContinuous(5502, "Gallery_SeqCurrent", 2.5f / 8.0f);
    const float sequence[] = {0.8f, 0.35f, 0.6f, 0.95f, 0.5f, 0.7f, 0.25f, 0.45f};
    // Index 4 is step 5, the only one with its link and its accent on. The ids run in three
    // groups: links from 5503, accents from 5511 and levels from 5521.
    for (int32_t i = 0; i < 8; ++i) {
        builder.AddContinuous(5503 + i, "Gallery_SeqLink" + std::to_string(i + 1), i == 4 ? 1.0f : 0.0f);
        builder.AddContinuous(5511 + i, "Gallery_SeqAccent" + std::to_string(i + 1), i == 4 ? 1.0f : 0.0f);
        builder.AddContinuous(5521 + i, "Gallery_SeqStep" + std::to_string(i + 1), sequence[i]);
    }
    // The pedal board: the drive pedal and the delay in the last slot, to the amplifier.
    builder.AddDiscrete(5534, "Gallery_FxOutput", {"Direct", "Amp"}, 0.75f);
    // Values are picked from well inside an entry's range: 0.75 is in the upper half of two, which
    // gives Drive, and the 0.9 below is in the last third of three, which gives Delay.
    builder.AddDiscrete(5535, "Gallery_FxPedal", {"None", "Drive"}, 0.75f);
    builder.AddDiscrete(5536, "Gallery_FxEffect1", {"None", "Chorus", "Delay"}, 0.0f);
    builder.AddDiscrete(5537, "Gallery_FxEffect2", {"None", "Chorus", "Delay"}, 0.9f);
    builder.AddDiscrete(5538, "Gallery_Stomp", {"Flanger", "Phaser"}, 0.75f);
    builder.AddContinuous(5531, "Gallery_Drive", 0.5f);
    builder.AddContinuous(5532, "Gallery_RoomSize", 0.7f);
    builder.AddContinuous(5533, "Gallery_RoomFill", 0.4f);
    AddCurveEditorGallery(builder);
    // The slider behaviours: a magnetic centre, one knob at its default (hidden)
    // and one fading with its value, a mapped sensitivity, a value between two
    // bounds, a level switched off below zero and a rate at its switch.
    builder.AddContinuous(7501, "Gallery_Magnetic", 0.5f, 0.5);
    // The value equals the default of 0.5 given after it, which is the state in which this knob is
    // hidden. Another value on either side would make it show.
    builder.AddContinuous(7502, "Gallery_Hidden", 0.5f, 0.5);
    builder.AddContinuous(7503, "Gallery_Varying", 0.35f, 0.0);
    builder.AddContinuous(7504, "Gallery_Mapped", 0.35f, 0.5);
    // Has to start between Gallery_Lower at 0.2 and Gallery_Upper at 0.8 to show a value that lies
    // within its bounds.
    builder.AddContinuous(7505, "Gallery_Constrained", 0.45f);
    builder.AddContinuous(7506, "Gallery_Upper", 0.8f);
    builder.AddContinuous(7507, "Gallery_Lower", 0.2f);
    // The level keeps 0.6 while its switch below is at 0, so the picture shows a switched-off
    // control that still has a value.
    builder.AddContinuous(7508, "Gallery_SwitchLevel", 0.6f);
    builder.AddContinuous(7509, "Gallery_SwitchOn", 0.0f);
    builder.AddContinuous(7510, "Gallery_SwitchRate", 0.0f);
    builder.AddContinuous(7511, "Gallery_SwitchRateOn", 1.0f);
    // The slider features: a fader, ghosts, modulated knobs with their amounts, two-value knobs.
    builder.AddContinuous(7401, "Gallery_FeatFader", 0.6f, 0.5);
    builder.AddContinuous(7402, "Gallery_FeatGhost", 0.35f);
    builder.AddContinuous(7403, "Gallery_FeatModDest", 0.4f);
    builder.AddContinuous(7404, "Gallery_FeatModAmount", 0.75f, 0.5);
    builder.AddContinuous(7405, "Gallery_FeatFeedback", 0.55f);
    // The two values of the double knob are set well apart, so that they can be told from each
    // other in the picture.
    builder.AddContinuous(7406, "Gallery_FeatDoubleMain", 0.3f);
    builder.AddContinuous(7407, "Gallery_FeatDoubleSecond", 0.8f);
    builder.AddContinuous(7408, "Gallery_FeatReset", 0.2f, 0.0);
    builder.AddContinuous(7409, "Gallery_FeatGhostKnob", 0.25f);
    builder.AddContinuous(7410, "Gallery_FeatDmDest", 0.6f);
    builder.AddContinuous(7411, "Gallery_FeatDmAmount", 0.35f, 0.5);
    builder.AddContinuous(7412, "Gallery_FeatDmSecond", 0.15f);
    builder.AddContinuous(7413, "Gallery_FeatBarDest", 0.3f);
    builder.AddContinuous(7414, "Gallery_FeatBarAmount", 0.8f, 0.5);
    builder.AddContinuous(7415, "Gallery_FeatGhostBar", 0.45f);
}

// Splits the file at commas and returns the distinct names in sorted order. Empty entries are
// skipped, so "a,,b" gives a and b, and a file that cannot be opened gives an empty set. Nothing
// is trimmed: a space or line break next to a comma stays part of the name.
std::set<std::string> ReadUsedElements(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::set<std::string> names;
    std::string name;
    while (std::getline(in, name, ','))
        if (!name.empty())
            names.insert(name);
    return names;
}

} // namespace Norvane::Test
