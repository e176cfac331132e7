// Editor widgets of a skin bound to the west-coast instrument's parameters,
// built by the wrapper's UI builder on a controller connected to the real
// processor, shown in a window on the display and driven through the
// window's mouse. What a drag writes reaches the processor the way a host
// passes edits on, and the velocity curve keeps its points through the
// notifications its own writes cause.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "WestCoastPair.h"
#include "WindowManagerAtoms.h"

#include "DeclarativeUI/ViewComp.h"
#include "GUI/JucedUIBuilder.h"
#include "Params/ParamMappingMgr.h"
#include "widgets/EnvelopeEditor.h"
#include "widgets/ModulationCurve.h"
#include "widgets/VelocityCurveEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace PairTest;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;
using Norvane::JuceNorvaneLib::EnvelopeEditor;
using Norvane::JuceNorvaneLib::ModulationCurve;
using Norvane::JuceNorvaneLib::VelocityCurveEditor;

namespace {

const std::string kFg = "ModEnvelope_1_FunctionGenerator_";
const std::string kVel = "ModEnvelope_2_FunctionGenerator_";
const std::string kMod = "ModEnvelope_3_FunctionGenerator_";

// The envelope's levels and times on the first function generator's points,
// its mode on the generator's mode.
std::vector<std::string> EnvelopeParams()
{
    return {kFg + "PointY1", kFg + "PointX2", kFg + "PointY2", kFg + "PointX3", kFg + "PointY3", kFg + "PointX4",
            kFg + "PointY4", kFg + "PointX5", kFg + "PointY5", kFg + "PointX6", kFg + "Mode"};
}

std::vector<std::string> ModulationParams()
{
    return {kMod + "PointY1", kMod + "PointX2", kMod + "PointY2", kMod + "PointY3"};
}

// 16 point pairs on the second generator's points. The instrument's one
// discrete parameter of 17 steps holds the count: a count parameter reads
// back as the count written only with (maximum points + 1) steps.
std::string VelocityParams()
{
    std::string xml = "<multiple_params param=\"MIDI Channel\"/>";
    for (int i = 1; i <= 16; ++i)
        xml += "<multiple_params param=\"" + kVel + "PointX" + std::to_string(i) + "\"/><multiple_params param=\"" +
               kVel + "PointY" + std::to_string(i) + "\"/>";
    return xml;
}

std::string Params(const std::vector<std::string>& names)
{
    std::string xml;
    for (const std::string& name : names)
        xml += "<multiple_params param=\"" + name + "\"/>";
    return xml;
}

std::string Skin()
{
    return "<rootnode><constants><string name=\"PARAM_IDX\" value=\"0\"/></constants>"
           "<components x=\"0\" y=\"0\" w=\"480\" h=\"240\" bg-color=\"ff1c232b\">"
           "<envelopeeditor title=\"LinkEnvelope\" x=\"10\" y=\"10\" w=\"250\" h=\"110\" bg-color=\"ff0f1318\" "
           "line-color=\"ff3fc1c9\">" +
           Params(EnvelopeParams()) +
           "</envelopeeditor>"
           "<modulation-curve title=\"LinkModCurve\" x=\"280\" y=\"10\" w=\"110\" h=\"110\" "
           "background-color=\"ff0f1318\" arrow-color=\"ff5d6d7e\" line-color=\"ffe67e22\">" +
           Params(ModulationParams()) +
           "</modulation-curve>"
           // Every note reports the sequencer's note velocity: a played-note bar at that velocity.
           "<velocitycurveeditor title=\"LinkVelocity\" x=\"10\" y=\"130\" w=\"254\" h=\"100\" bg-color=\"ff0f1318\" "
           "fg-color=\"ff3fc1c9\" firstxaxisfixed=\"1\" lastxaxisfixed=\"1\" "
           "multi-param=\"NoteSequencer_eNoteVelocity\" param-idx-min=\"0\" param-idx-max=\"127\">" +
           VelocityParams() + "</velocitycurveeditor></components></rootnode>";
}

class EditorWidgetLink : public WestCoastPair {
  protected:
    void SetUp() override
    {
        SetUpOnDisplay("Curves");
        if (IsSkipped() || HasFatalFailure())
            return;
        // An envelope rising in 0.2 to full level, falling to 0.6, held, then released, and a bent curve.
        const double envelope[] = {0.0, 0.2, 1.0, 0.3, 0.6, 0.4, 0.6, 0.3, 0.0, 0.3, 0.0};
        for (size_t i = 0; i < EnvelopeParams().size(); ++i)
            Set(EnvelopeParams()[i], envelope[i]);
        const double modulation[] = {0.1, 0.4, 0.8, 0.9};
        for (size_t i = 0; i < ModulationParams().size(); ++i)
            Set(ModulationParams()[i], modulation[i]);
        Process();
        Norvane::Test::RunDispatchLoopFor(30);

        const std::string skin = std::string(PV_TEST_BINARY_DIR) + "/link_curves_gui.xml";
        std::ofstream(skin, std::ios::binary | std::ios::trunc) << Skin();
        mBuilder = std::make_unique<WL::JucedUIBuilder>(mManager, mController->GetAssignmentModel(), &mView, 1);
        mBuilder->SetParamAccess(mController, &mController->mParamDescriptors,
                                 dynamic_cast<WL::ParamMappingMgr*>(mController->GetMacroMapping()));
        ASSERT_TRUE(mBuilder->BuildUI(skin, "", false)) << mBuilder->GetErrorText();
        mView.setSize(480, 240);
        mWindow = std::make_unique<Norvane::Test::TestWindow>("Curve editors on the instrument", mView,
                                                              juce::Point<int>(1150, 120));
        mMouse = std::make_unique<Norvane::Test::PeerMouse>(*mWindow);
        Norvane::Test::RunDispatchLoopFor(50);
    }
    void TearDown() override
    {
        mMouse.reset();
        mWindow.reset();
        mBuilder.reset();
        WestCoastPair::TearDown();
    }

