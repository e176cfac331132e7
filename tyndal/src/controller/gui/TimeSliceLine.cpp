/*
 * Turns slice flags, delays and times held in parameters into a chain of draggable child points,
 * and turns mouse edits back into parameter writes. Parameters are addressed by entry number in
 * one flat table, and UpdateViewFromModel maps an incoming id back to its entry. The cached slice
 * times change only there and in UpdateAfterChildrenLoading, so an edit reaches the cache when the
 * model reports the write. Each point is placed from the centre of the one before it, so building
 * and repositioning must run in ascending slice order.
 */
#include "TimeSliceLine.h"

#include "TyndalWidgetSupport.h"

#include "CLog.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Norvane::Tyndal {

namespace UI = JuceNorvaneLib::DeclarativeUI;
using JuceNorvaneLib::DraggablePoint;

// Expands nine base ids into consecutive runs whose order must match the entry constants: 2 single
// ids, 3 runs of 51 (flags, delays, times), 51 * 12 = 612 frames, then 3 runs of 12, which makes
// 803. Changing a run here shifts every entry after it.
std::vector<uint32_t> TimeSliceLine::BuildTable(const std::vector<uint32_t>& bases)
{
    CheckedParamIds(bases, kBaseParams, "TimeSliceLine");
    std::vector<uint32_t> table;
    table.reserve(kTableSize);
    table.push_back(bases[0]);
    table.push_back(bases[1]);
    for (int group = 2; group <= 4; ++group)
        for (uint32_t s = 0; s < kSlices; ++s)
            table.push_back(bases[static_cast<size_t>(group)] + s);
    // Frames are grouped by partial, so the frame of partial p (from 1) and slice s sits at
    // kTimeEntry + 51 * p + s. Partial 1, slice 0 gives 104 + 51 = 155, the first frame entry.
    for (uint32_t i = 0; i < kSlices * kPartials; ++i)
        table.push_back(bases[5] + i);
    for (int group = 6; group <= 8; ++group)
        for (uint32_t p = 0; p < kPartials; ++p)
            table.push_back(bases[static_cast<size_t>(group)] + p);
    return table;
}

TimeSliceLine* TimeSliceLine::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    const UI::ParametersAttributes parameters(node, name, context);
    const UI::XmlAttribute* attribute = UI::FindAttribute("max_time", node, nullptr);
    if (!attribute)
        throw CException("[TimeSliceLine] missing mandatory max_time attribute",
                         "Norvane::Tyndal::TimeSliceLine::Create", __LINE__);
    const std::string text = UI::GetStringAttribute("max_time", node, nullptr, "", context.mConstants);
    // The leading digits, as a string-to-integer conversion reads them.
    const long maxTime = std::strtol(text.c_str(), nullptr, 10);
    const std::vector<uint32_t> table = BuildTable(UnsignedIds(parameters));
    // The clamp makes the long fit an int32_t. A negative value becomes -1 and so still fails the
    // constructor's check instead of wrapping into a valid time.
    return new TimeSliceLine(name, context.mParameterControllerGenerator, table,
                             static_cast<int32_t>(std::clamp<long>(maxTime, -1, 1 << 30)));
}

namespace {

// Returns its argument so that the checks can run inside the base class initialiser, before
// IViewControlled receives the ids.
const std::vector<uint32_t>& CheckedTable(const std::vector<uint32_t>& table, int32_t maxTime)
{
    if (table.size() != static_cast<size_t>(TimeSliceLine::kTableSize))
        throw CException("[TimeSliceLine] the parameter table needs " + std::to_string(TimeSliceLine::kTableSize) +
                             " entries",
                         "Norvane::Tyndal::TimeSliceLine", __LINE__);
    // The full width shows max_time: zero or less leaves no time scale.
    if (maxTime <= 0)
        throw CException("[TimeSliceLine] max_time must be above 0, got " + std::to_string(maxTime),
                         "Norvane::Tyndal::TimeSliceLine", __LINE__);
    return table;
}

} // namespace

