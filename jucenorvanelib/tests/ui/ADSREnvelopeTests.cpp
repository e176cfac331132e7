// The ADSR envelope editor over the fake parameter layer: times and levels
// placed through the attack mapping, with and without rates; drags written
// with notification; the stacked statuses and their slot; clicks taken only
// while edited; the phase marker; the last point's position; conversions
// where the widget or the mapping leaves no room; the creation errors.
#include "UIDrivers.h"
#include "UITestKit.h"

#include "widgets/ADSREnvelope.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// The id of a parameter is kFirst plus its place in kRoles: sustain is 403, the edited point 410.
// The tests use these places as bare numbers, so reordering the array changes what they set and
// read.
constexpr int32_t kFirst = 400;
// attack, peak, decay, sustain, release, delay, initialPeak, residualPeak, phase, position, edited point
const char* const kRoles[] = {"attack",
                              "peak",
                              "decay",
                              "sustain",
                              "release",
                              "delay",
                              "initialPeak",
                              "residualPeak",
                              "feedback_current_phase",
                              "feedback_phase_position",
                              "edited_point"};
constexpr int kRoleCount = 11;

// Sig must match the signal's type exactly, or any_cast throws. A failed ASSERT leaves only this
// function; the calling test goes on.
template <typename Sig> void Listen(Signals& source, const std::string& name, std::function<Sig> f)
{
    TypedEntry entry;
    ASSERT_TRUE(source.GetSignal(name, entry)) << name;
    boost::any_cast<Signal<Sig>*>(entry.mContent)->connect(f);
}

// Uses EXPECT because ASSERT returns without a value, which does not compile in a function that
// returns one.
template <typename Sig> std::function<Sig> SlotOf(Slots& target, const std::string& name)
{
    TypedEntry entry;
    EXPECT_TRUE(target.GetSlot(name, entry)) << name;
    return boost::any_cast<std::function<Sig>>(entry.mContent);
}

// One builder holds the parameters for every envelope a test makes, so envelopes made together
// share their values and a single SetTimes moves them all. The parent is 800 by 300, while each
// envelope starts at 400 by 200; the pixel numbers in the tests follow from these sizes.
class ADSREnvelopeTest : public ::testing::Test {
  protected:
    ADSREnvelopeTest() : mParent("Stack")
    {
        mParent.setSize(800, 300);
        for (int role = 0; role < kRoleCount; ++role) {
            const std::string name = std::string("Env ") + kRoles[role];
            // The phase and the edited point are choices among names; every other role is a
            // continuous value starting at 0.5.
            if (role == 8)
                mBuilder.AddDiscrete(kFirst + role, name, {"off", "delay", "attack", "decay", "sustain", "release"});
            else if (role == 10)
                mBuilder.AddDiscrete(kFirst + role, name, {"1", "2", "3", "4"});
            else
                mBuilder.AddContinuous(kFirst + role, name, 0.5f);
        }
        // Gives the attack a real span; the test of conversions without room swaps in an empty
        // one.
        mBuilder.Find(kFirst)->mMapping = Norvane::MappingTools::Mapping(0.0f, 10.0f);
    }

    // The roles given, titled with the role names.
    ADSREnvelope* Make(const std::string& attributes = "", std::vector<int> roles = {0, 1, 2, 3, 4, 5, 8, 9, 10})
    {
        // The default roles leave out 6 and 7, initialPeak and residualPeak.
        std::string params;
        for (const int role : roles)
            params +=
                std::string("<multiple_params param=\"Env ") + kRoles[role] + "\" title=\"" + kRoles[role] + "\"/>";
        // Each call replaces the previous document while earlier envelopes stay in the parent, so
        // an envelope must not depend on its XML after Make returns.
        mXml = std::make_unique<XmlFromString>(
            "<adsrenvelope x=\"0\" y=\"0\" w=\"400\" h=\"200\" bg-color=\"ff10161c\" fg-color=\"ff3fc1c9\" " +
            attributes + ">" + params + "</adsrenvelope>");
        ADSREnvelope* envelope = ADSREnvelope::Create(mBuilder, mXml->Root(), "Env");
        SmartComponent::GetSmartComponentAttribute(mXml->Root(), envelope, mBuilder.GetContext());
        mParent.AddChildComponent(envelope);
        mParent.addAndMakeVisible(envelope);
        // Comes last, when the envelope has its attributes and its parent.
        envelope->UpdateAfterChildrenLoading();
        return envelope;
    }
    void SetTimes(float value)
    {
        // Attack, decay, release and delay; peak and sustain are levels and keep their values.
        for (const int role : {0, 2, 4, 5})
            mBuilder.SetValue(0, kFirst + role, value);
    }
    float Value(int role) { return mBuilder.Find(kFirst + role)->mValue; }

