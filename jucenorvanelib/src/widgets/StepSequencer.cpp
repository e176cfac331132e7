/*
 * Edits and draws a row of slider steps whose mouse events the sequencer receives as their
 * listener. The constructor works out where the link and accent flags start in the parameter list;
 * UpdateAfterChildrenLoading then records the sliders' colours and widths, from which later
 * colouring and stretching start. A mouse press or drag is turned into sequencer coordinates and a
 * step index, ApplyTool sets slider values, and ReadStepParams and UpdateStepSliders bring flags,
 * colours and widths up to date. UpdateViewFromModel ends in the same two calls when a parameter
 * changes. ReadStepParams has to come first, since UpdateStepSliders works from the values it
 * caches.
 */
#include "widgets/StepSequencer.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "widgets/ElementReader.h"
#include "widgets/Slider.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Half of the normalized range, the same value ApplyTool derives from a point at half height,
// where PaintOverChildren draws the axis.
constexpr float kEraseValue = 0.5f;
// Trail length in widths of the playing step. GetTrailSpan and the gradient in PaintOverChildren
// both use it, so the fade and the filled area stay in line.
constexpr int kTrailSteps = 5;

} // namespace

StepSequencer::StepSequencer(const std::string& name, const StepSequencerAttribute& attributes,
                             IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), ISmartComponentListener(name + "_Listener"),
      mAttributes(attributes), mParamIds(paramIds)
{
    const int32_t n = mAttributes.mMaxStep;
    if (n < 2)
        NV_THROW("Invalid number of steps, must be at least 2");
    // The accent flags follow the link flags, or the two fixed parameters when
    // the steps have no links.
    int32_t next = 2;
    // With 16 steps and both kinds of flags, links start at position 2, accents at 18, and 34
    // parameters are needed. Without links the accents start at 2 and 18 are enough. A start left
    // at -1 marks that kind of flag as absent, and later code tests for it.
    if (mAttributes.mLink) {
        mLinkFirst = next;
        next += n;
    }
    if (mAttributes.mAccent)
        mAccentFirst = next;
    const int32_t needed = mAttributes.mAccent ? mAccentFirst + n : next;
    // FlagValue indexes mParamIds without a range check, so this test is what keeps its positions
    // valid.
    if (static_cast<int32_t>(mParamIds.size()) < needed)
        NV_THROW("StepSequencer " + name + ": " + std::to_string(mParamIds.size()) + " parameters given, " +
                 std::to_string(needed) + " needed");
    mLinks.assign(static_cast<size_t>(n), 0.0f);
    mAccents.assign(static_cast<size_t>(n), 0.0f);
    // Needs the two start positions and the sized vectors from above. The sliders are not coloured
    // or stretched here; that waits for UpdateAfterChildrenLoading.
    ReadStepParams();

    RegisterSlot("SelectCurrentTool", this, &StepSequencer::SelectCurrentTool);
    RegisterSlot("EraseAll", this, &StepSequencer::EraseAll);
    RegisterSlot("Randomize", this, &StepSequencer::Randomize);
}

StepSequencer::~StepSequencer()
{
    EndLife();
}

StepSequencerAttribute StepSequencer::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    StepSequencerAttribute attributes;
    attributes.mMaxStep = static_cast<int32_t>(reader.RequiredNumber("max-step"));
    attributes.mMinStep = static_cast<int32_t>(reader.RequiredNumber("min-step"));
    attributes.mAccentColour = reader.Colour("accent-color", juce::Colour(0x00000000u));
    attributes.mCurrentColour = reader.Colour("current-color", juce::Colour(0x00000000u));
    // Falls back to the current colour, so that one has to be read before this line.
    attributes.mAxisColour = reader.Colour("axis-color", attributes.mCurrentColour);
    attributes.mLink = reader.Bool("link", true);
    attributes.mAccent = reader.Bool("accent", true);
    attributes.mGlowOnAxis = reader.Bool("glow-on-axis", false);
    attributes.mDrawGradient = reader.Bool("draw-gradient", true);
    // With the gradient off, or without the attribute, the struct's default alpha of 0.3 stays.
    if (attributes.mDrawGradient && reader.Has("gradient-alpha"))
        attributes.mGradientAlpha = static_cast<float>(reader.Number("gradient-alpha"));
    return attributes;
}

