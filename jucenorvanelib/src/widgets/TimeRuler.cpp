#include "widgets/TimeRuler.h"

#include "widgets/DraggingHandCursor.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "CException.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr std::array<float, 10> kTickIntervals{0.125f, 0.25f, 0.5f, 1.0f, 5.0f, 10.0f, 20.0f, 100.0f, 500.0f, 1000.0f};

bool IsMultipleOf(double t, double m)
{
    if (m <= 0.0)
        return false;
    const double q = t / m;
    return std::fabs(q - std::round(q)) < 1e-4;
}

} // namespace

TimeRuler::TimeRuler(const std::string& name, float maxTime, int rulerHeight, float defaultZoom)
    : SmartComponent(name), mMaxTime(maxTime), mRulerHeight(rulerHeight), mDefaultZoom(std::max(defaultZoom, 1.0f))
{
    setMouseCursor(Norvane::JuceNorvaneLib::DraggingHandCursor());
    RegisterSignal<void(double, double)>("ZoomChanged", &mZoomChanged);
    RegisterSignal<void()>("AutoZoomReset", &mAutoZoomResetSignal);
    RegisterSlot<void(double)>("AutoZoom", [this](double fraction) {
        float z = fraction != 0.0 ? static_cast<float>(1.0 / fraction) : 0.0f;
        if (z > 0.0f)
            mDefaultZoom = z;
        else
            z = mDefaultZoom;
        ResetZoom(z);
    });
    RegisterSlot<void(double, double)>("NewZoom", [this](double visible, double start) {
        NewZoom(static_cast<float>(visible), static_cast<float>(start));
    });
    RegisterSlot<void(double)>("SetMaxValue", [this](double t) { SetMaxValue(static_cast<float>(t)); });
    RegisterSlot<void(int)>("SetMaxValueInt", [this](int t) { SetMaxValue(static_cast<float>(t)); });
}

TimeRuler::~TimeRuler()
{
    EndLife();
}

TimeRuler* TimeRuler::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    if (!reader.Has("max_time"))
        NV_THROW("Time Ruler - undefined max time value");
    if (!reader.Has("ruler_height"))
        NV_THROW("Time Ruler - undefined ruler height");
    const float maxTime = std::stof(reader.Raw("max_time"));
    const int rulerHeight = static_cast<int>(reader.Number("ruler_height"));
    const float defaultZoom = reader.Has("default_zoom") ? static_cast<float>(reader.Number("default_zoom")) : 1.0f;
    auto ruler = std::make_unique<TimeRuler>(name, maxTime, rulerHeight, defaultZoom);
    if (reader.Has("zoom_reset")) {
        ruler->SetZoomReset(reader.Bool("zoom_reset", false));
        ruler->SetAutoZoomReset(reader.Bool("auto_zoom_reset", false));
    }
    const bool hasFactor = reader.Has("max-zoom-factor");
    const bool hasInterval = reader.Has("min-time-interval");
    if (hasFactor && hasInterval)
        NV_THROW("TimeRuler '" + name + "': max-zoom-factor and min-time-interval are mutually exclusive.");
    if (hasFactor)
        ruler->SetMaxZoomFactor(static_cast<int>(reader.Number("max-zoom-factor")));
    if (hasInterval)
        ruler->SetMinTimeInterval(static_cast<float>(reader.Number("min-time-interval")));
    return ruler.release();
}

void TimeRuler::SetMinTimeInterval(float interval)
{
    mMinTimeInterval = interval;
    if (interval > 0.0f)
        mMaxZoomFactor = std::max(1, static_cast<int>(mMaxTime / interval));
}

int TimeRuler::GetBandHeight() const
{
    return static_cast<int>(static_cast<float>(getHeight()) * mRulerFraction);
}

void TimeRuler::SetX(int x)
{
    setBounds(x, getY(), getWidth(), getHeight());
}

void TimeRuler::UpdateAfterChildrenLoading()
{
    mVisibleWidth = mLastWidth = getWidth();
    mLastHeight = getHeight();
    mZoom = 1.0f;
    // A ruler without height yet takes the whole height as its band.
    mRulerFraction = getHeight() > 0 ? static_cast<float>(mRulerHeight) / static_cast<float>(getHeight()) : 1.0f;
    ApplyZoom(mDefaultZoom);
    SetX(0);
    mAnchorFraction = 0.0f;
    mAnchorX = 0;
}