    TestUIBuilder mBuilder;
    SmartComponent mParent;
    std::unique_ptr<XmlFromString> mXml;
};

// Each of the four times has a quarter of the width, 100 of 400 pixels, and a point sits at the
// sum of the times before it. With rates the direction turns round: 0 gives the longest stretch
// and 1 none.
TEST_F(ADSREnvelopeTest, TimesAtTheirEndsSpanTheWidth)
{
    ADSREnvelope* envelope = Make();
    SetTimes(1.0f);
    EXPECT_EQ(envelope->GetPointCentre(1).x, 100);
    EXPECT_EQ(envelope->GetPointCentre(2).x, 200);
    EXPECT_EQ(envelope->GetPointCentre(4).x, 400) << "all four times at their maximum end on the right edge";
    SetTimes(0.0f);
    EXPECT_EQ(envelope->GetPointCentre(4).x, 0);

    ADSREnvelope* rates = Make("index=\"2\" using-rates=\"1\"");
    SetTimes(0.0f);
    EXPECT_EQ(rates->GetPointCentre(4).x, 400) << "rates: the slowest at their minimum";
    SetTimes(1.0f);
    EXPECT_EQ(rates->GetPointCentre(4).x, 0);

    // Levels: 1 half a handle below the top, 0 on the bottom edge.
    mBuilder.SetValue(0, kFirst + 1, 1.0f);
    mBuilder.SetValue(0, kFirst + 3, 0.0f);
    // A level v lies at y = 200 - 168 * v, where 168 is the height less half a handle (200 - 32).
    // So 1 gives 32 and 0 gives 200.
    EXPECT_EQ(envelope->HandleSize(), 64);
    EXPECT_EQ(envelope->GetPointCentre(2).y, 32);
    EXPECT_EQ(envelope->GetPointCentre(3).y, 200);
    EXPECT_EQ(envelope->GetPointCentre(4).y, 200);
}

TEST_F(ADSREnvelopeTest, WithoutDelayPointOneStaysOnTheLeftEdge)
{
    ADSREnvelope* envelope = Make("", {0, 1, 2, 3, 4});
    EXPECT_FALSE(envelope->GetPoint(1)->isVisible());
    EXPECT_FALSE(envelope->GetPoint(0)->isVisible());
    EXPECT_TRUE(envelope->GetPoint(2)->isVisible());
    envelope->setSize(600, 300);
    EXPECT_EQ(envelope->GetPointCentre(1), juce::Point<int>(0, 300));
    // A time still gets a quarter of the width although only three are left: 600 / 4 * 0.5 = 75.
    EXPECT_EQ(envelope->GetPointCentre(2).x, 75) << "the attack starts at x = 0";
    // The box grew by half in both directions, and the handle with it, from 64 to 96.
    EXPECT_EQ(envelope->HandleSize(), 96);
}