StepSequencer* StepSequencer::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    return CreateParamBoundWidget<StepSequencer>(node, name, builder,
                                                 [&](const ParametersAttributes& attributes) {
                                                     std::vector<uint32_t> ids(attributes.mParamIds.begin(),
                                                                               attributes.mParamIds.end());
                                                     // A single bound parameter counts as a list of one;
                                                     // -1 means that none was given. The constructor then
                                                     // checks the length of the list.
                                                     if (ids.empty() && attributes.mParamId != -1)
                                                         ids.push_back(static_cast<uint32_t>(attributes.mParamId));
                                                     return std::make_unique<StepSequencer>(
                                                         name, ReadAttributes(node, context),
                                                         context.mParameterControllerGenerator, ids);
                                                 })
        .release();
}

// ---------------------------------------------------------------------------
// Steps

SmartComponent* StepSequencer::Step(int32_t i) const
{
    // A negative index is caught before the cast, which would turn -1 into a huge unsigned number.
    // Null stands for a missing step.
    return i >= 0 ? GetChildComponentAt(static_cast<unsigned>(i)) : nullptr;
}

// The position is an index into mParamIds, not a parameter id. Besides the flags it serves the
// length at 0 and the playing step at 1; without a controller the value is 0.
float StepSequencer::FlagValue(int32_t position) const
{
    IParameterController* controller =
        const_cast<StepSequencer*>(this)->FindBindingController(static_cast<int32_t>(mParamIds[position]));
    return controller ? controller->GetValue() : 0.0f;
}

void StepSequencer::ReadStepParams()
{
    const int32_t n = mAttributes.mMaxStep;
    for (int32_t i = 0; i < n; ++i) {
        if (mLinkFirst >= 0)
            mLinks[static_cast<size_t>(i)] = FlagValue(mLinkFirst + i);
        if (mAccentFirst >= 0)
            mAccents[static_cast<size_t>(i)] = FlagValue(mAccentFirst + i);
    }
    const float current = FlagValue(1);
    // Scales the normalized value to a step index. With 16 steps 0.5 gives step 8, and 1.0 would
    // give 16, so the clamp brings it back to 15.
    mCurrentStep = std::clamp(static_cast<int32_t>(static_cast<float>(n) * current), 0, n - 1);
    const float length = FlagValue(0);
    // Maps 0..1 onto the range from the minimum length to the number of steps. With 16 steps and a
    // minimum of 1, a value of 0.2 gives 0.2 * 15 + 1 = 4 steps.
    mLength = static_cast<int32_t>(
        std::round(static_cast<double>(length) * (n - mAttributes.mMinStep) + mAttributes.mMinStep));
}

void StepSequencer::UpdateStepSliders()
{
    const int32_t n = mAttributes.mMaxStep;
    for (int32_t i = 0; i < n; ++i) {
        SmartComponent* step = Step(i);
        if (!step)
            continue;
        // The playing step's colour wins over the accent colour, and that over the plain one.
        juce::Colour colour = mStepColour;
        if (i == mCurrentStep)
            colour = mAttributes.mCurrentColour;
        else if (mAccentFirst >= 0 && mAccents[static_cast<size_t>(i)] > 0.0f)
            colour = mAttributes.mAccentColour;
        if (step->mForegroundColour != colour) {
            step->mForegroundColour = colour;
            step->repaint();
        }
        // The last step has no neighbour to stretch to. The size test covers an update that
        // arrives before any widths were recorded.
        if (mLinkFirst < 0 || i >= n - 1 || static_cast<size_t>(i) >= mRecordedWidths.size())
            continue;
        const SmartComponent* next = Step(i + 1);
        // A linked step closes the gap to its neighbour, an unlinked one returns to its recorded
        // width. With left edges at 0 and 20 and a recorded width of 18, the first step is 20 wide
        // when linked and 18 when not.
        const int width = mLinks[static_cast<size_t>(i)] > 0.0f && next ? next->getX() - step->getX()
                                                                        : mRecordedWidths[static_cast<size_t>(i)];
        if (width != step->getWidth())
            step->setSize(width, step->getHeight());
    }
}