TimeSliceLine::TimeSliceLine(const std::string& name, UI::IParameterControllerGenerator* generator,
                             const std::vector<uint32_t>& table, int32_t maxTime)
    : SmartComponent(name), IViewControlled(generator, CheckedTable(table, maxTime), this), mMaxTime(maxTime),
      mTable(table), mClipboard(kFrameBytes, 0), mTimeMapping(0.0f, 1.0f)
{
    // emplace keeps the first entry if an id occurs twice, so reports for a duplicated id are
    // handled as the lower entry.
    for (int e = 0; e < kTableSize; ++e)
        mEntryOfId.emplace(mTable[static_cast<size_t>(e)], e);
    RegisterSignal<void()>("FramChanged", &mFrameChanged);
    RegisterSlot<void()>("StoreSlice", [this] { StoreSlice(); });
    RegisterSlot<void()>("PasteSlice", [this] { PasteSlice(); });
    RegisterSlot<void()>("DeleteSlice", [this] { DeleteSlice(); });
    RegisterSlot<void()>("ResetSelectedSlice", [this] { ResetSelectedSlice(); });
    // The mapping of the first delay parameter converts the delays and times of all slices, so
    // those parameters must share one range. The 0 to 1 mapping from the initialiser list is only
    // a placeholder until this line.
    mTimeMapping = Entry(kDelayEntry).GetMapping();
}

TimeSliceLine::~TimeSliceLine()
{
    EndLife();
    DestroyPoints();
}

JuceNorvaneLib::IParameterController& TimeSliceLine::Entry(int e)
{
    return GetParameterController(static_cast<int32_t>(mTable[static_cast<size_t>(e)]));
}

void TimeSliceLine::Write(int e, float value, bool notify) { Entry(e).SetValue(value, notify); }

// Ratio of the current height to the height at loading, used to size the play dot. A zero
// reference gives 1 rather than a division by zero.
float TimeSliceLine::Scale() const
{
    const int h = getHeight();
    // Before the children are loaded the current height is the reference.
    const int reference = mReferenceHeight > 0 ? mReferenceHeight : h;
    return reference > 0 ? static_cast<float>(h) / static_cast<float>(reference) : 1.0f;
}

// Point diameter in whole pixels, 60 at the reference height. With a reference of 200 and a height
// of 100 it is 100 * 60 / 200 = 30.
int TimeSliceLine::PointSize() const
{
    const int h = getHeight();
    const int reference = mReferenceHeight > 0 ? mReferenceHeight : h;
    return reference > 0 ? h * 60 / reference : 60;
}

int TimeSliceLine::AnchorSize() const
{
    const int h = getHeight();
    const int reference = mReferenceHeight > 0 ? mReferenceHeight : h;
    return reference > 0 ? h * 54 / reference : 54;
}

void TimeSliceLine::UpdateAfterChildrenLoading()
{
    // From here on, sizes scale against this height, so it must be stored before Rebuild creates
    // the first points.
    mReferenceHeight = getHeight();
    mPartial = Entry(kPartialEntry).GetItemIndex();
    // The slices as the parameters hold them when the screen opens, read
    // without writing anything back.
    for (int s = 0; s < kSlices; ++s) {
        // Only a value of exactly 1 counts as enabled.
        mFlags.set(static_cast<size_t>(s), Entry(kFlagEntry + s).GetValue() == 1.0f);
        mSliceTimes[static_cast<size_t>(s)].mDelay = mTimeMapping.PositionToValue(Entry(kDelayEntry + s).GetValue());
        mSliceTimes[static_cast<size_t>(s)].mTime = mTimeMapping.PositionToValue(Entry(kTimeEntry + s).GetValue());
    }
    // The play entries are offset by a partial from 1 to 12; with partial 0 the offset would land
    // on the last entry of the preceding run.
    if (PartialValid()) {
        mPlaySlice =
            std::clamp(static_cast<int>(Entry(kPlaySliceEntry + mPartial).GetValue() * 51.0f), 0, kSlices - 1);
        mPlayFraction = Entry(kPlayFractionEntry + mPartial).GetValue();
    }
    // Set before Rebuild, which highlights whatever slice this member names.
    mSelectedSlice = Entry(kSelectedEntry).GetItemIndex();
    Rebuild(false);
}

void TimeSliceLine::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    Reposition(0);
    // A new size changes the view only: the selection is not written back
    // (a resize before the children are loaded would reset it to slice 0).
    Rebuild(false);
}

void TimeSliceLine::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    AddSliceAt(event.x);
}

