#include "KeyboardRangeSelector.h"

#include "TyndalWidgetSupport.h"

#include <algorithm>

namespace Norvane::Tyndal {

namespace UI = JuceNorvaneLib::DeclarativeUI;
using JuceNorvaneLib::DraggablePoint;

KeyboardRangeSelector* KeyboardRangeSelector::Create(UI::XmlNode* node, const std::string& name,
                                                     UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    const UI::ParametersAttributes parameters(node, name, context);
    return new KeyboardRangeSelector(name, context.mParameterControllerGenerator, UnsignedIds(parameters));
}

KeyboardRangeSelector::KeyboardRangeSelector(const std::string& name, UI::IParameterControllerGenerator* generator,
                                             const std::vector<uint32_t>& paramIds)
    : SmartComponent(name),
      IViewControlled(generator, CheckedParamIds(paramIds, kCorners, "KeyboardRangeSelector"), this)
{
    for (int i = 0; i < kCorners; ++i) {
        mCornerIds[static_cast<size_t>(i)] = paramIds[static_cast<size_t>(i)];
        auto point =
            std::make_unique<DraggablePoint>("Point " + std::to_string(i), this, i, juce::Point<int>(0, 0), kPointSize);
        // Drawn at all times: the handles show where the zone is grabbed.
        point->mHoverOnly = false;
        addAndMakeVisible(point.get());
        mPoints[static_cast<size_t>(i)] = std::move(point);
    }
    RegisterSignal<void(int)>("kbdrange_beginedit", &mBeginEdit);
    RegisterSignal<void(int)>("kbdrange_endedit", &mEndEdit);
    RegisterSlot<void(int, float)>("kbdrange_updateparam", [this](int id, float value) {
        for (int i = 0; i < kCorners; ++i)
            if (mCornerIds[static_cast<size_t>(i)] == static_cast<uint32_t>(id)) {
                SetCornerValue(value, i);
                return;
            }
    });
}

KeyboardRangeSelector::~KeyboardRangeSelector()
{
    EndLife();
    for (auto& point : mPoints)
        if (point)
            removeChildComponent(point.get());
}

float KeyboardRangeSelector::ValueFromX(int x, int corner) const
{
    const float w = static_cast<float>(getWidth());
    const float kw = w / 128.0f;
    // A width of one key or less has no scale.
    if (w - kw <= 0.0f)
        return -1.0f;
    const float xp = corner >= 2 ? static_cast<float>(x - static_cast<int>(kw)) : static_cast<float>(x);
    const double ratio = static_cast<double>(xp) / static_cast<double>(w - kw);
    const int key = static_cast<int>(static_cast<float>(ratio) * 127.0f + 0.5f);
    return static_cast<float>(key) * (1.0f / 127.0f);
}

float KeyboardRangeSelector::CornerValue(int corner)
{
    return GetParameterController(static_cast<int32_t>(mCornerIds[static_cast<size_t>(corner)])).GetValue();
}

namespace {

// The lower bound is tested first, so a range with lo above hi gives lo.
float ClampLowFirst(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

} // namespace

bool KeyboardRangeSelector::SetClamped(int corner, float value, float lo, float hi, bool signal)
{
    const float v = ClampLowFirst(value, lo, hi);
    const int32_t id = static_cast<int32_t>(mCornerIds[static_cast<size_t>(corner)]);
    JuceNorvaneLib::IParameterController& controller = GetParameterController(id);
    if (v == controller.GetValue())
        return false;
    if (signal)
        mParameterValueChangedWithParamId(id, v);
    controller.SetValue(v, true);
    return true;
}

void KeyboardRangeSelector::Push(int corner, float value)
{
    GetParameterController(static_cast<int32_t>(mCornerIds[static_cast<size_t>(corner)])).SetValue(value, true);
}

void KeyboardRangeSelector::SetCornerValue(float value, int corner)
{
    if (corner < 0 || corner >= kCorners)
        return;
    value = std::clamp(value, 0.0f, 1.0f);
    const float cur0 = CornerValue(0);
    const float cur1 = CornerValue(1);
    const float cur2 = CornerValue(2);
    const float cur3 = CornerValue(3);
    switch (corner) {
    case 0: {
        const float delta = value - cur0;
        if (SetClamped(0, value, 0.0f, cur3, true)) {
            const float next1 = ClampLowFirst(cur1 + delta, 0.0f, cur3);
            if (SetClamped(1, next1, 0.0f, cur3, false) && next1 > cur2)
                Push(2, next1);
        }
        break;
    }
    case 1:
        if (value > cur1) {
            if (SetClamped(1, value, cur0, cur3, true)) {
                const float now = CornerValue(1);
                if (now > cur2)
                    Push(2, now);
            }
        } else {
            SetClamped(1, value, cur0, cur3, true);
        }
        break;
    case 2:
        if (value >= cur2) {
            SetClamped(2, value, cur0, cur3, true);
        } else if (SetClamped(2, value, cur0, cur3, true)) {
            const float now = CornerValue(2);
            if (now < cur1)
                Push(1, now);
        }
        break;
    case 3: {
        const float delta = value - cur3;
        if (SetClamped(3, value, cur0, value, true)) {
            // Corner 2 follows within corner 0 and corner 3's new place, which
            // may have stopped at corner 0 above the value asked for.
            const float hi = CornerValue(3);
            const float next2 = ClampLowFirst(cur2 + delta, cur0, hi);
            if (SetClamped(2, next2, cur0, hi, false) && next2 < cur1)
                Push(1, next2);
        }
        break;
    }
    default:
        break;
    }
}

int KeyboardRangeSelector::CornerX(int corner)
{
    const float kw = static_cast<float>(getWidth()) / 128.0f;
    const int32_t key = GetParameterController(static_cast<int32_t>(mCornerIds[static_cast<size_t>(corner)])).GetItemIndex();
    const float x = static_cast<float>(key) * kw + (corner >= 2 ? kw : 0.0f);
    return static_cast<int>(x);
}

void KeyboardRangeSelector::UpdateViewFromModel(int32_t paramId)
{
    for (int i = 0; i < kCorners; ++i)
        if (mCornerIds[static_cast<size_t>(i)] == static_cast<uint32_t>(paramId)) {
            mPoints[static_cast<size_t>(i)]->SetXPosition(CornerX(i));
            repaint();
            return;
        }
}

void KeyboardRangeSelector::PlacePoints()
{
    for (int i = 0; i < kCorners; ++i) {
        const int y = (i == 0 || i == 3) ? getHeight() : 0;
        mPoints[static_cast<size_t>(i)]->SetCentrePosition(CornerX(i), y);
    }
    repaint();
}

void KeyboardRangeSelector::UpdateAfterChildrenLoading() { PlacePoints(); }

void KeyboardRangeSelector::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    PlacePoints();
}

void KeyboardRangeSelector::Press(int index, int x)
{
    if (index < 0 || index >= kCorners)
        return;
    mDraggedCorner = index;
    mBeginEdit(static_cast<int>(mCornerIds[static_cast<size_t>(index)]));
    const float v = ValueFromX(x, index);
    if (v >= 0.0f)
        SetCornerValue(v, index);
}

void KeyboardRangeSelector::Drag(int index, int x)
{
    if (index != mDraggedCorner)
        return;
    const float v = ValueFromX(x, index);
    if (v >= 0.0f)
        SetCornerValue(v, index);
    repaint();
}

void KeyboardRangeSelector::Release(int index, int x)
{
    if (index < 0 || index >= kCorners)
        return;
    const float v = ValueFromX(x, index);
    if (v >= 0.0f)
        SetCornerValue(v, mDraggedCorner);
    mEndEdit(static_cast<int>(mCornerIds[static_cast<size_t>(index)]));
    mDraggedCorner = kNoCorner;
}

void KeyboardRangeSelector::PointPressed(DraggablePoint*, int index, int x, int, const juce::MouseEvent&)
{
    Press(index, x);
}

void KeyboardRangeSelector::PointDragged(DraggablePoint*, int index, int x, int, const juce::MouseEvent&)
{
    Drag(index, x);
}

void KeyboardRangeSelector::PointReleased(DraggablePoint*, int index, int x, int) { Release(index, x); }

int KeyboardRangeSelector::NearestCorner(juce::Point<int> at)
{
    int nearest = 0;
    float best = 0.0f;
    for (int corner = 0; corner < kCorners; ++corner) {
        const juce::Point<int> point(CornerX(corner), corner == 1 || corner == 2 ? 0 : getHeight());
        const float distance = static_cast<float>(point.getDistanceFrom(at));
        if (corner == 0 || distance < best) {
            best = distance;
            nearest = corner;
        }
    }
    return nearest;
}

void KeyboardRangeSelector::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    if (mDraggedCorner != kNoCorner || !event.mods.isLeftButtonDown())
        return;
    const int corner = NearestCorner(event.getPosition());
    mGrabOffset = CornerX(corner) - event.x;
    mBodyDrag = true;
    Press(corner, event.x + mGrabOffset);
}

void KeyboardRangeSelector::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    if (mBodyDrag)
        Drag(mDraggedCorner, std::clamp(event.x + mGrabOffset, 0, getWidth()));
}

void KeyboardRangeSelector::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    if (!mBodyDrag)
        return;
    mBodyDrag = false;
    Release(mDraggedCorner, std::clamp(event.x + mGrabOffset, 0, getWidth()));
}

void KeyboardRangeSelector::PaintComponent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float kw = w / 128.0f;
    if (!mBgColour.isTransparent())
        g.fillAll(mBgColour);
    auto key = [this](int corner) {
        return static_cast<float>(
            GetParameterController(static_cast<int32_t>(mCornerIds[static_cast<size_t>(corner)])).GetItemIndex());
    };
    juce::Path path;
    path.startNewSubPath(w * key(0) / 128.0f, h - 1.0f);
    path.lineTo(w * key(1) / 128.0f, 1.0f);
    path.lineTo(key(2) * kw + kw, 1.0f);
    path.lineTo(key(3) * kw + kw, h - 1.0f);
    g.setColour(mForegroundColour);
    g.strokePath(path, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour(mForegroundColour.withAlpha(0.15f));
    g.fillPath(path);
}

} // namespace Norvane::Tyndal