void TimeRuler::ApplyZoom(float factor)
{
    mZoom = std::min(std::max(mZoom * factor, 1.0f), static_cast<float>(mMaxZoomFactor));
    mInZoomUpdate = true;
    const int newWidth = static_cast<int>(static_cast<float>(mVisibleWidth) * mZoom);
    setBounds(getX(), getY(), newWidth, getHeight());
    int newX = -static_cast<int>(static_cast<float>(newWidth) * mAnchorFraction - static_cast<float>(mAnchorX));
    newX = std::max(std::min(newX, 0), mVisibleWidth - newWidth);
    setBounds(newX, getY(), newWidth, getHeight());
    mInZoomUpdate = false;
}

void TimeRuler::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    if (getHeight() == mLastHeight) {
        if (mInZoomUpdate) {
            mLastWidth = getWidth();
            return;
        }
        if (getWidth() == mLastWidth)
            return;
    }
    if (mInZoomUpdate)
        return;
    mAnchorX = mVisibleWidth > 0 ? mAnchorX * getWidth() / mVisibleWidth : 0;
    mVisibleWidth = mLastWidth = getWidth();
    mLastHeight = getHeight();
    const float oldZoom = mZoom;
    mZoom = 1.0f;
    ApplyZoom(oldZoom);
}

void TimeRuler::ResetZoom(float zoom)
{
    if (zoom > 0.0f)
        mDefaultZoom = zoom;
    else
        zoom = mDefaultZoom;
    mZoom = 1.0f;
    ApplyZoom(zoom);
    SetX(0);
    mAnchorFraction = 0.0f;
    mAnchorX = 0;
}

void TimeRuler::NewZoom(float visibleFraction, float startFraction)
{
    mZoom = 1.0f;
    mAnchorFraction = 0.0f;
    mAnchorX = 0;
    ApplyZoom(visibleFraction > 0.0f ? 1.0f / visibleFraction : 1.0f);
    SetX(0);
    const int d = -static_cast<int>(startFraction * static_cast<float>(getWidth()));
    SetX(std::max(std::min(d, 0), mVisibleWidth - getWidth()));
    mAnchorX += d;
    repaint();
}

void TimeRuler::Scroll(int dx)
{
    SetX(std::max(std::min(getX() + dx, 0), mVisibleWidth - getWidth()));
    mAnchorX += dx;
}

void TimeRuler::SetMaxValue(float maxTime)
{
    mMaxTime = maxTime;
    if (mMinTimeInterval > 0.0f) {
        mMaxZoomFactor = std::max(1, static_cast<int>(maxTime / mMinTimeInterval));
        if (static_cast<float>(mMaxZoomFactor) < mZoom)
            ApplyZoom(1.0f);
    }
    repaint();
}

void TimeRuler::EmitZoomChanged()
{
    const double width = getWidth() > 0 ? getWidth() : 1;
    mZoomChanged(1.0 / mZoom, -getX() / width);
}

void TimeRuler::mouseDown(const juce::MouseEvent& event)
{
    const juce::Point<int> at = event.getPosition();
    if (at.y >= GetBandHeight())
        return;
    mDragging = true;
    mAnchorX = at.x + getX();
    mAnchorFraction = getWidth() > 0 ? static_cast<float>(at.x) / static_cast<float>(getWidth()) : 0.0f;
    mLastScreenX = event.getScreenX();
    mLastY = at.y;
}

void TimeRuler::mouseDrag(const juce::MouseEvent& event)
{
    if (!mDragging)
        return;
    const int y = event.getPosition().y;
    const int dx = event.getScreenX() - mLastScreenX;
    const int dy = y - mLastY;
    mLastScreenX = event.getScreenX();
    if (std::abs(dx) > std::abs(dy)) {
        Scroll(dx);
    } else if (!mZoomDragActive) {
        if (std::abs(dy) < GetBandHeight() / 2) {
            EmitZoomChanged();
            return;
        }
        ApplyZoom(1.0f);
    } else {
        ApplyZoom(1.0f + 0.01f * static_cast<float>(dy));
    }
    mLastY = y;
    mZoomDragActive = true;
    EmitZoomChanged();
}