// Returns the x of a slice's centre: the predecessor's centre plus delay and time in pixels. With
// a width of 1000 and a max time of 2000, a delay of 100 and a time of 300 put it 200 pixels
// further right. Only the predecessor needs a point, which lets Rebuild ask for a slice before
// creating it.
int TimeSliceLine::SliceX(int slice) const
{
    if (slice <= 0)
        return 0;
    if (static_cast<int>(mPoints.size()) < slice) {
        NV_LOG_LOC("gui", kLogError,
                   "TimeSliceLine : Non zero point has no predecessor, unable to find x position, index : ", slice);
        return 0;
    }
    const SliceTime& t = mSliceTimes[static_cast<size_t>(slice)];
    const float span = (t.mDelay + t.mTime) * static_cast<float>(getWidth()) / static_cast<float>(mMaxTime);
    return Centre(*mPoints[static_cast<size_t>(slice - 1)]) + Nearest(span);
}

// Index of the first point at or right of x, which is also where a new slice would go. It returns
// the point count when x lies beyond them all, and 0 when there are none.
int TimeSliceLine::IndexFromX(int x) const
{
    for (size_t i = 0; i < mPoints.size(); ++i)
        if (Centre(*mPoints[i]) >= x)
            return static_cast<int>(i);
    return static_cast<int>(mPoints.size());
}

void TimeSliceLine::DestroyPoints()
{
    // The children are detached first, because clearing the deques deletes them. Pointers to
    // points or anchors are dangling after this call.
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    for (auto& anchor : mAnchors)
        removeChildComponent(anchor.get());
    mPoints.clear();
    mAnchors.clear();
}

// Appends the point of a slice and, except for slice 0, the anchor of its delay. The index has to
// equal the current point count, as in Rebuild's ascending loop, because the new point goes to the
// back whatever index is passed.
void TimeSliceLine::AddSlicePoint(int index, int x)
{
    if (index > static_cast<int>(mPoints.size())) {
        NV_LOG_LOC("parameters", kLogError, "TimeSliceLine : trying to add a point at an invalid index : ", index);
        return;
    }
    const int h = getHeight();
    auto point = std::make_unique<DraggablePoint>("TimeSliceDragPoint" + std::to_string(index), this, index,
                                                  juce::Point<int>(x, h / 2), PointSize());
    point->mColour = kPointColour;
    addAndMakeVisible(point.get());
    mPoints.push_back(std::move(point));
    if (index > 0) {
        const float delay = mSliceTimes[static_cast<size_t>(index)].mDelay;
        const int ax = Centre(*mPoints[static_cast<size_t>(index - 1)]) +
                       Nearest(static_cast<float>(getWidth()) * delay / static_cast<float>(mMaxTime));
        // Anchor n belongs to slice n + 1 and is measured from point n, so there is one anchor
        // fewer than points. It is created even for a zero delay, merely hidden, to keep this
        // numbering intact.
        auto anchor = std::make_unique<DraggablePoint>("TimeSliceDragDelayAnchor" + std::to_string(index - 1), this,
                                                       index - 1, juce::Point<int>(ax, h / 2), AnchorSize());
        anchor->mColour = kLineColour;
        anchor->mShape = 1;
        anchor->mFilled = true;
        addChildComponent(anchor.get());
        anchor->setVisible(delay > 0.0f);
        mAnchors.push_back(std::move(anchor));
    }
}

// Recreates all points from the flags and restores the highlight, which is lost with the old
// points. With writeBack false the selection parameters stay untouched.
void TimeSliceLine::Rebuild(bool writeBack)
{
    DestroyPoints();
    // Stops at the first cleared flag: flags 1, 1, 0, 1 give two points, and the fourth slice
    // stays without one.
    for (int s = 0; s < kSlices && mFlags.test(static_cast<size_t>(s)); ++s)
        AddSlicePoint(s, SliceX(s));
    const int selected = mPoints.empty() ? 0 : mSelectedSlice;
    SelectSlice(selected, writeBack, writeBack);
}