    template <typename Widget> Widget& Find(const std::string& name)
    {
        auto* widget = dynamic_cast<Widget*>(mView.GetChildComponent(name, true, 0));
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }
    void Drag(juce::Component& target, juce::Point<int> from, juce::Point<int> to)
    {
        mMouse->MoveTo(target, from);
        mMouse->Press();
        for (int step = 1; step <= 4; ++step)
            mMouse->MoveTo(target, from + (to - from) * step / 4);
        mMouse->Release();
        Norvane::Test::RunDispatchLoopFor(20);
    }
    // A value set through the controller's central setter, as a preset value is.
    void Set(const std::string& name, double value)
    {
        EXPECT_TRUE(
            mController->SetParam(WL::kOriginPreset, Id(1, name.c_str()), WL::ParamValue(static_cast<float>(value))))
            << name;
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    UI::ViewComp mView{"View Component"};
    std::unique_ptr<WL::JucedUIBuilder> mBuilder;
    std::unique_ptr<Norvane::Test::TestWindow> mWindow;
    std::unique_ptr<Norvane::Test::PeerMouse> mMouse;
};

} // namespace

TEST_F(EditorWidgetLink, DraggingAnEnvelopePointAndACurvePointMovesTheProcessorsValues)
{
    auto& envelope = Find<EnvelopeEditor>("LinkEnvelope");
    auto& curve = Find<ModulationCurve>("LinkModCurve");
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> env = EnvelopeParams();
    const std::vector<std::string> mod = ModulationParams();

    // Point 2 stands on the first time and the second level: dragged down, its level falls.
    const double levelBefore = ProcessorValue(env[2]);
    EXPECT_NEAR(levelBefore, 1.0, 1e-6);
    const juce::Point<int> point = envelope.ValueToPixel(envelope.GetPointValue(2));
    Drag(envelope, point, point + juce::Point<int>(0, 40));
    Process();
    EXPECT_LT(ProcessorValue(env[2]), levelBefore - 0.1);
    EXPECT_NEAR(ProcessorValue(env[1]), 0.2, 1e-6) << "a vertical drag keeps the time";
    // The end of the curve pulled down to the bottom.
    Drag(curve, {curve.X(1.0f), curve.Y(curve.GetEnd())}, {curve.X(1.0f), curve.Y(0.0f)});
    Drag(curve, {curve.X(curve.GetMiddleX()), curve.Y(curve.GetMiddleY())}, {curve.X(0.8f), curve.Y(0.7f)});
    Process();
    EXPECT_NEAR(ProcessorValue(mod[3]), 0.0, 0.02);
    EXPECT_NEAR(ProcessorValue(mod[1]), 0.8, 0.03);
    EXPECT_NEAR(ProcessorValue(mod[2]), 0.7, 0.03);

    // Whatever the widgets wrote, the processor holds what the controller holds.
    for (const auto& names : {env, mod})
        for (const std::string& name : names)
            EXPECT_NEAR(ProcessorValue(name), ControllerValue(name), 1e-6) << name;
    EXPECT_NEAR(envelope.GetPointValue(2).y, static_cast<float>(ControllerValue(env[2])), 1e-6f);

    Norvane::Test::WriteSnapshot(mView.createComponentSnapshot(mView.getLocalBounds()), "link_envelope_curve");
}

TEST_F(EditorWidgetLink, AVelocityCurveDragKeepsItsPointsAndReachesTheProcessor)
{
    auto& velocity = Find<VelocityCurveEditor>("LinkVelocity");
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(velocity.GetPointCount(), 2);
    // A click adds a point and drags it; the count written goes through the
    // controller and back to the editor while the drag goes on.
    Drag(velocity, {127, 50}, {100, 30});
    ASSERT_EQ(velocity.GetPointCount(), 3);
    Drag(velocity, {200, 70}, {200, 70});
    ASSERT_EQ(velocity.GetPointCount(), 4);
    const juce::Point<int> before = velocity.GetPoint(1).GetCentre();
    Drag(velocity.GetPoint(2), velocity.GetPoint(2).getLocalBounds().getCentre(),
         velocity.GetPoint(2).getLocalBounds().getCentre() + juce::Point<int>(-20, -40));
    EXPECT_EQ(velocity.GetPointCount(), 4);
    EXPECT_EQ(velocity.GetPoint(1).GetCentre(), before) << "the drag of another point moved this one";
    Process();

    const double width = velocity.getWidth(), height = velocity.getHeight();
    for (int i = 0; i < 4; ++i) {
        const juce::Point<int> centre = velocity.GetPoint(i).GetCentre();
        const std::string x = kVel + "PointX" + std::to_string(i + 1), y = kVel + "PointY" + std::to_string(i + 1);
        EXPECT_NEAR(ProcessorValue(x), std::round(centre.x / width * 127.0) / 127.0, 1e-6) << x;
        EXPECT_NEAR(ProcessorValue(y), std::round((1.0 - centre.y / height) * 127.0) / 127.0, 1e-6) << y;
    }
    Norvane::Test::WriteSnapshot(mView.createComponentSnapshot(mView.getLocalBounds()), "link_velocity_curve");
}