TEST_F(ADSREnvelopeTest, DragsWriteWithNotification)
{
    ADSREnvelope* envelope = Make();
    std::vector<std::pair<int, float>> told;
    Listen<void(int, float)>(*envelope, "ParameterValueChangedWithParamId",
                             [&](int id, float value) { told.emplace_back(id, value); });
    // Drops any edits made so far, so the counts below cover the drags alone.
    mBuilder.mEdits.clear();
    // The attack is measured from point 1, not from the left edge. The delay of 0.5 puts that
    // point at 50, so the drag ends at x = 100.
    const int from = envelope->GetPointCentre(1).x;
    DraggablePoint* point = envelope->GetPoint(2);
    envelope->PointDragged(point, 2, from + 50, 100, MakeMouseEvent(*point, {0, 0}));
    // At y = 100 the point is 100 pixels above the bottom, out of the 168 that levels use: about
    // 0.595.
    const float level = 100.0f / 168.0f;
    // One drag writes the time first and then the level. The attack is written even though 0.5 is
    // the value it already had.
    ASSERT_EQ(mBuilder.mEdits.size(), 2u);
    EXPECT_EQ(mBuilder.mEdits[0].mParamId, kFirst);
    EXPECT_FLOAT_EQ(mBuilder.mEdits[0].mValue, 0.5f);
    EXPECT_EQ(mBuilder.mEdits[1].mParamId, kFirst + 1);
    EXPECT_FLOAT_EQ(mBuilder.mEdits[1].mValue, level);
    for (const FakeEdit& edit : mBuilder.mEdits)
        EXPECT_TRUE(edit.mFlag);
    EXPECT_EQ(told, (std::vector<std::pair<int, float>>{{kFirst, 0.5f}, {kFirst + 1, level}}));
    EXPECT_EQ(envelope->GetPointCentre(2), juce::Point<int>(from + 50, 100)) << "the notification moved the point";

    // Beyond the quarter and above the top: held at 1.
    envelope->PointDragged(point, 2, 399, -20, MakeMouseEvent(*point, {0, 0}));
    // Unheld, the time would be (399 - 50) / 100 = 3.49 and the level 220 / 168, about 1.31.
    EXPECT_FLOAT_EQ(Value(0), 1.0f);
    EXPECT_FLOAT_EQ(Value(1), 1.0f);
    envelope->PointDragged(envelope->GetPoint(0), 0, 100, 100, MakeMouseEvent(*point, {0, 0}));
    EXPECT_EQ(mBuilder.mEdits.size(), 4u) << "point 0 is not draggable";

    // Pressing point 3 makes it the edited point.
    std::vector<int> pressed;
    Listen<void(int)>(*envelope, "DiscreteParameterValueChanged", [&](int point) { pressed.push_back(point); });
    envelope->PointPressed(envelope->GetPoint(3), 3, 0, 0, MakeMouseEvent(*point, {0, 0}));
    // Point 3 is the third of four choices, index 2, stored as 2 / (4 - 1). The signal carries the
    // index itself, and this edit has its flag unset, unlike those of a drag.
    EXPECT_FLOAT_EQ(Value(10), 2.0f / 3.0f);
    EXPECT_FALSE(mBuilder.mEdits.back().mFlag);
    EXPECT_EQ(pressed, std::vector<int>{2});
}

// The status slot takes an envelope number, counted from 0, and a status. An envelope that is not
// addressed keeps the status it has, which is 3 after creation.
TEST_F(ADSREnvelopeTest, StackedStatusesAndClicks)
{
    ADSREnvelope* first = Make("index=\"1\"");
    ADSREnvelope* second = Make("index=\"2\"");
    ADSREnvelope* unnumbered = Make();
    const juce::Point<int> handle = first->GetPointCentre(2);
    EXPECT_TRUE(first->hitTest(handle.x, handle.y));
    EXPECT_FALSE(first->hitTest(5, 5)) << "away from the handles clicks fall through";

    for (ADSREnvelope* envelope : {first, second, unnumbered})
        SlotOf<void(int, int)>(*envelope, "adsrenvelope_status")(0, 1);
    EXPECT_EQ(first->GetStatus(), 1) << "envelope 0 is the widget of index 1";
    EXPECT_EQ(second->GetStatus(), 3);
    EXPECT_EQ(unnumbered->GetStatus(), 3);
    // An envelope made without an index answers to -2, so the call for envelope 0 above passed it
    // by.
    SlotOf<void(int, int)>(*unnumbered, "adsrenvelope_status")(-2, 0);
    EXPECT_EQ(unnumbered->GetStatus(), 0);
    for (ADSREnvelope* envelope : {first, second})
        SlotOf<void(int, int)>(*envelope, "adsrenvelope_status")(0, 3);
    EXPECT_EQ(first->GetStatus(), 3);
    EXPECT_EQ(second->GetStatus(), 3);

    // Only status 3 shows the handles and takes clicks; in the others the same spot lets the click
    // through.
    for (const int status : {0, 1, 2}) {
        first->SetStatus(status);
        EXPECT_FALSE(first->hitTest(handle.x, handle.y)) << status;
        EXPECT_FALSE(first->GetPoint(2)->isVisible()) << status;
    }
    first->SetStatus(3);
    EXPECT_TRUE(first->hitTest(handle.x, handle.y));
    EXPECT_TRUE(first->GetPoint(2)->isVisible());
    EXPECT_EQ(first->GetPoint(2)->mColour, juce::Colour(0xff3fc1c9));
    // JUCE draws the last child on top. This envelope was added first, so it reaches the last
    // place only by being moved there.
    EXPECT_EQ(mParent.getIndexOfChildComponent(first), mParent.getNumChildComponents() - 1) << "edited in front";
}

