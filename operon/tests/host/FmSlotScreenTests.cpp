// The FM synthesizer on slot 1 of the plug-in's own edit controller (the
// class the plug-in's entry creates), with the test product's content and a
// fixture content file for the FM synthesizer, which ships none: with the
// editor's view made, slot 1's screen is built by the FM synthesizer's
// builder and holds its widgets, from a fixture skin and from the shipped one
// (whose shape strip is the handler of a preset manager of the same skin);
// the fixture skin on a product without a builder of its own fails on the
// first FM element.
#include "ControllerTestSupport.h"

#include "LevelScalingDisplay.h"
#include "MsegPresetBrowser.h"
#include "OperonDadsr.h"
#include "OperonUIBuilder.h"
#include "PolyvaultController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace CtrlTest;
using namespace Norvane::WrapperLib;

namespace {

// Product numbers as SetSlotProduct takes them; GetProductLabel turns each into the label that
// names the product's content and skin files.
constexpr int32_t kOperon = 25;
constexpr int32_t kPelloran = 2;

// A level meter and a keyboard level-scaling display on four parameters.
const char* const kFmSkin = R"xml(<rootnode>
  <components x="0" y="0" w="300" h="200" bg-color="ff1b2733">
    <operonvumeter title="Fm Meter" x="10" y="10" w="30" h="90" bg-color="ff11141a" fg-color="ff7fcf6a" param="Level"/>
    <operonoriginallvlscl title="Fm Scaling" x="60" y="10" w="200" h="90" bg-color="ff3c4454" fg-color="ff8fd0ff"
        text-color="ffd8dce4" fontsize="13">
      <multiple_params param="Break"/><multiple_params param="LeftType"/><multiple_params param="RightType"/>
    </operonoriginallvlscl>
  </components>
</rootnode>
)xml";

// The parameters the shipped FM skin binds, with the item lists of its index parameters.
const std::string kShippedItemLists = "<item_list name=\"OffOn\"><item text=\"Off\"/><item text=\"On\"/></item_list>\n"
                                     "<item_list name=\"Points\"><item from=\"1\" to=\"8\"/></item_list>\n"
                                     "<item_list name=\"Lengths\"><item from=\"4\" to=\"128\"/></item_list>\n"
                                     "<item_list name=\"Curves\"><item from=\"1\" to=\"4\"/></item_list>\n"
                                     "<item_list name=\"Targets\"><item from=\"0\" to=\"2\"/></item_list>\n";

// Builds one param line for each name, with s inserted as the shared processor attributes. The
// names have to match the skin's bindings exactly, including the lower-case ones near the end.
std::string ShippedSkinParams(const std::string& s)
{
    std::string params;
    // Without a list name the param closes itself; with one it encloses a reference to an item
    // list, which must be among those in kShippedItemLists.
    const auto add = [&](const std::string& name, const std::string& items = {}) {
        params += "<param name=\"" + name + "\" " + s +
                  (items.empty() ? "/>\n" : "><item_list name=\"" + items + "\"/></param>\n");
    };
    // Only operators 1 and 3 get envelope parameters here, each with eight X and Y pairs such as
    // "Op1 Env X0" and "Op1 Env Y0".
    for (const int op : {1, 3}) {
        const std::string prefix = "Op" + std::to_string(op) + " Env ";
        for (int i = 0; i < 8; ++i) {
            add(prefix + "X" + std::to_string(i));
            add(prefix + "Y" + std::to_string(i));
        }
        for (const char* role : {"Point Count", "Edited Point", "Sustain Point", "Loop Start"})
            add(prefix + role, "Points");
        add(prefix + "Display Sust Point", "OffOn");
        add(prefix + "Edited Rate");
    }
    add("Op1 Env Bipolar Mode", "OffOn");
    // The list runs from 4 to 128, so its first item, index 0, stands for 4 steps, in line with
    // the envelope editor adding 4 to the index.
    add("Op3 Env Grid Length", "Lengths");
    // Reuses the eight-item "Points" list because there are also eight grid resolutions; the item
    // texts 1 to 8 are not the steps per bar.
    add("Op3 Env Grid Resolution", "Points");
    add("Op3 Env Last Point In Grid", "Points");
    for (int op = 1; op <= 3; ++op) {
        add("Op" + std::to_string(op) + " Break Note", "Points");
        add("Op" + std::to_string(op) + " Left Curve", "Curves");
        add("Op" + std::to_string(op) + " Right Curve", "Curves");
    }
    for (const char* name : {"attack", "peak", "decay", "sustain", "release", "delay", "edited_point", "Output Level"})
        add(name);
    add("Shape Target", "Targets");
    return params;
}

