/*
 * Draws a level meter and animates it from parameter notifications and timer ticks. Create reads
 * the skin attributes, and the constructor loads the images and starts the timer if one of the two
 * animations is on. From then on both UpdateViewFromModel and the timer run Tick, which moves the
 * level, the peak and a shared countdown, and requests a repaint when the visible result changes.
 * PaintComponent changes none of that state: it turns the stored level, peak and frame indices
 * into rectangles. The countdown serves both animations, which works because ReadAttributes lets
 * at most one of them be on.
 */
#include "widgets/VuMeter.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "FixedString256.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

int CeilInt(float value)
{
    return static_cast<int>(std::ceil(value));
}

} // namespace

// Settles the animation mode and the frame count before a widget exists, so a contradictory skin
// throws before anything is built.
VuMeterAttributes VuMeter::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    VuMeterAttributes attributes;
    attributes.mVertical = !reader.Bool("horizontal", false);
    attributes.mGoBackToZero = reader.Bool("go-back-to-zero", true);
    if (reader.Has("time-to-zero"))
        attributes.mTimeToZeroMs = static_cast<int32_t>(reader.Number("time-to-zero"));
    if (reader.Has("show-peak")) {
        // The conflict is raised just for an explicit go-back-to-zero that is true; the default of
        // true gives way silently to show-peak.
        if (reader.Has("go-back-to-zero") && attributes.mGoBackToZero)
            NV_THROW("vumeter: go-back-to-zero and show-peak are exclusive.");
        // The mere presence of show-peak ends the fall-back, even with the value false. Such a
        // meter has neither animation, starts no timer and moves on parameter notifications alone.
        attributes.mGoBackToZero = false;
        attributes.mShowPeak = reader.Bool("show-peak", false);
        if (reader.Has("time-show-peak"))
            attributes.mTimeShowPeakMs = static_cast<int32_t>(reader.Number("time-show-peak"));
    }
    attributes.mForegroundImage = reader.Resolved("fg-image");
    // Without image-nb, 0 frames means a plain coloured bar and 1 a single image cropped to the
    // level. Above 1, the level picks a whole frame.
    attributes.mFrameCount = attributes.mForegroundImage.empty() ? 0 : 1;
    if (reader.Has("image-nb"))
        attributes.mFrameCount = static_cast<int32_t>(reader.Number("image-nb"));
    attributes.mPeakImage = reader.Resolved("peak-image");
    if (reader.Has("peak-image-overlap"))
        attributes.mPeakOverlap = static_cast<int32_t>(reader.Number("peak-image-overlap"));
    return attributes;
}

VuMeter* VuMeter::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const VuMeterAttributes attributes = ReadAttributes(node, context);
    // The unique_ptr is released at the end, so the caller takes ownership of the raw pointer.
    return CreateParamBoundWidget<VuMeter>(node, name, builder,
                                           [&](const ParametersAttributes& params) {
                                               return std::make_unique<VuMeter>(name, attributes,
                                                                                context.mParameterControllerGenerator,
                                                                                params.mParamId);
                                           })
        .release();
}