void TimeRuler::mouseUp(const juce::MouseEvent&)
{
    mDragging = false;
    mZoomDragActive = false;
}

void TimeRuler::mouseDoubleClick(const juce::MouseEvent&)
{
    if (!mZoomReset)
        return;
    if (mAutoZoomReset)
        mAutoZoomResetSignal();
    else
        ResetZoom(0.0f);
    EmitZoomChanged();
}

TimeRuler::TickSteps TimeRuler::ComputeTickSteps(float labelWidth, float pixelsPerUnit)
{
    for (size_t i = 0; i < kTickIntervals.size(); ++i) {
        if (labelWidth < 2.0f * kTickIntervals[i] * pixelsPerUnit) {
            TickSteps steps;
            steps.mStep = kTickIntervals[i];
            steps.mLabelStep = i + 1 < kTickIntervals.size() ? kTickIntervals[i + 1] : 1000.0f;
            steps.mSparse = labelWidth > steps.mStep * pixelsPerUnit;
            return steps;
        }
    }
    TickSteps steps;
    steps.mSparse = labelWidth > pixelsPerUnit;
    return steps;
}

std::string TimeRuler::FormatTime(float t)
{
    char text[16];
    if (IsMultipleOf(t, 1.0))
        std::snprintf(text, sizeof text, "%.f", static_cast<double>(t));
    else if (IsMultipleOf(t, 0.25))
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(t));
    else
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(t));
    return text;
}

void TimeRuler::PaintComponent(juce::Graphics& g)
{
    const int band = GetBandHeight();
    g.setColour(mBgColour);
    g.fillRect(0, 0, getWidth(), band);
    if (mMaxTime <= 0.0f || getWidth() <= 0)
        return;

    g.setColour(mForegroundColour);
    const juce::Font font = GetFont();
    g.setFont(font);
    const double px = getWidth() / static_cast<double>(mMaxTime);
    const int q = band / 4;
    char widest[64];
    std::snprintf(widest, sizeof widest, "%f", static_cast<double>(mMaxTime) + 0.25);
    const float labelWidth = std::ceil(font.getStringWidthFloat(widest));
    const int labelHeight = std::min(band - q, static_cast<int>(1.5f * font.getHeight()));
    const TickSteps steps = ComputeTickSteps(labelWidth, static_cast<float>(px));

    const juce::Rectangle<int> clip = g.getClipBounds();
    const double left = (clip.getX() - labelWidth) / px;
    const double right = (clip.getRight() + labelWidth) / px;
    const double labelStep = steps.mLabelStep;
    const double first = std::max(0.0, std::floor(left / labelStep) * labelStep);
    double last = IsMultipleOf(right, labelStep) ? (std::round(right / labelStep) + 1.0) * labelStep
                                                 : std::ceil(right / labelStep) * labelStep;
    last = std::min(last, static_cast<double>(mMaxTime));

    // An integer step counter keeps the ticks free of accumulated error.
    const int shortTick = static_cast<int>(0.6f * static_cast<float>(q));
    int lastX = -1;
    for (int64_t k = 0;; ++k) {
        const double t = first + static_cast<double>(k) * steps.mStep;
        if (t > last + 1e-9)
            break;
        const int x = static_cast<int>(t * px);
        if (k > 0 && x <= lastX)
            continue;
        lastX = x;
        const bool labelled = !steps.mSparse || IsMultipleOf(t, labelStep);
        int length = shortTick;
        if (labelled) {
            // Centred on its tick; at the ends of the ruler the label starts
            // or ends at its tick instead of being cut in half.
            const float w = labelWidth;
            float boxX = static_cast<float>(x) - w / 2.0f;
            juce::Justification justification = juce::Justification::centred;
            if (boxX < 0.0f) {
                boxX = static_cast<float>(x);
                justification = juce::Justification::centredLeft;
            } else if (boxX + w > static_cast<float>(getWidth())) {
                boxX = static_cast<float>(x) - w;
                justification = juce::Justification::centredRight;
            }
            g.drawText(FormatTime(static_cast<float>(t)),
                       juce::Rectangle<float>(boxX, static_cast<float>(q), w, static_cast<float>(labelHeight)),
                       justification, true);
            length = q;
        }
        if (length > 0)
            g.fillRect(x, 0, 1, length);
    }
}

} // namespace Norvane::JuceNorvaneLib