void StepSequencer::SetStepValue(int32_t step, float value)
{
    // A child that is not a slider, or a missing one, is skipped.
    if (auto* slider = dynamic_cast<Slider*>(Step(step)))
        slider->SetNormalizedValue(value);
}

int32_t StepSequencer::StepAtX(int x) const
{
    const int32_t n = mAttributes.mMaxStep;
    // Compares left edges only, so stretching a linked step does not move any hit range, and a gap
    // belongs to the step on its left. With left edges at 0, 20 and 40, x = 19 is step 0 and x =
    // 20 is step 1; anything past the last left edge is the last step.
    for (int32_t i = 0; i < n - 1; ++i) {
        const SmartComponent* next = Step(i + 1);
        if (next && x < next->getX())
            return i;
    }
    return n - 1;
}

void StepSequencer::ApplyTool(int x, int y)
{
    // StepAtX would map a point left of the sequencer to step 0, so a drag out on that side is
    // stopped here.
    if (x < 0)
        return;
    const float h = static_cast<float>(std::max(getHeight(), 1));
    // The top edge gives 1 and the bottom edge 0: at a height of 100, y = 25 gives 0.75. A drag
    // above or below the sequencer is held at the nearer end.
    const float v = std::clamp((h - static_cast<float>(y)) / h, 0.0f, 1.0f);
    switch (mTool) {
    case kDraw:
        SetStepValue(mMouseStep, v);
        break;
    case kLine: {
        // A line within one step is a plain draw, and leaving here keeps the interpolation below
        // from dividing by zero.
        if (mPressStep == mMouseStep) {
            SetStepValue(mMouseStep, v);
            break;
        }
        const bool pressFirst = mPressStep < mMouseStep;
        const int32_t first = pressFirst ? mPressStep : mMouseStep;
        const int32_t last = pressFirst ? mMouseStep : mPressStep;
        const float firstValue = pressFirst ? mPressValue : v;
        const float lastValue = pressFirst ? v : mPressValue;
        // Interpolates over both end steps, from left to right whichever way the mouse went. From
        // step 2 at 0.2 to step 6 at 1.0, step 4 gets 2 * 0.8 / 4 + 0.2 = 0.6.
        for (int32_t k = first; k <= last; ++k)
            SetStepValue(k, static_cast<float>(k - first) * (lastValue - firstValue) / static_cast<float>(last - first) +
                                firstValue);
        break;
    }
    case kErase:
        SetStepValue(mMouseStep, kEraseValue);
        break;
    default:
        break;
    }
}

void StepSequencer::SelectCurrentTool(int tool)
{
    if (tool < kDraw || tool > kErase)
        return;
    mTool = tool;
    // Remembered apart from mTool, because a right press changes mTool for a while and the release
    // restores it from here.
    mSelectedTool = tool;
}

void StepSequencer::EraseAll()
{
    for (int32_t i = 0; i < mAttributes.mMaxStep; ++i)
        SetStepValue(i, kEraseValue);
}

void StepSequencer::Randomize()
{
    juce::Random& random = juce::Random::getSystemRandom();
    for (int32_t i = 0; i < mAttributes.mMaxStep; ++i)
        SetStepValue(i, random.nextFloat());
}

