// The controller with its own macro mapping and hardware display: a macro moved
// by the host reaches its destinations through the central setter.
#include "MacroTestSupport.h"
#include "Midi/OutputHWDisplay.h"
#include "VST3/BaseController.h"
#include "VST3/InternalParamMessage.h"

#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstring>

using namespace MacroTest;

namespace {

// Ends in a slash because callers append bare file names to it, as in `r + "pvmacro.xml"`.
std::string ControllerResources()
{
    return TestRoot() + "/controller/resources/";
}

// Spliced into the `<internal>` section of both product documents, so slot 0 and the product in
// slot 1 each declare these parameters.
const char* kMandatory = R"(
<param name="PluginEnabled" processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
<param name="MIDI Assign" processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
<param name="CurrentParamIdSelectedForMidiCCAssignment" processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="-1"/>
<param name="MIDI Channel" processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE"><item text="All"/><item from="1" to="16"/></param>
<param name="ParamIdMidiAssignmentChanged" processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE" datasize="24" notsetmodified="1"/>
<param name="CPU" processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
)";

// Writes the main product, the slot product and the mapping preferences. They refer to one another
// by name, so a rename in one has to be followed in the others and in the lookups of the test.
void WriteControllerFixtures()
{
    const std::string r = ControllerResources();
    // The trailing space lets the next attribute follow directly when the pieces are joined; `s`
    // below relies on the same.
    const std::string m = R"(processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE" )";
    // Macro1 and Knob1 are the two parameters marked mappable, which is the count the test
    // expects. Macro1 names MacroAmount1 as its amount, yet that parameter is declared by the slot
    // product and not here, so the link spans two documents.
    WriteText(
        r + "pvmacro.xml",
        std::string(R"(<?xml version="1.0"?>
<rootnode version="1.0.0" instrument_version_generated="">
<processor instance="Mixer" libname="mixer" libpath="x" libpath64="x64" is_main="1"/>
<processor instance="Synth" libname="synth" libpath="x" libpath64="Synth"/>
<item_list name="Edited"><item text="None"/><item text="Macro 1"/></item_list>
<item_list name="Mappings"><item text="Off"/><item text="1"/><item text="2"/></item_list>
<vst>
<param name="Gain" )") +
            m + R"(defaultvalnorm="0.5"/>
<param name="Macro1" )" +
            m +
            R"(defaultvalnorm="0" mappable="1" mapping_param="__Mapped__0" amount_param="MacroAmount1" nb_mapping="2"/>
<param name="Knob1" )" +
            m + R"(defaultvalnorm="0" mappable="1" mapping_param="__HW_Mapped__0" mapped_slot="0"/>
</vst>
<internal>)" +
            kMandatory + R"(<param name="MapAssignModeOn" )" + m + R"(defaultvalnorm="0"/>
<param name="MapControllerTab" )" +
            m +
            R"(defaultvalnorm="0"/>
<param name="Macro Edited" )" +
            m +
            R"(><item_list name="Edited"/></param>
<param name="MacroAssignIndex" )" +
            m + R"(><item_list name="Mappings"/></param>
<param name="CurrentMapAssignTargetParamId" )" +
            m + R"(defaultvalnorm="-1"/>
<param name="MacroName1" )" +
            m +
            R"(datasize="16" is_macro_name_param="1"/>
</internal>
</rootnode>
)");
    const std::string s = R"(processor_instance="Synth" processor_paramname="SAME_AS_VST_NAME" )";
    WriteText(r + "Pelloran Zorv3.xml", std::string(R"(<?xml version="1.0"?>
<rootnode version="3.0.1">
<processor instance="Synth" libname="synth" libpath="x" libpath64="Synth"/>
<vst>
<param name="Cutoff" )") + s + R"(defaultvalnorm="0.5"/>
<param name="Resonance" )" + s +
                                            R"(defaultvalnorm="0.5"/>
</vst>
<internal>)" + kMandatory + R"(<param name="MacroAmount1" )" +
                                            s +
                                            R"(defaultvalnorm="0.5" is_mapping_amount_param="1"/>
<param name="MacroAmount2" )" + s +
                                            R"(defaultvalnorm="0.5" is_mapping_amount_param="1"/>
