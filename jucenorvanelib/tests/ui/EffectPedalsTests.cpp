// The effect pedals, the stomps and the stomp cable on built skins over fake
// parameters, with cable pictures written here: the slot, link and cable
// table, the bypass cables, an effect chosen twice (cleared or swapped, both
// written as a user's edit), a skin with fewer numbered pictures than slots,
// the stop-loading fill and reset, the panel's button switched on, the
// creation errors, and the pedal board painted and kept as a snapshot.
#include "FixturePictures.h"
#include "ImageProbes.h"
#include "LogCapture.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/Button.h"
#include "widgets/EffectPedals.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Runs the pedal and stomp widgets on small skins put together from strings, with parameters held
// by a fake builder. A test moves a parameter with Set, then reads back three things: which cables
// or panels are visible, the parameter values, and the edits the widget wrote in reply. Parameters
// belong to the builder, so a test that replaces mBuilder calls AddParameters again before it
// builds a skin that names them. Pointers to widgets end with the builder they came from.
constexpr int32_t kOutputId = 600;
constexpr int32_t kPedalId = 601;
// The ids of the three slots follow each other, so kEffectId + k addresses effect k. The pedal
// takes slot 0 of the chain, which puts effect k in slot k + 1.
constexpr int32_t kEffectId = 602; // three effect slots: 602, 603, 604

// Consecutive as well, but here kStompId + k is slot k itself, as no pedal comes first.
constexpr int32_t kStompId = 700; // three stomp slots: 700, 701, 702
constexpr int32_t kStartId = 710;
constexpr int32_t kStopId = 711;
constexpr int32_t kChorusDepthId = 720;
constexpr int32_t kFlangerDepthId = 721;

// Gives the middle of an item's share of the range from 0 to 1, well away from the borders with
// its neighbours: Item(1, 3) = 1.5 / 3 = 0.5 and Item(3, 4) = 3.5 / 4 = 0.875.
float Item(int index, int count)
{
    return (static_cast<float>(index) + 0.5f) / static_cast<float>(count);
}