// ---------------------------------------------------------------------------
// Building and model

void StepSequencer::UpdateAfterChildrenLoading()
{
    // With the count matched and at least 2 steps required, Step(0) and the unchecked Step(i)
    // calls below have a child to return.
    if (static_cast<int32_t>(GetChildComponentCount()) != mAttributes.mMaxStep)
        NV_THROW("Incompatible number of steps and sliders in sequencer");
    const SmartComponent* first = Step(0);
    // The first slider's colours stand for the whole row. They must be copied before
    // UpdateStepSliders, which overwrites the sliders' foreground colour.
    mGroupColour = first->mBgColour;
    mStepColour = first->mForegroundColour;
    mInactiveColour = first->mDisableColour;
    for (int32_t i = 0; i < mAttributes.mMaxStep; ++i) {
        SmartComponent* step = Step(i);
        step->AddListener(this);
        if (auto* slider = dynamic_cast<Slider*>(step))
            slider->SetDragDisabled(true);
        // Widths are taken before the first stretching; afterwards a linked step would be recorded
        // at its stretched width and could not shrink back.
        if (mLinkFirst >= 0)
            mRecordedWidths.push_back(step->getWidth());
    }
    UpdateStepSliders();
}

void StepSequencer::UpdateViewFromModel(int32_t)
{
    // The changed parameter's id is ignored and the whole cached state is read again.
    ReadStepParams();
    UpdateStepSliders();
    repaint();
}

void StepSequencer::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    // Without links no width is ever changed. An incomplete row is left alone, as Step(i) below is
    // used without a null test.
    if (mLinkFirst < 0 || static_cast<int32_t>(GetChildComponentCount()) != mAttributes.mMaxStep)
        return;
    mRecordedWidths.clear();
    for (int32_t i = 0; i < mAttributes.mMaxStep; ++i)
        mRecordedWidths.push_back(Step(i)->getWidth());
    UpdateStepSliders();
}

// ---------------------------------------------------------------------------
// Mouse

void StepSequencer::onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent& event)
{
    const juce::Point<int> press = event.getMouseDownPosition();
    // The press position is relative to the slider, so the slider's own position is added to get
    // sequencer coordinates.
    const int x = component->getX() + press.x;
    const int y = component->getY() + press.y;
    if (x < 0 || y < 0)
        return;
    // The right button turns drawing into erasing for the length of the press; mSelectedTool keeps
    // the user's choice.
    if (event.mods.isRightButtonDown() && mTool == kDraw)
        mTool = kErase;
    mPressStep = StepAtX(x);
    mMouseStep = mPressStep;
    const float h = static_cast<float>(std::max(getHeight(), 1));
    // Start of a possible line, kept with mPressStep for the whole drag so that each move draws
    // again from the same point.
    mPressValue = (h - static_cast<float>(y)) / h;
    ApplyTool(x, y);
    ReadStepParams();
    UpdateStepSliders();
    repaint();
}

void StepSequencer::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    const juce::Point<float> down = event.mouseDownPosition;
    const int x = component->getX() + static_cast<int>(std::lround(event.position.x - down.x)) +
                  static_cast<int>(std::lround(down.x));
    const int y = component->getY() + static_cast<int>(event.position.y);
    mMouseStep = StepAtX(x);
    // JUCE keeps sending drag events to the component that was pressed, so that slider is told by
    // hand that the pointer has moved on to another step.
    if (mMouseStep != mPressStep)
        if (SmartComponent* pressed = Step(mPressStep))
            pressed->mouseExit(event.getEventRelativeTo(pressed));
    ApplyTool(x, y);
    ReadStepParams();
    UpdateStepSliders();
    repaint();
}

void StepSequencer::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent& event)
{
    // JUCE still reports the released button in the modifiers of a mouse-up event, so this
    // recognizes the end of a right press.
    if (event.mods.isRightButtonDown())
        mTool = mSelectedTool;
}