</internal>
</rootnode>
)");
    // The order of the destinations matters: Cutoff comes first, so it is what the test finds at
    // mapping index 0 of Macro1, and Resonance fills the second of its two mappings.
    WriteText(r + "mapping.pref.xml", R"(<rootnode>
<param name="__Mapped__" dest_slot="current" prefix_slot1="1:">
  <instrument name="Pelloran"><dest name="Cutoff"/><dest name="Resonance"/></instrument>
</param>
<param name="__HW_Mapped__" dest_slot="current" default_mapping="0">
  <instrument name="Polyvault"><dest name="Gain"/></instrument>
</param>
</rootnode>
)");
}

// The host's side of parameter edits: it records the calls in arrival order so the test can check
// both their content and their sequence.
class Handler : public Steinberg::Vst::IComponentHandler {
  public:
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override
    {
        mBegins.push_back(id);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        mEdits.emplace_back(id, value);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override
    {
        mEnds.push_back(id);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // The object lives on the test's stack, so the count is a constant and a release never deletes
    // it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::vector<std::pair<Steinberg::Vst::ParamID, double>> mEdits;
    std::vector<Steinberg::Vst::ParamID> mBegins;
    std::vector<Steinberg::Vst::ParamID> mEnds;
};

// The processor's side of the connection: keeps the controller link.
class Peer : public Steinberg::Vst::IConnectionPoint {
  public:
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint*) override
    {
        return Steinberg::kResultOk;
    }
    // Expects the attribute to hold the bytes of a pointer, not an object. A null message, a
    // missing attribute or a size other than that of a pointer leaves `mLink` as it was, and the
    // call still reports success.
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override
    {
        const void* data = nullptr;
        Steinberg::uint32 size = 0;
        if (message && message->getAttributes() &&
            message->getAttributes()->getBinary(kContToProcAttribute, data, size) == Steinberg::kResultOk &&
            size == sizeof(void*))
            std::memcpy(&mLink, data, sizeof(void*));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // Not owned; null until a fitting message arrives, and overwritten by each later one.
    void* mLink = nullptr;
};

// A single preset is edited: the macros drive part 1.
class MacroController : public BaseController {
  public:
    // Shares its stem with the pvmacro.xml fixture, though not the extension; rename the two
    // together.
    MacroController() { SetXmlFileNames("pvmacro.so"); }

  protected:
    std::unique_ptr<IControllerPresetManager> CreatePresetManager() override
    {
        return std::make_unique<PresetManagerDouble>();
    }
};

// Resolves a name in two steps: the slot's descriptors give a local id, which is then combined
// with the slot into the global one. An unknown name gives ~0u, so names of slot 1 can be looked
// up only once its product is set.
uint32_t IdOf(BaseController& c, uint32_t slot, const std::string& name)
{
    int32_t local = -1;
    if (!c.mParamDescriptors.FindParamId(slot, name, local))
        return ~0u;
    return InstrumentParamDescProxy::MakeGlobalId(slot, static_cast<uint32_t>(local));
}

// A missing or non-float parameter gives -100, far from the values compared below, so the
// expectation fails without a null access.
float FloatOf(BaseController& c, uint32_t id)
{
    BaseParameter* p = c.FindParameter(id);
    return p && p->GetValue().IsFloat() ? p->GetValue().GetFloat() : -100.0f;
}

} // namespace

TEST(ControllerMacro, HostMovesOfMappablesReachTheirDestinations)
{
    TableGuard tables;
    EnableAllLogs();
    LogCapture log;
    WriteControllerFixtures();
    // The folder belongs to a process-wide instance, and it is set before `initialize` so that the
    // controller starts with the fixtures in place.
    Norvane::Resources::GetInstance().SetResourcesFolder(ControllerResources());

    auto host = std::make_unique<Steinberg::Vst::HostApplication>();
    // `owned` takes over the reference created by `new` without adding one, so the controller is
    // released at the end of the scope.
    auto controller = Steinberg::owned(new MacroController());
    Handler handler;
    Peer peer;
    ASSERT_EQ(controller->initialize(host.get()), Steinberg::kResultOk) << log.All();
    controller->setComponentHandler(&handler);
    ASSERT_EQ(controller->connect(&peer), Steinberg::kResultOk);

    auto* mapping = dynamic_cast<ParamMappingMgr*>(controller->GetMacroMapping());
    ASSERT_NE(mapping, nullptr);
    // The inner cast is needed: the mapping has more than one base, so its interface pointer may
    // differ in address from the object pointer, and a `void*` comparison would not adjust for
    // that.
    EXPECT_EQ(peer.mLink, static_cast<void*>(static_cast<IParamMappingMgr*>(mapping)));
    EXPECT_EQ(mapping->GetMappables().size(), 2u);

    controller->SetSlotProduct(1, 2);
    const uint32_t macro = IdOf(*controller, 0, "Macro1");
    const uint32_t cutoff = IdOf(*controller, 1, "Cutoff");
    int32_t target = -1;
    ASSERT_TRUE(mapping->GetMappableTarget(static_cast<int32_t>(macro), target, 0)) << log.All();
    EXPECT_EQ(static_cast<uint32_t>(target), cutoff);

    // Base 0.3, amount 1.0, macro 0.5 from the host: 0.8.
    ASSERT_TRUE(controller->SetParam(kOriginHost, cutoff, ParamValue(0.3f)));
    // Set before the macro moves, since the fixture's default amount is 0.5 and the expected sum
    // needs 1.0.
    ASSERT_TRUE(controller->SetParam(kOriginController, IdOf(*controller, 1, "MacroAmount1"), ParamValue(1.0f)));
    ASSERT_EQ(controller->setParamNormalized(macro, 0.5), Steinberg::kResultOk);
    EXPECT_NEAR(FloatOf(*controller, cutoff), 0.8f, 1e-6f);

    // A single mapping onto a host parameter of slot 0: the host hears both, edits included.
    const uint32_t knob = IdOf(*controller, 0, "Knob1");
    const uint32_t gain = IdOf(*controller, 0, "Gain");
    ASSERT_TRUE(mapping->SetMappingByName("Knob1", "Gain", 0, 1));
    // Drops whatever the macro part recorded, so the checks below see only the edits caused by the
    // knob.
    handler.mEdits.clear();
    ASSERT_EQ(controller->setParamNormalized(knob, 0.6), Steinberg::kResultOk);
    // Gain takes the knob's value itself: its default of 0.5 is not added, unlike the base of
    // Cutoff above.
    EXPECT_FLOAT_EQ(FloatOf(*controller, gain), 0.6f);
    ASSERT_FALSE(handler.mEdits.empty());
    // Only the last edit is checked, so others may come before it, but Gain's has to close the
    // sequence.
    EXPECT_EQ(handler.mEdits.back().first, gain);
    // The value passed through a float, and 0.6f widened to double is not exactly 0.6.
    EXPECT_NEAR(handler.mEdits.back().second, 0.6, 1e-6);
    controller->BeginEdit(kOriginHost, knob);
    controller->EndEdit(kOriginHost, knob);
    // The begin and end lists were never cleared, so this also shows that none of the earlier
    // value changes opened an edit. The source comes before its destination in both lists.
    EXPECT_EQ(handler.mBegins, (std::vector<Steinberg::Vst::ParamID>{knob, gain}));
    EXPECT_EQ(handler.mEnds, (std::vector<Steinberg::Vst::ParamID>{knob, gain}));

    // The display writes the controller's "Hardware Display" parameter.
    IHardwareDisplay* display = controller->GetHardwareDisplay();
    ASSERT_NE(display, nullptr);
    display->SendText("Preset:\nWarm Pad");
    // No fixture declares this name; the controller supplies the parameter itself.
    const uint32_t displayId = IdOf(*controller, 0, "Hardware Display");
    const ParamValue& shown = controller->FindParameter(displayId)->GetValue();
    // Built from the stored size, so the size must be exactly the 16 characters of the text; a
    // counted terminator would fail the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown.Bytes()), shown.GetDataSize()), "Preset:\nWarm Pad");

    // Locals are destroyed in reverse order, peer and handler before the controller, so the link
    // is taken down while both still exist.
    controller->disconnect(&peer);
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
    // Passes if the parameter is gone, in which case the lambda is not run, or if it still exists
    // but no longer lists the mapping among its listeners.
    EXPECT_FALSE(controller->FindParameter(cutoff) && [&] {
        const auto& listeners = controller->FindParameter(cutoff)->GetListeners();
        return std::find(listeners.begin(), listeners.end(), static_cast<IParamListener*>(mapping)) != listeners.end();
    }());
    UseResources();
}