// Writes the content file and the fixture skin under the product's label. Both tests start from
// these files, and the second then replaces the skin.
void WriteFmProduct()
{
    const std::string s = "processor_instance=\"Synth\" processor_paramname=\"SAME_AS_VST_NAME\"";
    std::string params;
    for (const char* name : {"Level", "Break", "LeftType", "RightType"})
        params += std::string("<param name=\"") + name + "\" " + s + "/>\n";
    // The shipped skin's too (a process reads a product's content once).
    params += ShippedSkinParams(s);
    const std::string label = GetProductLabel(kOperon);
    // The item lists come before the vst section whose params refer to them by name, and the
    // internal section carries the mandatory parameters of the same "Synth" instance.
    WriteText(ResourcesFolder() + label + ".xml",
              "<?xml version=\"1.0\"?>\n<rootnode version=\"1.0.0\">\n"
              "<processor instance=\"Ignored\" libname=\"ignored\" libpath=\"x\" libpath64=\"x\"/>\n" +
                  kShippedItemLists + "<vst>\n" +
                  params + "</vst>\n<internal>\n" + Mandatory("Synth") + "</internal>\n</rootnode>\n");
    WriteText(ResourcesFolder() + label + "_gui.xml", kFmSkin);
}

// The plug-in's controller on the test product, with the test's service doubles.
class FmController : public Norvane::Polyvault::PolyvaultController {
  public:
    FmController() { SetXmlFileNames("pvtest.so"); }
    // Replaces the path of the main skin; SetUp calls it before initialize.
    void SetGuiXmlForTest(const std::string& path) { mGUIXML = path; }
    using BaseController::BuildSlotGui;
    using BaseController::RemoveSlotGui;

  protected:
    // This and the following factories return doubles, so the controller runs without the real
    // preset, MIDI, action and sample services.
    std::unique_ptr<IControllerPresetManager> CreatePresetManager() override
    {
        return std::make_unique<PresetManagerDouble>();
    }
    std::unique_ptr<IMidiAssignmentTable> CreateMidiAssignmentTable() override
    {
        return std::make_unique<MidiTableDouble>();
    }
    std::unique_ptr<IParamAction> CreateParamAction(uint32_t, const std::string&, const XmlElement*,
                                                    const ParamNameResolver&, const ActionArrayContext*) override
    {
        return std::make_unique<ActionDouble>();
    }
    std::unique_ptr<ISlotSamplesManager> CreateSamplesManager(const XmlElement*, const ParamNameResolver&,
                                                              int32_t) override
    {
        return std::make_unique<SamplesDouble>();
    }
};

// The outer skin offers only the two components titled for slot 1; the FM elements come from the
// separate slot skin.
const char* const kMainSkin = R"xml(<rootnode>
  <constants><string name="BROWSER_RL_BG_COLOR" value="ff26323e"/></constants>
  <components x="0" y="0" w="400" h="300" bg-color="ff1b2733">
    <smartcomponent title="Slot 1 Toolbar_Specific" x="0" y="0" w="300" h="40"/>
    <smartcomponent title="Slot 1 View" x="0" y="40" w="300" h="200"/>
  </components>
</rootnode>
)xml";

class FmSlotScreen : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The skip returns from SetUp at once, so the test body does not run and mController stays
        // null.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        PrepareProduct();
        RemoveUserFiles();
        // The product files are written before the controller exists, so that initialize and the
        // later slot build find them on disk.
        WriteFmProduct();
        mHost = std::make_unique<Steinberg::Vst::HostApplication>();
        // owned takes over the reference that new created without adding another, so the smart
        // pointer's release balances it.
        mController = Steinberg::owned(new FmController());
        mController->SetGuiXmlForTest(WriteText(ResourcesFolder() + "pvgui_gui.xml", kMainSkin));
        // A fatal failure here keeps the test body from running on a controller that did not
        // initialize.
        ASSERT_EQ(mController->initialize(mHost.get()), Steinberg::kResultOk);
        mController->setComponentHandler(&mHandler);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when there is no controller to terminate.
        if (mController)
            mController->terminate();
        mController = nullptr;
    }

    LogCapture mLog;
    RecordingHandler mHandler;
    // Declared before mController, so the host, the handler and the log capture are destroyed
    // after it.
    std::unique_ptr<Steinberg::Vst::HostApplication> mHost;
    Steinberg::IPtr<FmController> mController;
};

} // namespace