TEST_F(ADSREnvelopeTest, ThePhaseMarkerAndTheLastPointPosition)
{
    ADSREnvelope* envelope = Make();
    juce::Point<int> centre;
    int diameter = 0;
    mBuilder.SetValue(0, kFirst + 8, 0.0f);
    EXPECT_FALSE(envelope->GetPhaseMarker(centre, diameter));
    // The middle of a choice's slot, (index + 0.5) / 6, selects it clear of rounding: 4.5 / 6 is
    // index 4, sustain, and 2.5 / 6 further down is index 2, attack.
    mBuilder.SetValue(0, kFirst + 8, 4.5f / 6.0f);
    // Sustain has no length to travel, so the marker must stay put whatever the position says.
    for (const float position : {0.0f, 0.7f}) {
        mBuilder.SetValue(0, kFirst + 9, position);
        ASSERT_TRUE(envelope->GetPhaseMarker(centre, diameter));
        EXPECT_EQ(centre, envelope->GetPointCentre(3)) << "the sustain phase sits on point 3";
    }
    EXPECT_EQ(diameter, 25);
    mBuilder.SetValue(0, kFirst + 8, 2.5f / 6.0f);
    mBuilder.SetValue(0, kFirst + 9, 0.5f);
    ASSERT_TRUE(envelope->GetPhaseMarker(centre, diameter));
    const juce::Point<int> a = envelope->GetPointCentre(1);
    const juce::Point<int> b = envelope->GetPointCentre(2);
    // During the attack the marker runs from point 1 to point 2, and position 0.5 puts it half
    // way. The halves are whole-number divisions, as pixels are.
    EXPECT_EQ(centre, a + juce::Point<int>((b.x - a.x) / 2, (b.y - a.y) / 2));

    std::vector<double> sent;
    Listen<void(double)>(*envelope, "SendLastPtPosition", [&](double value) { sent.push_back(value); });
    SlotOf<void()>(*envelope, "LastPtPositionAsked")();
    ASSERT_EQ(sent.size(), 1u);
    const DraggablePoint* last = envelope->GetPoint(4);
    // The answer is the right edge of the last handle as a share of the parent's width, 800, not
    // of the envelope's own 400.
    EXPECT_DOUBLE_EQ(sent[0], (last->getX() + last->getWidth()) / 800.0);
    envelope->SetStatus(1);
    SlotOf<void()>(*envelope, "LastPtPositionAsked")();
    EXPECT_EQ(sent.size(), 1u) << "only the highlighted or edited envelope answers";
}

TEST_F(ADSREnvelopeTest, ConversionsWithoutRoomGiveZero)
{
    ADSREnvelope* squeezed = Make("", {0, 1, 2, 3, 4});
    squeezed->setSize(400, 0);
    EXPECT_EQ(squeezed->LevelToPixels(1.0f), 0.0f);
    squeezed->setSize(0, 200);
    EXPECT_EQ(squeezed->TimeToPixels(1.0f), 0.0f);
    EXPECT_EQ(squeezed->GetPointCentre(4).x, 0);
    // Set before the next envelope is made, so that one is built and laid out with an attack range
    // of no span.
    mBuilder.Find(kFirst)->mMapping = Norvane::MappingTools::Mapping(0.0f, 0.0f);
    ADSREnvelope* still = Make();
    EXPECT_EQ(still->TimeToPixels(1.0f), 0.0f);
    SetTimes(1.0f);
    // Even with all times at 1 the points must stay within the width.
    for (int k = 0; k < ADSREnvelope::kPointCount; ++k) {
        EXPECT_GE(still->GetPointCentre(k).x, 0) << k;
        EXPECT_LE(still->GetPointCentre(k).x, 400) << k;
    }
    DraggablePoint* point = still->GetPoint(2);
    still->PointDragged(point, 2, 200, 100, MakeMouseEvent(*point, {0, 0}));
    // Turning pixels back into a time has no span to work with here, yet the value written must
    // not be infinite or NaN.
    EXPECT_TRUE(std::isfinite(Value(0)));
}

TEST_F(ADSREnvelopeTest, CreationErrorsAndHandleShapes)
{
    // Only release is left out, but the message names all five mandatory roles.
    EXPECT_EQ(ThrownMessage([&] {
                  Make("", {0, 1, 2, 3});
              }),
              "ADSR Envelope : unable to find mandatory parameter(s) : attack, peak, decay, sustain, release");
    EXPECT_EQ(ThrownMessage([&] { Make("disp-sustain-point=\"1\""); }),
              "Attribute (sustain-point-img) required not defined");
    // The value is matched by case: "circle" gives shape 0, while "Circle" ends at 1, the same as
    // no attribute at all.
    EXPECT_EQ(Make("point-shape=\"circle\"")->GetPoint(2)->mShape, 0);
    EXPECT_EQ(Make("point-shape=\"Circle\"")->GetPoint(2)->mShape, 1);
    EXPECT_EQ(Make()->GetPoint(2)->mShape, 1);
}

} // namespace