// ---------------------------------------------------------------------------
// Painting

juce::Rectangle<int> StepSequencer::GetShadedArea() const
{
    const int32_t n = mAttributes.mMaxStep;
    if (mLength == n || mLength < 0 || mLength >= n)
        return {};
    const SmartComponent* from = Step(mLength);
    const SmartComponent* last = Step(n - 1);
    if (!from || !last)
        return {};
    // Spans from the first step beyond the length to the last one, gaps included: with 16 steps
    // and a length of 12 it covers steps 12 to 15.
    return juce::Rectangle<int>::leftTopRightBottom(from->getX(), from->getY(), last->getRight(), last->getBottom());
}

juce::Range<int> StepSequencer::GetTrailSpan() const
{
    const SmartComponent* current = Step(mCurrentStep);
    if (!current)
        return {};
    const int r = current->getRight();
    const int w = current->getWidth();
    // The first five steps have too little room on their left, so their span starts at 0. With
    // steps 20 wide, step 3 gives 0 to 80 and step 7 gives 60 to 160.
    return {mCurrentStep < kTrailSteps ? 0 : r - kTrailSteps * w, r};
}

void StepSequencer::PaintComponent(juce::Graphics& g)
{
    // Groups of four steps, alternating between the plain and the lighter group colour.
    for (int32_t i = 0; i < mAttributes.mMaxStep; ++i) {
        const SmartComponent* step = Step(i);
        if (!step)
            continue;
        g.setColour((i / 4) % 2 == 0 ? mGroupColour : mGroupColour.withMultipliedAlpha(0.6f));
        g.fillRect(step->getBounds());
    }
}

void StepSequencer::PaintOverChildren(juce::Graphics& g)
{
    const SmartComponent* first = Step(0);
    const SmartComponent* last = Step(mAttributes.mMaxStep - 1);
    if (!first || !last)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    juce::Graphics::ScopedSaveState state(g);
    // Keeps axis, trail and shading between the outer edges of the first and last step; the saved
    // state lifts the clip on return.
    g.reduceClipRegion(first->getX(), 0, last->getRight() - first->getX(), getHeight());

    juce::Path axis;
    axis.startNewSubPath(0.0f, h * 0.5f);
    axis.lineTo(w, h * 0.5f);
    if (mAttributes.mGlowOnAxis) {
        ALookAndFeel::GetInstance().DrawGlowingPath(g, axis, 2.0f, 16.0f, mAttributes.mAxisColour);
    } else {
        g.setColour(mAttributes.mAxisColour);
        g.strokePath(axis, juce::PathStrokeType(2.0f));
    }

    if (mAttributes.mDrawGradient) {
        const SmartComponent* current = Step(mCurrentStep);
        const juce::Range<int> span = GetTrailSpan();
        if (current && !span.isEmpty()) {
            const float r = static_cast<float>(span.getEnd());
            // The gradient may start left of the filled span, which keeps its slope for early
            // steps: at step 3 with width 20 it runs from -20 to 80 while the fill starts at 0.
            const float start = r - static_cast<float>(kTrailSteps * current->getWidth());
            g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.0f), start, 0.0f,
                                                   mAttributes.mAxisColour.withAlpha(mAttributes.mGradientAlpha), r,
                                                   0.0f, false));
            g.fillRect(span.getStart(), 0, span.getLength(), getHeight());
        }
    }

    const juce::Rectangle<int> shaded = GetShadedArea();
    if (!shaded.isEmpty()) {
        g.setColour(mInactiveColour);
        g.fillRect(shaded);
    }

    SmartComponent::PaintOverChildren(g);
    if (!isEnabled() && mDisableColour.getAlpha() != 0) {
        g.setColour(mDisableColour);
        g.fillRect(getLocalBounds());
    }
}

} // namespace Norvane::JuceNorvaneLib