TEST_F(FmSlotScreen, TheFmProductOnSlotOneGetsItsOwnBuilderAndWidgets)
{
    const std::string label = GetProductLabel(kOperon);
    // Ties the product number to the label that picks the FM builder; if the two differed, the
    // checks below would say nothing about that builder.
    ASSERT_EQ(label, Norvane::Operon::kOperonLabel);
    mController->SetSlotProduct(1, kOperon);
    Steinberg::IPlugView* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    // Any screen slot 1 already has is removed first, so the checks below concern the build made
    // by the next call.
    mController->RemoveSlotGui(1);
    ASSERT_TRUE(mController->BuildSlotGui(1, label)) << mController->GetUIBuilderError(1);
    JucedUIBuilder* builder = mController->GetUIBuilder(1);
    // The dynamic_cast gives null both for a missing builder and for one of another type, so a
    // pass proves both, and builder can be used from here on.
    ASSERT_NE(dynamic_cast<Norvane::Operon::OperonUIBuilder*>(builder), nullptr);
    EXPECT_NE(dynamic_cast<Norvane::Operon::OperonVuMeter*>(builder->FindComponent("Fm Meter")), nullptr);
    auto* scaling = dynamic_cast<Norvane::Operon::OperonOriginalLevelScaling*>(builder->FindComponent("Fm Scaling"));
    ASSERT_NE(scaling, nullptr);
    // One binding for each multiple_params entry of the fixture skin: Break, LeftType and
    // RightType.
    EXPECT_EQ(scaling->GetBindings().size(), 3u);
    EXPECT_EQ(mController->GetUIBuilderError(1), "");

    // Another product's builder does not know the FM elements.
    WriteText(ResourcesFolder() + GetProductLabel(kPelloran) + "_gui.xml", kFmSkin);
    // The FM screen goes before the slot changes product, so the next build starts from an empty
    // slot.
    mController->RemoveSlotGui(1);
    mController->SetSlotProduct(1, kPelloran);
    EXPECT_FALSE(mController->BuildSlotGui(1, GetProductLabel(kPelloran)));
    EXPECT_EQ(dynamic_cast<Norvane::Operon::OperonUIBuilder*>(mController->GetUIBuilder(1)), nullptr);
    // The meter is the first component in the skin, so the build fails on it and the message names
    // it rather than the scaling display.
    EXPECT_NE(mController->GetUIBuilderError(1).find("Node not existing operonvumeter"), std::string::npos)
        << mController->GetUIBuilderError(1);
    mController->RemoveSlotGui(1);
    view->release();
}

TEST_F(FmSlotScreen, TheShippedFmSkinBuildsOnTheFmSlot)
{
    const std::string label = GetProductLabel(kOperon);
    // SetUp has already written the fixture skin under this name, so the copy has to overwrite it.
    std::filesystem::copy_file(std::string(PV_OPERON_RESOURCES) + "/" + label + "_gui.xml",
                               ResourcesFolder() + label + "_gui.xml",
                               std::filesystem::copy_options::overwrite_existing);
    // The shapes folder is copied with its subfolders beside the skin, so that it is in place
    // before the slot is built.
    std::filesystem::copy(std::string(PV_OPERON_RESOURCES) + "/fmshapes", ResourcesFolder() + "fmshapes",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    mController->SetSlotProduct(1, kOperon);
    Steinberg::IPlugView* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    mController->RemoveSlotGui(1);
    // The failure message carries the builder's own error text, which can name the element that
    // stopped the build.
    EXPECT_TRUE(mController->BuildSlotGui(1, label)) << mController->GetUIBuilderError(1);
    JucedUIBuilder* builder = mController->GetUIBuilder(1);
    ASSERT_NE(builder, nullptr);
    // Finding both titles with their expected types shows that the FM builder made these widgets
    // from the shipped skin.
    EXPECT_NE(dynamic_cast<Norvane::Operon::OperonDadsr*>(builder->FindComponent("Operon Dadsr")), nullptr);
    EXPECT_NE(dynamic_cast<Norvane::Operon::MsegPresetBrowser*>(builder->FindComponent("Operon Shapes")), nullptr);
    // The slot's screen is removed before the reference that createView returned is released.
    mController->RemoveSlotGui(1);
    view->release();
}