// Moves the points from the given slice onwards, since a changed delay or time shifts every later
// slice too. Existing components are kept, so a point being dragged survives.
void TimeSliceLine::Reposition(int from)
{
    const int h = getHeight();
    const int w = getWidth();
    for (int i = std::max(from, 0); i < static_cast<int>(mPoints.size()); ++i) {
        DraggablePoint& point = *mPoints[static_cast<size_t>(i)];
        // Point 0 has no predecessor and keeps its x; only its vertical position follows the
        // height.
        const int x = i == 0 ? Centre(point) : SliceX(i);
        point.SetCentrePosition(x, h / 2);
    }
    // Starts one lower than the points because the anchor of slice from has index from - 1.
    for (int n = std::max(from - 1, 0); n < static_cast<int>(mAnchors.size()); ++n) {
        DraggablePoint& anchor = *mAnchors[static_cast<size_t>(n)];
        const float delay = mSliceTimes[static_cast<size_t>(n + 1)].mDelay;
        anchor.setVisible(delay > 0.0f);
        if (n < static_cast<int>(mPoints.size())) {
            const int x = Centre(*mPoints[static_cast<size_t>(n)]) +
                          Nearest(static_cast<float>(w) * delay / static_cast<float>(mMaxTime));
            anchor.SetCentrePosition(x, h / 2);
        }
    }
}

void TimeSliceLine::ResizeAroundCentre(DraggablePoint& point, int size)
{
    // Centre halves the width with the same integer division as the bounds below, so repeated
    // resizing does not shift the point, even with odd sizes.
    const int cx = Centre(point);
    const int cy = point.getY() + point.getHeight() / 2;
    point.setBounds(cx - size / 2, cy - size / 2, size, size);
}

// Moves the highlight and optionally stores the selection, both for the current partial and in the
// shared selection entry. A slice without a point is still stored, with no highlight.
void TimeSliceLine::SelectSlice(int slice, bool writeBack, bool writePartial)
{
    if (mSelectedSlice >= 0 && mSelectedSlice < static_cast<int>(mPoints.size())) {
        DraggablePoint& previous = *mPoints[static_cast<size_t>(mSelectedSlice)];
        previous.mFilled = false;
        previous.mRinged = false;
        previous.repaint();
    }
    mSelectedSlice = slice;
    if (slice >= 0 && slice < static_cast<int>(mPoints.size())) {
        DraggablePoint& point = *mPoints[static_cast<size_t>(slice)];
        point.mFilled = true;
        point.mRinged = true;
        ResizeAroundCentre(point, PointSize());
        point.repaint();
    }
    // Partial 0 has no selected-slice entry of its own (790 + 0 is partial
    // 12's play fraction).
    if (writePartial && PartialValid())
        Write(kPartialSelectedEntry + mPartial, static_cast<float>(slice) * 0.02f, false);
    if (writeBack) {
        // Normalised over the item count: with 51 items slice 10 is written as 10 / 50 = 0.2. A
        // single item would divide by zero, so it gets 0.
        const int n = Entry(kSelectedEntry).GetItemCount();
        Write(kSelectedEntry, n - 1 != 0 ? static_cast<float>(slice) / static_cast<float>(n - 1) : 0.0f);
    }
}

// Copies frame data, delay and time of the current partial's slice from one slot to another and
// enables the target. A negative source means the clipboard. Returns false, having written
// nothing, when an index, the partial or the data size does not fit; a target equal to the point
// count is allowed, so that a slice can move into the next free slot.
bool TimeSliceLine::MoveSlice(int from, int to)
{
    const int count = static_cast<int>(mPoints.size());
    // Partial 0's frame entries would be the time parameters.
    if (!PartialValid() || from >= count || to > count || to < 0 || to >= kSlices)
        return false;
    std::vector<uint8_t> bytes;
    if (from < 0) {
        if (mClipboardCount != kFrameBytes)
            return false;
        bytes = mClipboard;
    } else {
        const JuceNorvaneLib::DataBlock data = Entry(kTimeEntry + kSlices * mPartial + from).GetDataValue();
        if (!data.mData || data.mSize != static_cast<int32_t>(kFrameBytes))
            return false;
        const auto* begin = static_cast<const uint8_t*>(data.mData);
        bytes.assign(begin, begin + kFrameBytes);
    }
    Entry(kTimeEntry + kSlices * mPartial + to)
        .SetData(JuceNorvaneLib::DataBlock{bytes.data(), static_cast<int32_t>(bytes.size())}, false);
    // Written without notification and mirrored in mFlags by hand, so callers that shift several
    // slices have to refresh the points themselves afterwards.
    Write(kFlagEntry + to, 1.0f, false);
    mFlags.set(static_cast<size_t>(to));
    // The clipboard holds no times, so a paste takes the target's own delay and time and leaves
    // the spacing unchanged.
    const int d = from < 0 ? to : from;
    // Taken by value because the writes below may change the cached times.
    const SliceTime source = mSliceTimes[static_cast<size_t>(d)];
    Write(kDelayEntry + to, ToPosition(source.mDelay));
    Write(kTimeEntry + to, ToPosition(source.mTime));
    return true;
}