// Holds the skin folder, the builder and the last error for all tests here. Build writes and loads
// a skin; BuildPedals and BuildStomps wrap it and return the widget, or null when the build
// failed.
class EffectChainTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        StartGuiFramework();
        // The picture names are the same in each test, so the cache is emptied to have the files
        // just written here read afresh.
        NorvaneImageManager::GetInstance().ClearCache();
        mFolder.WritePng("cables/in1.png", 40, 30, juce::Colour(0xffe67e22));
        // Files are numbered from 1 and slots from 0: slot 3 uses out4.png or direct4.png. The
        // widths grow by 10 with the number, so a picture in the wrong slot changes the bounds.
        for (int i = 1; i <= 4; ++i) {
            mFolder.WritePng("cables/out" + std::to_string(i) + ".png", 30 + 10 * i, 20, juce::Colour(0xff27ae60));
            mFolder.WritePng("cables/direct" + std::to_string(i) + ".png", 30 + 10 * i, 20, juce::Colour(0xff8e44ad));
        }
        // The number is the distance between the two slots, at most 3 in a chain of four. The
        // widths are 60, 160 and 260.
        for (int k = 1; k <= 3; ++k)
            mFolder.WritePng("cables/link" + std::to_string(k) + ".png", 100 * k - 40, 16, juce::Colour(0xfff1c40f));
        mFolder.WritePng("cables/nostomp.png", 120, 14, juce::Colour(0xff3498db));
        mFolder.WritePng("cables/nostomp_direct.png", 120, 14, juce::Colour(0xff95a5a6));
        AddParameters();
    }
    void TearDown() override
    {
        // The widgets go first, while the image cache and the framework they use still exist.
        mBuilder.reset();
        NorvaneImageManager::GetInstance().ClearCache();
        StopGuiFramework();
    }
    void AddParameters()
    {
        // Starts on Amp, so the first cable seen in PedalCables is the one for the normal output
        // and not the direct one.
        mBuilder->AddDiscrete(kOutputId, "Fx_Output", {"Direct", "Amp"}, 0.75f);
        mBuilder->AddDiscrete(kPedalId, "Fx_Pedal", {"None", "Drive", "Wah"}, 0.0f);
        for (int k = 0; k < 3; ++k)
            mBuilder->AddDiscrete(kEffectId + k, "Fx_Effect" + std::to_string(k + 1),
                                  {"None", "Chorus", "Delay", "Reverb"}, 0.0f);
        // Five items, so item i sits at i / 4: 0.25 is Chorus, 0.5 Delay, 0.75 Flanger. The tests
        // write and expect these exact values.
        for (int k = 0; k < 3; ++k)
            mBuilder->AddDiscrete(kStompId + k, "Stomp_Slot" + std::to_string(k + 1),
                                  {"Empty", "Chorus", "Delay", "Flanger", "Phaser"}, 0.0f);
        mBuilder->AddContinuous(kStartId, "Start Loading Stomps");
        mBuilder->AddContinuous(kStopId, "Stop Loading Stomps");
        // The current value 0.9 differs from the default 0.3 on purpose of the test: a reset is
        // visible only if the two are apart. The same holds for 0.8 and 0.2 on the next line.
        mBuilder->AddContinuous(kChorusDepthId, "Chorus_Depth", 0.9f, 0.3);
        mBuilder->AddContinuous(kFlangerDepthId, "Flanger_Depth", 0.8f, 0.2);
    }

    bool Build(const std::string& body)
    {
        const std::string skin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><components x="0" y="0" w="420" h="160" bg-color="ff161b21">)" +
                                 body + "</components></rootnode>";
        // Cleared first, so that a message from an earlier failed build cannot be taken for this
        // one's.
        mLastError.clear();
        if (!mBuilder->BuildUI(mFolder.Write("chain_gui.xml", skin), "", true)) {
            mLastError = mBuilder->GetErrorText();
            return false;
        }
        return true;
    }
    // The pedal and effect children are listed in the order of the items of Fx_Pedal and
    // Fx_Effect, the empty choice first. They are written at x = 10, the position for slot 0; the
    // widget moves an effect by 100 for each slot. The slot count is passed as text because it
    // goes straight into the attribute.
    EffectPedals* BuildPedals(const std::string& nbSlots = "4")
    {
        std::string children;
        for (const char* pedal : {"Pedal Off", "Pedal Drive", "Pedal Wah"})
            children += std::string("<smartcomponent title=\"") + pedal +
                        "\" x=\"10\" y=\"60\" w=\"70\" h=\"80\" bg-color=\"ff7f8c8d\"/>";
        for (const char* effect : {"Effect None", "Effect Chorus", "Effect Delay", "Effect Reverb"})
            children += std::string("<smartcomponent title=\"") + effect +
                        "\" x=\"10\" y=\"60\" w=\"70\" h=\"80\" bg-color=\"ff34495e\"/>";
        const bool built = Build(R"(<effect-pedals title="Pedals" x="0" y="0" w="400" h="150" nb-slots=")" + nbSlots +
                                 R"(" slot-width="100" cable-in-img-path="cables/in" cable-out-img-path="cables/out"
            cable-direct-out-img-path="cables/direct" cable-link-img-path="cables/link"
            cable-nostomp-img-path="cables/nostomp" cable-nostomp-direct-img-path="cables/nostomp_direct">
            <multiple_params param="Fx_Output"/><multiple_params param="Fx_Pedal"/>
            <multiple_params param="Fx_Effect1"/><multiple_params param="Fx_Effect2"/><multiple_params param="Fx_Effect3"/>
            )" + children + "</effect-pedals>");
        // The widget is only searched for after a successful build. Null can mean a failed build
        // or a component of another type; mLastError tells more in the first case.
        return built ? dynamic_cast<EffectPedals*>(mBuilder->FindComponent("Pedals")) : nullptr;
    }
    // Panel names end in the slot number, counted from 1, as in EffectDelay2. Slot 1 gets four
    // panels and the others five: Phaser is missing there, which gives the tests an effect without
    // a panel in that slot. The extra child is for names that do not fit the pattern.
    Stomps* BuildStomps(const std::string& extraChild = {})
    {
        std::string children;
        const char* effects[] = {"Empty", "Chorus", "Delay", "Flanger"};
        for (int slot = 1; slot <= 3; ++slot)
            for (int e = 0; e < (slot == 1 ? 4 : 5); ++e) {
                // The array has four entries, so the fifth effect is named here instead of being
                // read past its end.
                const std::string name = std::string("Effect") + (e < 4 ? effects[e] : "Phaser") + std::to_string(slot);
                // Only three panels have content: the Chorus and Flanger panels of slot 1 hold a
                // fader for the reset test, and the Delay panel of slot 2 holds a toggle button.
                std::string inner;
                if (slot == 1 && e == 1)
                    inner = R"(<fader title="ChorusDepth" x="2" y="2" w="20" h="60" param="Chorus_Depth"/>)";
                if (slot == 1 && e == 3)
                    inner = R"(<fader title="FlangerDepth" x="2" y="2" w="20" h="60" param="Flanger_Depth"/>)";
                if (slot == 2 && e == 2)
                    inner = R"(<button title="DelayOn" x="2" y="2" w="30" h="16" toggle="1"/>)";
                children += "<smartcomponent title=\"" + name + "\" x=\"" + std::to_string((slot - 1) * 130) +
                            "\" y=\"0\" w=\"120\" h=\"70\">" + inner + "</smartcomponent>";
            }
        const bool built = Build(R"(<stomps title="Stomps" x="0" y="0" w="400" h="80" nb-effects="3" empty-index="0">
            <multiple_params param="Stomp_Slot1"/><multiple_params param="Stomp_Slot2"/><multiple_params param="Stomp_Slot3"/>
            <multiple_params param="Start Loading Stomps"/><multiple_params param="Stop Loading Stomps"/>
            )" + children + extraChild + "</stomps>");
        return built ? dynamic_cast<Stomps*>(mBuilder->FindComponent("Stomps")) : nullptr;
    }

    // The names and pictures of the cables shown.
    std::set<std::string> ShownCables(const EffectPedals& pedals)
    {
        // A set, so the comparison does not depend on the order in which the widget keeps its
        // cables.
        std::set<std::string> shown;
        for (SmartComponent* cable : pedals.GetAllCables())
            if (cable->isVisible()) {
                // Keeps what follows the last slash. Without a slash, rfind returns npos, and npos
                // + 1 wraps to 0, which leaves the whole path.
                const std::string path = cable->GetImageAttributeValue();
                shown.insert(cable->getName().toStdString() + " " + path.substr(path.rfind('/') + 1));
            }
        return shown;
    }
    // Changes the parameter from outside the widget. This adds no entry to mEdits itself, so
    // entries that appear after it come from the widget's reaction.
    void Set(int32_t id, float value) { mBuilder->SetValue(2, id, value); }
    // The result of Find is dereferenced at once, so the id must have been added by AddParameters.
    float Value(int32_t id) { return mBuilder->Find(id)->mValue; }
    // The gesture a widget wrote on a parameter: begin, the value, end.
    bool WroteAsUser(int32_t id, float value)
    {
        // Looks for three neighbouring entries anywhere in the history, so an older gesture with
        // the same value matches too. Values are compared exactly, which works because 0, 0.25,
        // 0.5 and 0.75 have exact floats.
        const auto& edits = mBuilder->mEdits;
        // Written as i + 2 < size, since size() - 2 would wrap to a huge number when there are
        // fewer than two edits.
        for (size_t i = 0; i + 2 < edits.size(); ++i)
            if (edits[i].mParamId == id && edits[i].mKind == FakeEdit::kBeginEdit &&
                edits[i + 1].mKind == FakeEdit::kSetValue && edits[i + 1].mParamId == id &&
                edits[i + 1].mValue == value && edits[i + 2].mKind == FakeEdit::kEndEdit)
                return true;
        return false;
    }

    SkinFolder mFolder;
    // Initialised from mFolder, so it must stay declared after it. Destruction runs in reverse and
    // releases the resources folder before the files go.
    ScopedResourcesFolder mResources{mFolder.Root()};
    std::unique_ptr<SkinTestBuilder> mBuilder = std::make_unique<SkinTestBuilder>();
    std::string mLastError;
};