// Times become whole ticks by integer division: 400 ms gives 10 ticks, and anything under 40 ms
// gives 0, which Tick has to guard against when it divides. The timer starts last, so an image
// that fails to load throws before any tick is scheduled.
VuMeter::VuMeter(const std::string& name, const VuMeterAttributes& attributes, IParameterControllerGenerator* generator,
                 int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mVertical(attributes.mVertical),
      mGoBackToZero(attributes.mGoBackToZero), mFallTicks(attributes.mTimeToZeroMs / kTickMs),
      mShowPeak(attributes.mShowPeak), mHoldTicks(attributes.mTimeShowPeakMs / kTickMs),
      mFrameCount(attributes.mFrameCount)
{
    LoadImages(attributes);
    if (mGoBackToZero || mShowPeak)
        startTimer(kTickMs);
}

VuMeter::~VuMeter()
{
    // Ticks end before the teardown, since Tick reads the parameter controller and requests
    // repaints.
    stopTimer();
    EndLife();
}

// Needs mFrameCount to be set, because it decides between a single image and a strip. A missing
// foreground is allowed, but a named image that does not load throws.
void VuMeter::LoadImages(const VuMeterAttributes& attributes)
{
    const std::string name = getName().toStdString();
    const std::string& foreground = attributes.mForegroundImage;
    if (!foreground.empty()) {
        if (mFrameCount > 1) {
            if (!SetImageStripAttribute("fg-image", foreground))
                NV_THROW("Can't find image strip " + foreground + " for vumeter " + name);
        } else if (!LoadImageStripAttribute("fg-image", foreground, true)) {
            NV_THROW("Can't find image " + foreground + " for vumeter " + name);
        }
    }
    std::string peak = attributes.mPeakImage;
    // Without a peak image of its own, the meter takes the marker from the foreground: the image
    // itself, or for a strip the name derived from the frame count.
    if (peak.empty() && !foreground.empty())
        peak = mFrameCount < 2 ? foreground : NorvaneImageManager::StripFrameName(foreground, mFrameCount);
    if (peak.empty())
        return;
    // A single image is tried first; the strip is the fallback, so failure here is not yet an
    // error.
    if (LoadImageStripAttribute("peak-image", peak, false)) {
        mPeakSegments.clear();
        return;
    }
    if (mFrameCount > 1 && SetImageStripAttribute("peak-image", peak)) {
        // Segment k holds strip image k + 1, which gives one segment fewer than there are frames.
        mPeakSegments.assign(static_cast<size_t>(mFrameCount - 1), PeakSegment{});
        float sum = 0.0f;
        // Runs from the highest segment down, so on a vertical meter the highest one gets offset
        // 0, the top. With three segments of 10 pixels and an overlap of 2, the offsets are 0, 8
        // and 16 and the sum is 26.
        for (int k = mFrameCount - 2; k >= 0; --k) {
            PeakSegment& segment = mPeakSegments[static_cast<size_t>(k)];
            segment.mImage = GetImageStripAttribute("peak-image", k + 1);
            segment.mOffset = sum;
            segment.mSize = static_cast<float>(mVertical ? segment.mImage.getHeight() : segment.mImage.getWidth());
            sum += segment.mSize;
            // The last segment laid has no neighbour after it, so no overlap is taken off the
            // total.
            if (k != 0)
                sum -= static_cast<float>(attributes.mPeakOverlap);
        }
        // Dividing by the total turns pixels into fractions of the meter's length, which stay
        // valid at any size. The test avoids a division by zero when the images have no extent.
        if (sum > 0.0f)
            for (PeakSegment& segment : mPeakSegments) {
                segment.mOffset /= sum;
                segment.mSize /= sum;
            }
        return;
    }
    NV_THROW("Can't find image " + peak + " for vumeter " + name);
}

// ---------------------------------------------------------------------------
// Scale

float VuMeter::AmplitudeToPosition(float x)
{
    // Written as a negated comparison so that NaN also ends up at 0, as do zero and negative
    // values, before the logarithm is taken.
    if (!(x > 0.00031622776f))
        return 0.0f;
    // Each piece is a straight line in log10(x), and neighbours meet at their limits, so the bar
    // does not jump. At x = 0.01, l is -2 and both 0.15 * l + 0.45 and 0.3 * l + 0.75 give 0.15.
    // An amplitude of 0.1 gives 0.5 and 1 gives 1; larger ones go past 1 and are clamped when
    // painted.
    const float l = std::log10(x);
    if (x <= 0.001f)
        return 0.1f * l + 0.35f;
    if (x <= 0.0031622776f)
        return 0.05f * l + 0.2f;
    if (x <= 0.01f)
        return 0.15f * l + 0.45f;
    if (x <= 0.031622775f)
        return 0.3f * l + 0.75f;
    if (x <= 0.1f)
        return 0.4f * l + 0.9f;
    return 0.5f * l + 1.0f;
}

int32_t VuMeter::FrameIndex(float position) const
{
    return NormalizedToIndex(position, mFrameCount);
}

float VuMeter::ParameterPosition()
{
    return AmplitudeToPosition(GetParameterController(-1).GetValue());
}

// ---------------------------------------------------------------------------
// Animation

void VuMeter::UpdateViewFromModel(int32_t paramId)
{
    // The target is stored here and nowhere else, so between notifications the ticks ease toward
    // the last value received.
    if (mShowPeak)
        mTargetLevel = ParameterPosition();
    // Ticks at once rather than waiting up to 40 ms for the timer. This counts as a full animation
    // step, countdown included.
    Tick();
    // A meter at rest ticks again once a level comes.
    if ((mGoBackToZero || mShowPeak) && !IsAtRest() && !isTimerRunning())
        startTimer(kTickMs);
}

bool VuMeter::IsAtRest() const
{
    // A running countdown means a hold or a fall is still in progress, so the levels alone are not
    // enough. Without the peak marker, mTargetLevel stays 0 and does not matter here.
    return mCountdown < 0 && mLevel == 0.0f && mPeakLevel <= 0.0f && mTargetLevel <= 0.0f;
}

void VuMeter::StopWhenAtRest(float parameterPosition)
{
    // Nothing moves until the parameter changes, which notifies the meter.
    if (parameterPosition <= 0.0f && IsAtRest() && isTimerRunning())
        stopTimer();
}

// The order of steps matters: ease the level, raise the peak, count down, read the parameter, then
// move the level and the peak. The fall step is worked out before the countdown drops, so it is
// divided by the ticks still left.
void VuMeter::Tick()
{
    const int32_t z = mFallTicks;
    const float startLevel = mLevel;
    // Repaints only when what the meter shows of its level changed.
    const auto repaintIfShownLevelChanged = [this, startLevel] {
        // A strip compares frame indices, so a level moving within one frame costs no repaint.
        // Otherwise the level is compared with its value at the start of the tick, which lets the
        // check run twice per tick.
        if (mFrameCount > 1) {
            const int32_t frame = FrameIndex(mLevel);
            if (frame != mLevelFrame) {
                mLevelFrame = frame;
                repaint();
            }
        } else if (mLevel != startLevel) {
            repaint();
        }
    };
    if (mShowPeak) {
        // Rises are immediate and falls cover a fifth of the distance: from 1.0 toward 0 gives
        // 0.8. The eased value feeds the peak logic below; the tick still ends with the level on
        // the parameter's own position.
        if (mLevel > mTargetLevel)
            mLevel += 0.2f * (mTargetLevel - mLevel);
        else
            mLevel = mTargetLevel;
    }
    repaintIfShownLevelChanged();
    if (mShowPeak) {
        if (mLevel > mPeakLevel) {
            mPeakLevel = std::clamp(mLevel, 0.0f, 1.0f);
            mPeakFrame = FrameIndex(mPeakLevel);
            // Hold and fall share one counter. With 10 ticks each it starts at 20, and the marker
            // stays put until the counter is down to 10.
            mCountdown = mHoldTicks + z;
        }
        // Recomputed on each tick so the marker still meets a bar that moves during the fall. Near
        // the end the divisor shrinks with the countdown, and at 1 the whole remaining gap is
        // taken.
        if (z > 0 && mCountdown >= 1)
            mFallStep = (mPeakLevel - mLevel) / static_cast<float>(std::min(mCountdown, z));
        else if (z <= 0)
            mFallStep = mPeakLevel - mLevel;
    }
    // Only the sign of an idle countdown matters: it stays at -1.
    if (mCountdown >= 0)
        --mCountdown;
    const float v = ParameterPosition();
    if (mGoBackToZero) {
        if (v > mLevel) {
            mLevel = v;
            mCountdown = z;
            // With a position of 0.5 and 10 ticks, each tick takes 0.05. The max keeps a fall time
            // of 0 ticks from dividing by zero.
            mFallStep = v / static_cast<float>(std::max(z, 1));
        }
        // An idle countdown means the level has already reached 0, so there is nothing to subtract
        // or repaint.
        if (mCountdown < 0) {
            StopWhenAtRest(v);
            return;
        }
        mLevel -= mFallStep;
        // Ends the fall on exactly 0, which IsAtRest tests for. The countdown starts at z and also
        // runs at 0, so one extra subtraction clears whatever rounding has left.
        if (!(mLevel >= 0.0f)) {
            mLevel = 0.0f;
            mCountdown = -1;
        }
    } else {
        mLevel = v;
    }
    // A strip shows the frame of the level this tick ends on.
    repaintIfShownLevelChanged();
    if (mShowPeak && mCountdown >= 0 && mCountdown <= z) {
        const float startPeak = mPeakLevel;
        mPeakLevel -= mFallStep;
        if (!(mPeakLevel > 0.0f)) {
            mPeakLevel = 0.0f;
            mCountdown = -1;
        } else if (mCountdown == 0) {
            // The marker has reached the bar but the bar is above zero. Keeping the countdown at 1
            // makes the next tick close the gap again, so the marker rides on the bar until a new
            // peak or zero.
            mCountdown = 1;
            mFallStep = (mPeakLevel - mLevel) / static_cast<float>(std::max(z, 1));
        }
        if (mFrameCount > 1) {
            const int32_t frame = FrameIndex(mPeakLevel);
            if (frame != mPeakFrame) {
                mPeakFrame = frame;
                repaint();
            }
        } else if (mPeakLevel != startPeak) {
            repaint();
        }
    }
    StopWhenAtRest(v);
}

// ---------------------------------------------------------------------------
// Painting

void VuMeter::ResizeSmartComponent()
{
    // Fetches the segment images again for the new size. Offsets and sizes are fractions of the
    // length and need no update; the k + 1 must match LoadImages.
    for (size_t k = 0; k < mPeakSegments.size(); ++k)
        mPeakSegments[k].mImage = GetImageStripAttribute("peak-image", static_cast<int>(k) + 1);
}

void VuMeter::PaintComponent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const float level = std::clamp(mLevel, 0.0f, 1.0f);
    const float peak = std::clamp(mPeakLevel, 0.0f, 1.0f);
    const int n = mFrameCount;

    // A strip frame covers the whole meter, while a single image or plain bar is cut to the level.
    // A vertical meter 200 high at level 0.25 gets top 150 and height 50.
    juce::Rectangle<int> bar = getLocalBounds();
    if (n <= 1) {
        if (mVertical) {
            const int top = static_cast<int>((1.0f - level) * static_cast<float>(h));
            bar = {0, top, w, h - top};
        } else {
            bar = {0, 0, static_cast<int>(static_cast<float>(w) * level), h};
        }
    }
    // Declared outside the branch because image may point to it until the drawing is done.
    juce::Image frame;
    juce::Image* image = nullptr;
    if (n > 1) {
        frame = GetImageStripAttribute("fg-image", mLevelFrame + 1);
        if (frame.isValid())
            image = &frame;
    } else {
        image = GetImageAttribute("fg-image");
    }
    if (image && image->isValid()) {
        SmartComponent::PaintComponent(g);
        const int iw = image->getWidth();
        const int ih = image->getHeight();
        // The source is cropped in the same proportion as the bar, so the image is uncovered
        // rather than squeezed. For top 150 of 200 and an image 400 high, the source starts at 300
        // and is 100 high.
        const int sy = bar.getY() * ih / h;
        const int sw = bar.getWidth() * iw / w;
        const int sh = bar.getHeight() * ih / h;
        if (!bar.isEmpty() && sw > 0 && sh > 0)
            g.drawImage(*image, bar.getX(), bar.getY(), bar.getWidth(), bar.getHeight(), 0, sy, sw, sh);
    } else {
        g.setColour(mBgColour);
        g.fillRect(bar);
    }

    // A marker at or under the bar's end would be hidden by it, so it is not drawn.
    if (!mShowPeak || !(peak > level))
        return;
    if (!mPeakSegments.empty()) {
        // For frame 0 the index wraps to a huge value; the tests below return before it is used.
        const size_t index = static_cast<size_t>(mPeakFrame - 1);
        if (mPeakFrame < 1 || mPeakFrame <= mLevelFrame || index >= mPeakSegments.size())
            return;
        const PeakSegment& segment = mPeakSegments[index];
        if (!segment.mImage.isValid())
            return;
        // The offset is cut down and the size rounded up, so rounding opens no gaps between
        // neighbouring segments.
        const juce::Rectangle<int> area =
            mVertical ? juce::Rectangle<int>(0, static_cast<int>(static_cast<float>(h) * segment.mOffset), w,
                                             CeilInt(static_cast<float>(h) * segment.mSize))
                      : juce::Rectangle<int>(static_cast<int>(static_cast<float>(w) * segment.mOffset), 0,
                                             CeilInt(static_cast<float>(w) * segment.mSize), h);
        g.drawImage(segment.mImage, area.toFloat());
        return;
    }
    juce::Rectangle<int> area;
    const float steps = static_cast<float>(n - 1);
    if (mVertical) {
        if (n > 1) {
            if (mPeakFrame <= mLevelFrame)
                return;
            // For n = 5, peak frame 3 and a height of 200, the marker starts at 50 and is 50 high,
            // one step of the strip.
            area = {0, CeilInt((1.0f - static_cast<float>(mPeakFrame) / steps) * static_cast<float>(h)), w,
                    CeilInt(static_cast<float>(h) / steps)};
        } else {
            area = {0, w / 2 + static_cast<int>((1.0f - peak) * static_cast<float>(h)), w, w / 2};
        }
    } else {
        if (n > 1) {
            if (mPeakFrame <= mLevelFrame)
                return;
            area = {CeilInt(static_cast<float>(mPeakFrame) / steps * static_cast<float>(w)), 0,
                    CeilInt(static_cast<float>(w) / steps), h};
        } else {
            // The marker ends at the peak position: with w = 200, h = 20 and a peak of 0.75 it
            // covers 140 to 150.
            area = {static_cast<int>(static_cast<float>(w) * peak) - h / 2, 0, h / 2, h};
        }
    }
    if (juce::Image* peakImage = GetImageAttribute("peak-image"); peakImage && peakImage->isValid()) {
        const int iw = peakImage->getWidth();
        const int ih = peakImage->getHeight();
        // The peak image is taken as spanning the whole meter, and the part under the marker is
        // cut out. At least one source pixel is used, so a small image still shows.
        const int sx = area.getX() * iw / w;
        const int sy = area.getY() * ih / h;
        const int sw = std::max(1, area.getWidth() * iw / w);
        const int sh = std::max(1, area.getHeight() * ih / h);
        g.drawImage(*peakImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(), sx, sy, sw, sh);
    } else {
        g.setColour(mBgColour);
        g.fillRect(area);
    }
}

} // namespace Norvane::JuceNorvaneLib