// Appends a slice when x is right of the last point, otherwise splits the slice that spans x. With
// no points, with x at or left of the first one, or with the last slot in use, it does nothing.
void TimeSliceLine::AddSliceAt(int x)
{
    const int e = IndexFromX(x);
    if (e == 0 || mFlags.test(kSlices - 1))
        return;
    const float w = static_cast<float>(getWidth());
    if (w <= 0.0f)
        return;
    const float maxTime = static_cast<float>(mMaxTime);
    const float tmax = MaxSliceTime();
    const int count = static_cast<int>(mPoints.size());
    const int before = Centre(*mPoints[static_cast<size_t>(e - 1)]);
    if (e == count) {
        const float t = static_cast<float>(x - before) * maxTime / w;
        Write(kDelayEntry + e, 0.0f);
        Write(kTimeEntry + e, ToPosition(std::min(tmax, t)));
        // The flag goes last: its report rebuilds the points, which should find the new delay and
        // time already in place.
        Write(kFlagEntry + e, 1.0f);
    } else {
        // The split keeps the old time and gives the rest to the delay, or shortens the time if x
        // falls within it. Take 2 time units per pixel, a time of 300 and a delay of 100. A click
        // 175 pixels in (350) gives delay 50, time 300 and leaves 50 for the next slice; one 100
        // pixels in (200) gives delay 0, time 200 and leaves 200.
        const float old = mSliceTimes[static_cast<size_t>(e)].mTime;
        float d = static_cast<float>(x - before) * maxTime / w - old;
        float time = old;
        if (d < 0.0f) {
            time = old + d;
            d = 0.0f;
        }
        // Computed before the shift below, whose writes can move the points measured here.
        const float next = std::min(tmax, static_cast<float>(Centre(*mPoints[static_cast<size_t>(e)]) - x) * maxTime / w);
        // Runs from the top down so that each slot is copied before it is overwritten: with four
        // slices and e = 2 it moves 3 to 4, then 2 to 3. Slot e keeps its frame data, so the new
        // slice starts as a copy of the one it splits.
        for (int s = count - 1; s >= e; --s)
            MoveSlice(s, s + 1);
        Write(kDelayEntry + e, ToPosition(d));
        Write(kTimeEntry + e, ToPosition(time));
        Write(kDelayEntry + e + 1, ToPosition(0.0f));
        Write(kTimeEntry + e + 1, ToPosition(next));
        // Needed because MoveSlice enabled the extra slot without notification, so it may have no
        // point yet.
        Rebuild();
    }
    SelectSlice(e, true);
}

void TimeSliceLine::PressPoint(DraggablePoint* point)
{
    // Points and anchors share index numbers, so the pointer decides which of the two was hit.
    // Anchor n selects slice n + 1.
    const bool anchor = std::any_of(mAnchors.begin(), mAnchors.end(), [point](const auto& a) { return a.get() == point; });
    SelectSlice(anchor ? point->GetIndex() + 1 : point->GetIndex(), true);
}