// Follows one chain through its states: empty, then slots 0, 2 and 3 in use, with the output
// switched both ways. Slot 1 stays empty throughout, so a link has to skip it.
TEST_F(EffectChainTest, PedalCables)
{
    EffectPedals* pedals = BuildPedals();
    ASSERT_NE(pedals, nullptr) << mLastError;
    EXPECT_EQ(pedals->GetSlotCount(), 4);
    EXPECT_EQ(pedals->GetPedals().size(), 3u);
    EXPECT_EQ(pedals->GetEffects().size(), 4u);
    // The slot width over the widget width: 100 / 400.
    EXPECT_FLOAT_EQ(pedals->GetSlotRatio(), 0.25f);

    // No slot occupied: the bypass cable follows the output switch.
    EXPECT_EQ(ShownCables(*pedals), std::set<std::string>{"No Stomp Cable nostomp.png"});
    Set(kOutputId, 0.0f);
    EXPECT_EQ(ShownCables(*pedals), std::set<std::string>{"No Stomp Direct Cable nostomp_direct.png"});

    // Slots 0, 2 and 3: IN of slot 0, link 0 to 2 (two slots), link 2 to 3 (one) and OUT of slot 3.
    Set(kOutputId, 1.0f);
    // Fills slot 0 with Drive. The next two lines go to effects 1 and 2, which are slots 2 and 3,
    // with Delay at 2.5 / 4 = 0.625 and Reverb at 0.875.
    Set(kPedalId, Item(1, 3));
    Set(kEffectId + 1, Item(2, 4));
    Set(kEffectId + 2, Item(3, 4));
    EXPECT_EQ(pedals->GetActiveSlots(), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(ShownCables(*pedals), (std::set<std::string>{"In Cable 0 in1.png", "Link Cable 0 to 2 link2.png",
                                                           "Link Cable 2 to 3 link1.png", "Out Cable 3 out4.png"}));
    // Only the output cable changes its picture, from out4.png to direct4.png; the cable keeps its
    // name.
    Set(kOutputId, 0.0f);
    EXPECT_TRUE(ShownCables(*pedals).count("Out Cable 3 direct4.png")) << "DIRECT OUT after the switch";
    // The chosen pedal and effects are shown, the effects at their slot's pitch.
    EXPECT_TRUE(mBuilder->FindComponent("Pedal Drive")->isVisible());
    EXPECT_FALSE(mBuilder->FindComponent("Pedal Off")->isVisible());
    EXPECT_TRUE(mBuilder->FindComponent("Effect Reverb")->isVisible());
    // Written at x = 10 and moved to slot 3: 10 + 3 * 100 = 310. Delay in slot 2 lands on 210.
    EXPECT_EQ(mBuilder->FindComponent("Effect Reverb")->getX(), 310);
    EXPECT_EQ(mBuilder->FindComponent("Effect Delay")->getX(), 210);

    // Geometry of the first IN cable and the first OUT cable: S = 100, R = 80, Y = 60.
    EXPECT_EQ(pedals->GetInCable(0)->getBounds(), juce::Rectangle<int>(0, 100 / 6 + 60 - 30, 40, 30));
    // Works out to (30, 15, 60, 30). The picture out1.png is 40 by 20, so the cable is 20 wider
    // and 10 higher than its picture, while the input and link cables match theirs.
    EXPECT_EQ(pedals->GetOutCable(0)->getBounds(), juce::Rectangle<int>(80 - 50, 60 - 33 - 12, 40 + 20, 20 + 10));
    EXPECT_EQ(pedals->GetLinkCable(1, 3)->getBounds(), juce::Rectangle<int>(100 + 80 - 50, 60 - 25, 160, 16));

    // Back to the normal output, so the snapshot shows out4.png.
    Set(kOutputId, 1.0f);
    const juce::Image shot = pedals->CreateSnapshot();
    WriteSnapshot(shot, "effect_pedals_0_2_3");
    // The input cable covers y from 46 to 76 and the pedal starts at y = 60, so at y = 50 the
    // cable is the one to be seen.
    EXPECT_TRUE(Near(shot.getPixelAt(10, 50), juce::Colour(0xffe67e22), 4)) << "the IN cable";
    EXPECT_TRUE(Near(shot.getPixelAt(320, 80), juce::Colour(0xff34495e), 4)) << "the reverb in slot 3";
}

// The second half replaces the builder, which destroys the first widget; pedals is set again
// before its next use.
TEST_F(EffectChainTest, PedalEffectChosenTwiceAndFewPictures)
{
    EffectPedals* pedals = BuildPedals();
    ASSERT_NE(pedals, nullptr) << mLastError;
    Set(kEffectId, Item(1, 4));
    // The slot changed last keeps the effect and the older one gives it up, so only slot 2 remains
    // active.
    Set(kEffectId + 1, Item(1, 4));
    // Chorus moved from slot 1 to slot 2: slot 1 is cleared through the setter, as a user's edit.
    EXPECT_EQ(Value(kEffectId), 0.0f);
    EXPECT_TRUE(WroteAsUser(kEffectId, 0.0f));
    EXPECT_EQ(pedals->GetActiveSlots(), std::vector<int32_t>{2});
    EXPECT_EQ(mBuilder->FindComponent("Effect Chorus")->getX(), 210);
    // Two empty slots stay as they are.
    const size_t edits = mBuilder->mEdits.size();
    // Slot 2 now equals slot 1, both on None. The empty choice may repeat, so no correction is
    // written and the number of edits stays the same.
    Set(kEffectId + 1, 0.0f);
    EXPECT_EQ(mBuilder->mEdits.size(), edits);

    // Two numbered pictures for four slots: slots 2 and 3 get no cable and show none.
    mBuilder = std::make_unique<SkinTestBuilder>();
    AddParameters();
    pedals = BuildPedals("2");
    ASSERT_NE(pedals, nullptr) << mLastError;
    EXPECT_EQ(pedals->GetInCable(2), nullptr);
    EXPECT_EQ(pedals->GetOutCable(3), nullptr);
    // Links exist only between slots that have pictures, so 0 to 1 is there and 0 to 2 is not.
    EXPECT_NE(pedals->GetLinkCable(0, 1), nullptr);
    EXPECT_EQ(pedals->GetLinkCable(0, 2), nullptr);
    // Occupies slot 3, which has no cables of its own. The bypass cable disappears all the same,
    // because the chain is no longer empty.
    Set(kEffectId + 2, Item(3, 4));
    EXPECT_TRUE(ShownCables(*pedals).empty());
    // Slot 0 has its input cable. The link from 0 to 3 and the output of slot 3 would need slots
    // beyond the two with pictures, so nothing else appears.
    Set(kPedalId, Item(1, 3));
    EXPECT_EQ(ShownCables(*pedals), std::set<std::string>{"In Cable 0 in1.png"});
}

TEST_F(EffectChainTest, PedalErrors)
{
    // Pairs of attributes and a piece of the expected message. The first relies on the text of the
    // exception std::stoi throws for a word that is not a number; the other two leave out one
    // required attribute each.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nb-slots=\"four\" slot-width=\"100\"", "stoi"},
        {"slot-width=\"100\"", "Attribute (nb-slots) required not defined"},
        {"nb-slots=\"4\"", "Attribute (slot-width) required not defined"},
    };
    for (const auto& [attributes, message] : cases) {
        // Each case gets a new builder, so no component or error of the previous one is left.
        mBuilder = std::make_unique<SkinTestBuilder>();
        AddParameters();
        EXPECT_FALSE(Build("<effect-pedals title=\"P\" x=\"0\" y=\"0\" w=\"400\" h=\"150\" " + attributes +
                           "><multiple_params param=\"Fx_Output\"/><multiple_params param=\"Fx_Pedal\"/>"
                           "</effect-pedals>"));
        EXPECT_NE(mLastError.find(message), std::string::npos) << mLastError;
    }
    // Without a pedal child: logged, no cable at all.
    mBuilder = std::make_unique<SkinTestBuilder>();
    AddParameters();
    // Created before the build, as the message to be caught is logged while the skin loads.
    LogCapture log;
    ASSERT_TRUE(Build(R"(<effect-pedals title="P" x="0" y="0" w="400" h="150" nb-slots="1" slot-width="100"
        cable-in-img-path="cables/in"><multiple_params param="Fx_Output"/><multiple_params param="Fx_Pedal"/>
        </effect-pedals>)"))
        << mLastError;
    EXPECT_TRUE(dynamic_cast<EffectPedals*>(mBuilder->FindComponent("P"))->GetAllCables().empty());
    EXPECT_TRUE(
        log.Contains("| init            | error  | The list of pedals is empty Norvane::JuceNorvaneLib::EffectPedals::"
                     "UpdateAfterChildrenLoading"))
        << log.All();

    // The stomp cable keeps its two numbers; both are required.
    mBuilder = std::make_unique<SkinTestBuilder>();
    // No AddParameters here, since the stomp cable refers to no parameter.
    ASSERT_TRUE(Build(R"(<stomp-cable title="C" x="0" y="0" w="40" h="20" from-slot="2" to-slot="3"/>)"));
    auto* cable = dynamic_cast<StompCable*>(mBuilder->FindComponent("C"));
    ASSERT_NE(cable, nullptr);
    EXPECT_EQ(cable->GetFromSlot(), 2);
    EXPECT_EQ(cable->GetToSlot(), 3);
    mBuilder = std::make_unique<SkinTestBuilder>();
    EXPECT_FALSE(Build(R"(<stomp-cable title="C" x="0" y="0" w="40" h="20" from-slot="2"/>)"));
    EXPECT_NE(mLastError.find("Attribute (to-slot) required not defined"), std::string::npos) << mLastError;
}

TEST_F(EffectChainTest, StompsSwapAndButton)
{
    // Set before the widget exists, so this also checks that the build takes over the values
    // already there. 0.25 is item 1 of five and 0.5 item 2.
    Set(kStompId, 0.25f);      // Chorus
    Set(kStompId + 1, 0.5f);   // Delay
    Stomps* stomps = BuildStomps(R"(<smartcomponent title="Effect0" x="0" y="72" w="20" h="8"/>)");
    ASSERT_NE(stomps, nullptr) << mLastError;
    // GetPanels counts slots from 1, like the names of the panels; GetSlotIndex further down
    // counts them from 0.
    EXPECT_EQ(stomps->GetPanels(1).size(), 4u);
    EXPECT_EQ(stomps->GetPanels(2).size(), 5u);
    EXPECT_TRUE(mBuilder->FindComponent("Effect0")->isVisible()) << "a digit 0 belongs to no slot";
    EXPECT_TRUE(mBuilder->FindComponent("EffectChorus1")->isVisible());
    EXPECT_FALSE(mBuilder->FindComponent("EffectEmpty1")->isVisible());

    // Chorus chosen in slot 2 swaps with slot 1, which gets Delay, written as a user's edit.
    Set(kStompId + 1, 0.25f);
    // Slot 1 receives what slot 2 held before, Delay at 2 / 4 = 0.5. The widget must therefore
    // remember the previous choice of a slot, because the parameter already has the new one.
    EXPECT_EQ(Value(kStompId), 0.5f);
    EXPECT_TRUE(WroteAsUser(kStompId, 0.5f));
    EXPECT_EQ(stomps->GetSlotIndex(0), 2);
    EXPECT_EQ(stomps->GetSlotIndex(1), 1);
    EXPECT_TRUE(mBuilder->FindComponent("EffectDelay1")->isVisible());
    EXPECT_TRUE(mBuilder->FindComponent("EffectChorus2")->isVisible());
    EXPECT_FALSE(mBuilder->FindComponent("EffectDelay2")->isVisible());

    // Delay chosen in slot 2 outside loading switches its panel's button on (and swaps back).
    auto* delayOn = dynamic_cast<Button*>(mBuilder->FindComponent("DelayOn"));
    ASSERT_NE(delayOn, nullptr);
    // Still off although Delay was swapped into slot 1: this button belongs to the Delay panel of
    // slot 2.
    EXPECT_FALSE(delayOn->GetToggleState());
    // Slot 1 holds Delay at this point, so choosing it in slot 2 swaps again and slot 1 returns to
    // Chorus, index 1.
    Set(kStompId + 1, 0.5f);
    EXPECT_TRUE(delayOn->GetToggleState());
    EXPECT_EQ(stomps->GetSlotIndex(0), 1);
    // Two empty slots do not swap.
    Set(kStompId, 0.0f);
    // Slot 3 has been empty since the start, so slots 1 and 3 now share index 0, the empty-index
    // of the skin, and both keep it.
    Set(kStompId + 2, 0.0f);
    EXPECT_EQ(stomps->GetSlotIndex(0), 0);
    EXPECT_EQ(stomps->GetSlotIndex(2), 0);
}

TEST_F(EffectChainTest, StompsStopLoading)
{
    Stomps* stomps = BuildStomps();
    ASSERT_NE(stomps, nullptr) << mLastError;
    // Between this parameter and the stop parameter the widget only follows the values. Without it
    // the changes below would be treated as choices by the user.
    Set(kStartId, 1.0f);
    EXPECT_TRUE(stomps->IsLoading());
    // A preset arrives with slots on 0, 2, 0; nothing swaps or fills while loading.
    Set(kStompId, 0.0f);
    Set(kStompId + 1, 0.5f);
    Set(kStompId + 2, 0.0f);
    // Ends the loading and triggers the fill. Effect 2 is taken by the middle slot, so slot 0 gets
    // 1 and slot 2 gets 3, written as 1 / 4 = 0.25 and 3 / 4 = 0.75.
    Set(kStopId, 1.0f);
    EXPECT_FALSE(stomps->IsLoading());
    // The empty slots take the lowest free effects, 1 and 3, as a user's edits.
    EXPECT_EQ(stomps->GetSlotIndex(0), 1);
    EXPECT_EQ(stomps->GetSlotIndex(1), 2);
    EXPECT_EQ(stomps->GetSlotIndex(2), 3);
    EXPECT_TRUE(WroteAsUser(kStompId, 0.25f));
    EXPECT_TRUE(WroteAsUser(kStompId + 2, 0.75f));
    // The effects given to the slots start from their defaults; Phaser, unused and without a
    // panel in slot 1, has nothing to reset.
    EXPECT_FLOAT_EQ(Value(kChorusDepthId), 0.3f);
    // Flanger went to the third slot, yet its only fader sits in the Flanger panel of slot 1. The
    // reset has to find the parameter there, and brings it from 0.8 to 0.2.
    EXPECT_FLOAT_EQ(Value(kFlangerDepthId), 0.2f);
    EXPECT_TRUE(mBuilder->FindComponent("EffectChorus1")->isVisible());
    EXPECT_TRUE(mBuilder->FindComponent("EffectFlanger3")->isVisible());

    // A child named "Effect..." without a final digit stops the build.
    mBuilder = std::make_unique<SkinTestBuilder>();
    AddParameters();
    // The slot number is read from the end of the name, and X cannot be converted. The build fails
    // and BuildStomps returns null, with the conversion error kept in mLastError.
    EXPECT_EQ(BuildStomps(R"(<smartcomponent title="EffectX" x="0" y="72" w="20" h="8"/>)"), nullptr);
    EXPECT_NE(mLastError.find("stoi"), std::string::npos) << mLastError;
}

} // namespace