// Converts a drag into a delay and time. A point changes its time first and eats into the delay
// only when pushed left of the anchor; an anchor changes the delay alone, so its slice and all
// later ones move along.
void TimeSliceLine::DragPoint(DraggablePoint* point, int px)
{
    const float w = static_cast<float>(getWidth());
    if (w <= 0.0f)
        return;
    const float maxTime = static_cast<float>(mMaxTime);
    const float tmax = MaxSliceTime();
    const int h = getHeight();
    const int i = point->GetIndex();
    const bool anchor = std::any_of(mAnchors.begin(), mAnchors.end(), [point](const auto& a) { return a.get() == point; });
    if (!anchor) {
        // The first point does not move.
        if (i <= 0 || i >= static_cast<int>(mPoints.size()))
            return;
        const int prev = Centre(*mPoints[static_cast<size_t>(i - 1)]);
        // The point stays between its neighbours, so slices cannot change order; the last one is
        // limited only by the maximum time.
        int x = std::max(prev, px);
        if (i + 1 < static_cast<int>(mPoints.size()))
            x = std::min(x, Centre(*mPoints[static_cast<size_t>(i + 1)]));
        float delay = mSliceTimes[static_cast<size_t>(i)].mDelay;
        float time = static_cast<float>(x - prev) * maxTime / w - delay;
        // At the limit x is recomputed so that the point stops where the stored values place it.
        // On the other side, a delay of 100 dragged to an offset of 60 gives time -40, hence delay
        // 60 and time 0.
        if (time >= tmax) {
            time = tmax;
            x = prev + Nearest((delay + tmax) * w / maxTime);
        } else if (time < 0.0f) {
            delay = delay + time;
            time = 0.0f;
        }
        Write(kDelayEntry + i, ToPosition(delay));
        Write(kTimeEntry + i, ToPosition(time));
        // Reports of the two writes may place the point at an intermediate position, so its final
        // x is set last.
        point->SetCentrePosition(x, h / 2);
        return;
    }
    if (i < 0 || i >= static_cast<int>(mPoints.size()))
        return;
    const int ac = Centre(*mPoints[static_cast<size_t>(i)]);
    // Kept as a float until the end, so the delay is not computed from a rounded maximum position.
    float x = static_cast<float>(std::max(ac, px));
    x = std::min(x, static_cast<float>(ac) + w * tmax / maxTime);
    Write(kDelayEntry + i + 1, ToPosition((x - static_cast<float>(ac)) * maxTime / w));
    point->SetCentrePosition(Nearest(x), h / 2);
}

void TimeSliceLine::PointPressed(DraggablePoint* point, int, int, int, const juce::MouseEvent&) { PressPoint(point); }

void TimeSliceLine::PointDragged(DraggablePoint* point, int, int x, int, const juce::MouseEvent&)
{
    DragPoint(point, x);
}

void TimeSliceLine::PointEntered(DraggablePoint* point, int index, const juce::MouseEvent&)
{
    const bool anchor = std::any_of(mAnchors.begin(), mAnchors.end(), [point](const auto& a) { return a.get() == point; });
    // The selected point does not grow under the mouse, while anchors do, whatever is selected.
    if (anchor || index != mSelectedSlice)
        ResizeAroundCentre(*point, static_cast<int>(static_cast<float>(PointSize()) * 1.4f));
}

void TimeSliceLine::PointExited(DraggablePoint* point, int, const juce::MouseEvent&)
{
    ResizeAroundCentre(*point, PointSize());
}

// Copies the selected slice's frame data only. The clipboard is independent of the partial, so a
// frame stored from one partial can be pasted into another.
void TimeSliceLine::StoreSlice()
{
    if (!PartialValid() || !IsSliceEnabled(mSelectedSlice))
        return;
    const JuceNorvaneLib::DataBlock data = Entry(kTimeEntry + kSlices * mPartial + mSelectedSlice).GetDataValue();
    if (!data.mData || data.mSize != static_cast<int32_t>(kFrameBytes))
        return;
    std::memcpy(mClipboard.data(), data.mData, kFrameBytes);
    // Stays 0 until the first successful store, which is how MoveSlice recognises an empty
    // clipboard.
    mClipboardCount = kFrameBytes;
}

void TimeSliceLine::PasteSlice() { MoveSlice(-1, mSelectedSlice); }

// Removes the selected slice and selects the one before it. Slice 0 anchors the chain and cannot
// be deleted.
void TimeSliceLine::DeleteSlice()
{
    const int a = mSelectedSlice;
    const int count = static_cast<int>(mPoints.size());
    if (a <= 0 || !IsSliceEnabled(a) || getWidth() <= 0)
        return;
    if (a == count - 1) {
        Write(kFlagEntry + a, ToPosition(0.0f));
    } else {
        const float maxTime = static_cast<float>(mMaxTime);
        // The follower takes over the whole span so that it stays in place. With neighbours 200
        // pixels apart at 2 units per pixel the span is 400; a delay of 50 leaves a time of 350,
        // capped at the maximum.
        const float span = maxTime * static_cast<float>(SliceX(a + 1) - SliceX(a - 1)) / static_cast<float>(getWidth());
        const float delay = mSliceTimes[static_cast<size_t>(a)].mDelay;
        const float time = std::min(span - delay, MaxSliceTime());
        // Runs upwards so that each source is still intact when copied down: with five slices and
        // a = 2 it moves 3 to 2, then 4 to 3.
        for (int i = a; i <= count - 2; ++i)
            MoveSlice(i + 1, i);
        // Only after the loop, because MoveSlice refuses a source without a point and a rebuild
        // triggered by this flag would remove the last one.
        Write(kFlagEntry + count - 1, ToPosition(0.0f));
        // Also after the loop, which has filled slot a with the follower's own delay and time.
        Write(kDelayEntry + a, ToPosition(delay));
        Write(kTimeEntry + a, ToPosition(time));
    }
    SelectSlice(a - 1, true);
}

void TimeSliceLine::ResetSelectedSlice()
{
    for (int p = 1; p <= kPartials; ++p)
        Write(kPartialSelectedEntry + p, 0.0f, false);
    SelectSlice(0, true);
}

// Finds the entry of the id and tests the ranges in ascending order, so each branch relies on the
// ones before it having excluded the lower entries. Ids outside the table are ignored.
void TimeSliceLine::UpdateViewFromModel(int32_t paramId)
{
    const auto found = mEntryOfId.find(static_cast<uint32_t>(paramId));
    if (found == mEntryOfId.end())
        return;
    const int k = found->second;
    JuceNorvaneLib::IParameterController& controller = Entry(k);
    if (k == kPartialEntry) {
        mPartial = controller.GetItemIndex();
        int s = 0;
        // Each partial remembers its own selected slice, restored here before the signal tells
        // listeners that the frame changed.
        if (PartialValid())
            s = std::clamp(static_cast<int>(51.0f * Entry(kPartialSelectedEntry + mPartial).GetValue()), 0, kSlices - 1);
        SelectSlice(s, true);
        mFrameChanged();
    } else if (k == kSelectedEntry) {
        // Not written back, since the value has just come from that parameter; the current
        // partial's own entry is still updated.
        SelectSlice(controller.GetItemIndex(), false);
    } else if (k < kDelayEntry) {
        mFlags.set(static_cast<size_t>(k - kFlagEntry), controller.GetValue() == 1.0f);
        Rebuild();
    } else if (k < kTimeEntry) {
        mSliceTimes[static_cast<size_t>(k - kDelayEntry)].mDelay = mTimeMapping.PositionToValue(controller.GetValue());
        Reposition(k - kDelayEntry);
    } else if (k < kFrameEntry) {
        mSliceTimes[static_cast<size_t>(k - kTimeEntry)].mTime = mTimeMapping.PositionToValue(controller.GetValue());
        Reposition(k - kTimeEntry);
    } else if (k <= kPlaySliceEntry) {
        return;
    } else if (k <= kPlayFractionEntry) {
        // Positions reported for other partials are dropped, as the dot shows the current one
        // only.
        if (k - (kPlaySliceEntry + 1) == mPartial - 1)
            mPlaySlice = std::clamp(static_cast<int>(controller.GetValue() * 51.0f), 0, kSlices - 1);
    } else if (k <= kPartialSelectedEntry) {
        if (k - (kPlayFractionEntry + 1) == mPartial - 1)
            mPlayFraction = controller.GetValue();
    }
    repaint();
}

// Interpolates between the play slice's point and the next: centres at 100 and 300 with a fraction
// of 0.25 put the dot's centre at 150.
juce::Rectangle<float> TimeSliceLine::PlayDot() const
{
    const int ps = mPlaySlice;
    if (ps + 1 >= static_cast<int>(mPoints.size()))
        return {};
    const float x0 = static_cast<float>(Centre(*mPoints[static_cast<size_t>(ps)]));
    const float x1 = static_cast<float>(Centre(*mPoints[static_cast<size_t>(ps + 1)]));
    const float size = 24.0f * Scale();
    return {(x1 - x0) * mPlayFraction + x0 - size / 2.0f, static_cast<float>(getHeight() / 2) - size / 2.0f, size,
            size};
}

void TimeSliceLine::PaintComponent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.setColour(kLineColour);
    g.drawLine(0.0f, h * 0.5f, w, h * 0.5f, 2.0f);
    const juce::Rectangle<float> dot = PlayDot();
    if (!dot.isEmpty())
        g.fillEllipse(dot);
}

} // namespace Norvane::Tyndal
