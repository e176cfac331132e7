/*
 * Edits a curve over the note range that is stored as one binary block, and samples it into a
 * table with one value per note for the processor. An edit reaches Commit through any of the Send
 * methods; Commit packs the points into mBlock, writes the block to its GUI parameter and then
 * writes the table. In the other direction a changed block is parsed into mBlock and the points
 * are rebuilt from it, with mLoading set so that the rebuilding is not written back. The
 * parameters at the front of the list report played notes, which light up as columns and fade
 * under a timer.
 */
#include "widgets/NoteCurveEditor.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/EditorFunctions.h"
#include "widgets/ElementReader.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

NoteCurveEditor* NoteCurveEditor::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return CreateParamBoundWidget<NoteCurveEditor>(
               node, name, builder,
               [&](const ParametersAttributes& params) {
                   const std::vector<uint32_t> ids(params.mParamIds.begin(), params.mParamIds.end());
                   // The attributes are read after construction because ReadAttributes looks up
                   // parameter bindings of the finished object. If it throws, the unique_ptr frees
                   // the editor.
                   auto editor = std::make_unique<NoteCurveEditor>(name, &builder, ids);
                   editor->ReadAttributes(params, node, builder);
                   return editor;
               })
        .release();
}

NoteCurveEditor::NoteCurveEditor(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<uint32_t>& paramIds)
    : IMultiPointEnvelopeEditor(name), IViewControlled(generator, paramIds, this), mIds(paramIds)
{
    mConstrainedLastPoint = true;
    mBipolar = true;
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

NoteCurveEditor::~NoteCurveEditor()
{
    // Stops the fade ticks before the counters they work on are destroyed.
    stopTimer();
    EndLife();
}

void NoteCurveEditor::ReadAttributes(const ParametersAttributes& params, XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    InitFromXml(&params, node, context);
    // The block holds at most 32 points.
    if (mMaxPoints > kMaxCurvePoints)
        SetMaxPoints(kMaxCurvePoints);
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    // Sending is the default; it is turned off only by an attribute whose value is zero or
    // negative.
    mSendToProcessor = !reader.Has("send-to-processor") || reader.Number("send-to-processor") > 0.0;
    // The list must reach as far as the last position that will be used, and the processor's
    // position counts only when sending is on.
    const size_t needed = mSendToProcessor ? kProcessorDataPosition + 1 : kGuiDataPosition + 1;
    if (mIds.size() < needed)
        NV_THROW("Note curve editor - Wrong number of parameters");
    // Fills mBlock now, because the GetModel methods answer from it when the points are built
    // later.
    if (IParameterController* gui = FindBindingController(IdAt(kGuiDataPosition))) {
        bool corrupted = false;
        const DataBlock data = gui->GetDataValue();
        mBlock = ParseBlock(data.mData, data.mSize, corrupted);
        if (corrupted)
            NV_LOG_LOC("preset", kLogError, "Note curve editor : corrupted preset data");
    }
}

NoteCurveEditor::CurveBlock NoteCurveEditor::ParseBlock(const void* data, int32_t size, bool& corrupted)
{
    CurveBlock block;
    // Missing or short data is replaced as a whole by the default curve, so none of the copies
    // below can read past the end of the input.
    corrupted = !data || size < kBlockSize;
    if (corrupted) {
        // Two points, the straight line from the top left to the bottom right.
        block.mCount = 2;
        block.mX[1] = 1.0f;
        block.mY[1] = 1.0f;
        return block;
    }
    // Layout: the count in the first 4 bytes, X from byte 4, Y from 132, tensions from 260. The
    // steps of 128 bytes are room for 32 floats each.
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::memcpy(&block.mCount, bytes, 4);
    std::memcpy(block.mX.data(), bytes + 4, sizeof(block.mX));
    std::memcpy(block.mY.data(), bytes + 132, sizeof(block.mY));
    std::memcpy(block.mTension.data(), bytes + 260, sizeof(block.mTension));
    // A curve needs two points to have a segment. Such a count is reported as corrupted, but the
    // coordinates read above are kept.
    if (block.mCount <= 1) {
        corrupted = true;
        block.mCount = 2;
    }
    // A count above the limit is cut to it without being reported, so loops over the points stay
    // inside the arrays.
    block.mCount = std::min(block.mCount, static_cast<int32_t>(kMaxCurvePoints));
    return block;
}

std::vector<uint8_t> NoteCurveEditor::SerialiseBlock(const CurveBlock& block)
{
    // The offsets must match those in ParseBlock, or stored curves would be read back wrongly.
    // Bytes that no field covers stay zero.
    std::vector<uint8_t> bytes(kBlockSize, 0);
    std::memcpy(bytes.data(), &block.mCount, 4);
    std::memcpy(bytes.data() + 4, block.mX.data(), sizeof(block.mX));
    std::memcpy(bytes.data() + 132, block.mY.data(), sizeof(block.mY));
    std::memcpy(bytes.data() + 260, block.mTension.data(), sizeof(block.mTension));
    return bytes;
}

void NoteCurveEditor::ConsumeGuiData(DataBlock data)
{
    bool corrupted = false;
    mBlock = ParseBlock(data.mData, data.mSize, corrupted);
    if (corrupted)
        NV_LOG_LOC("preset", kLogError, "Note curve editor : corrupted preset data");
    // Rebuilding the points may call the Send methods. While mLoading is set Commit returns at
    // once, so a half-built curve does not overwrite the block just received.
    mLoading = true;
    CreatePoints(false);
    mLoading = false;
}

void NoteCurveEditor::UpdateAfterChildrenLoading()
{
    mLoading = true;
    IMultiPointEnvelopeEditor::UpdateAfterChildrenLoading();
    mLoading = false;
}

float NoteCurveEditor::GetModelPointX(int point)
{
    // Answers from mBlock, not from a parameter; an index outside the block reads as 0.
    return point >= 0 && point < kMaxCurvePoints ? mBlock.mX[static_cast<size_t>(point)] : 0.0f;
}

float NoteCurveEditor::GetModelPointY(int point)
{
    // The envelope counts y from the bottom, the block from the top.
    return point >= 0 && point < kMaxCurvePoints ? 1.0f - mBlock.mY[static_cast<size_t>(point)] : 0.0f;
}

float NoteCurveEditor::GetModelSegmentTension(int segment)
{
    const float t = segment >= 0 && segment < kMaxCurvePoints - 1 ? mBlock.mTension[static_cast<size_t>(segment)] : 0.0f;
    // The block stores signed tensions, the envelope expects 0..1. With a maximum of 4, a stored 2
    // becomes 6 / 8 = 0.75, and a straight segment 0.5. The clamp catches stored values beyond the
    // maximum.
    return std::clamp((t + mMaxTension) / (2.0f * mMaxTension), 0.0f, 1.0f);
}

float NoteCurveEditor::PixelToX(int x, int previousPoint)
{
    return getWidth() > 0 ? static_cast<float>(x) / static_cast<float>(getWidth()) : 0.0f;
}

float NoteCurveEditor::PixelToY(int y)
{
    // Uses the margins of UpdatePointPosition, half a handle at the top and a track one handle
    // shorter than the height, so that pixel and value convert both ways.
    return PixelToYWithin(y, PointSize() / 2, getHeight() - PointSize());
}

void NoteCurveEditor::UpdatePointPosition(int point)
{
    if (point < 0 || point >= mPointCount)
        return;
    const int p = PointSize();
    const float blockY = 1.0f - mPointY[static_cast<size_t>(point)];
    // Keeps the whole handle visible at both extremes. With height 210, handle size 10 and a value
    // of 0.75, the centre lies at 200 * 0.25 + 5 = 55.
    const int y = static_cast<int>(static_cast<float>(getHeight() - p) * blockY + static_cast<float>(p / 2));
    // The end points are pinned to the edges whatever X is stored for them.
    const int x = point == 0                ? 0
                  : point == mPointCount - 1 ? getWidth() + 1
                                             : static_cast<int>(static_cast<float>(getWidth()) *
                                                                mPointX[static_cast<size_t>(point)]);
    if (DraggablePoint* handle = GetPoint(point))
        handle->SetCentrePosition(x, y);
    IMultiPointEnvelopeEditor::UpdatePointPosition(point);
}

void NoteCurveEditor::SendPointToParams(int point)
{
    // All points share one block, so a change to a single point, tension or the count sends the
    // complete curve.
    Commit();
}

void NoteCurveEditor::SendPointCountToParam()
{
    Commit();
}

void NoteCurveEditor::SendSegmentTensionToParam(int segment)
{
    Commit();
}

void NoteCurveEditor::Commit()
{
    if (mLoading)
        return;
    PackCurveData();
    SendCurveToProcessor();
}

void NoteCurveEditor::WriteData(int position, const void* data, int32_t size)
{
    // A position outside the list is ignored; a negative one turns into a huge unsigned number and
    // is caught by the same test.
    if (static_cast<size_t>(position) >= mIds.size())
        return;
    IParameterController* controller = FindBindingController(IdAt(position));
    if (!controller)
        return;
    // The begin and end calls bracket the write, so it forms one complete edit.
    controller->BeginEdit();
    controller->SetData({data, size}, false);
    controller->EndEdit();
}

void NoteCurveEditor::PackCurveData()
{
    // Starts from a fresh block, so entries of points that were removed do not linger behind the
    // new count.
    CurveBlock block;
    block.mCount = std::min(mPointCount, static_cast<int32_t>(kMaxCurvePoints));
    for (int i = 0; i < block.mCount; ++i) {
        block.mX[static_cast<size_t>(i)] = mPointX[static_cast<size_t>(i)];
        // Back to the block's direction, where Y counts from the top; GetModelPointY makes the
        // opposite turn.
        block.mY[static_cast<size_t>(i)] = 1.0f - mPointY[static_cast<size_t>(i)];
    }
    // There is one segment fewer than points. The handle's signed tension is stored, not the 0..1
    // form.
    for (int i = 0; i + 1 < block.mCount; ++i)
        block.mTension[static_cast<size_t>(i)] = HandleTension(i);
    // mBlock changes before the parameter is written, so the GetModel methods already describe the
    // new curve during the write.
    mBlock = block;
    const std::vector<uint8_t> bytes = SerialiseBlock(block);
    WriteData(kGuiDataPosition, bytes.data(), kBlockSize);
}

void NoteCurveEditor::SendCurveToProcessor()
{
    // With fewer than two points there is no segment to sample.
    if (!mSendToProcessor || mPointCount < 2)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(std::max(getHeight(), 1));
    mNoteTable.assign(kNotes, 0.0f);
    int segment = 0;
    for (int i = 0; i < kNotes; ++i) {
        // Spreads the notes over the width, 0 at the left edge and 127 at the right: in a width of
        // 254, note 10 samples pixel 20.
        const int px = static_cast<int>(w * static_cast<float>(i) / 127.0f);
        // The pixels only rise with the note, so the search goes on from the previous segment. It
        // stops at the last segment, mPointCount - 2, because the end point segment + 1 must
        // exist.
        while (segment < mPointCount - 2 && px >= GetPointCentre(segment + 1).x)
            ++segment;
        const juce::Point<float> a = GetPointCentre(segment).toFloat();
        // Two points at the same X have no span to interpolate over, so the first one's height is
        // taken directly.
        const juce::Point<float> b = GetPointCentre(segment + 1).toFloat();
        const float y =
            a.x == b.x ? a.y : InterpolateCurveSegment(a.x, a.y, b.x, b.y, static_cast<float>(px), HandleTension(segment));
        // Turns the pixel height into a value that rises upwards. The height was raised to at
        // least 1 so that an editor without size does not divide by zero.
        mNoteTable[static_cast<size_t>(i)] = 1.0f - y / h;
    }
    WriteData(kProcessorDataPosition, mNoteTable.data(), kTableSize);
}

void NoteCurveEditor::UpdateViewFromModel(int32_t paramId)
{
    // The block parameter is handled first and returns, so it is not mistaken for a note.
    if (mIds.size() > static_cast<size_t>(kGuiDataPosition) && paramId == IdAt(kGuiDataPosition)) {
        if (IParameterController* gui = FindBindingController(paramId))
            ConsumeGuiData(gui->GetDataValue());
        return;
    }
    // Position in the list equals note number here, so the id found gives the index into mLevel
    // and mActivity.
    for (int note = 0; note < kNotes && static_cast<size_t>(note) < mIds.size(); ++note) {
        if (IdAt(note) != paramId)
            continue;
        IParameterController* controller = FindBindingController(paramId);
        const float v = controller ? controller->GetValue() : 0.0f;
        // A value of 0 leaves the counter alone, and the column goes on fading from where it is.
        if (v == 0.0f)
            return;
        mLevel[static_cast<size_t>(note)] = getHeight() * static_cast<int>(v);
        mActivity[static_cast<size_t>(note)] = kFullActivity;
        // A timer that is already running keeps its rhythm; restarting it for each note would put
        // off the fading of the others.
        if (!isTimerRunning())
            startTimer(kFadeMs);
        repaint();
        return;
    }
}

void NoteCurveEditor::timerCallback()
{
    bool anyActive = false;
    // Each tick lowers the counters by one, down to zero. The timer stops when all have reached
    // zero, and the repaint after that clears the last column.
    for (int& counter : mActivity) {
        if (counter <= kFullActivity)
            counter = counter <= 1 ? 0 : counter - 1;
        anyActive = anyActive || counter > 0;
    }
    if (!anyActive)
        stopTimer();
    repaint();
}

void NoteCurveEditor::PaintComponent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    // One mark per octave, 12 notes apart, on the same 127-step scale as the note columns. Note 60
    // is k = 5 and reads "C3"; k = 0 gets a label but no line, as it lies on the left edge.
    for (int k = 0; k <= 10; ++k) {
        const int xk = static_cast<int>(12.0f * static_cast<float>(k) * static_cast<float>(w) / 127.0f);
        if (k >= 1) {
            g.setColour(mSegmentColour.withMultipliedAlpha(0.5f));
            // Every second pixel is left out, which makes the line dotted.
            for (int y = 0; y < h; y += 2)
                g.fillRect(xk, y, 1, 1);
        }
        g.setColour(mTextColour);
        g.setFont(GetFont().withHeight(0.05f * static_cast<float>(h)));
        const int box = static_cast<int>(0.083f * static_cast<float>(h));
        g.drawText("C" + std::to_string(k - 2),
                   juce::Rectangle<int>(static_cast<int>(0.01f * static_cast<float>(w)) + xk,
                                        static_cast<int>(0.87f * static_cast<float>(h)), box, box),
                   juce::Justification::bottomLeft, false);
    }
    for (int n = 0; n < kNotes; ++n) {
        const int counter = mActivity[static_cast<size_t>(n)];
        if (counter <= 0)
            continue;
        const int xn = static_cast<int>(static_cast<float>(n) * static_cast<float>(w) / 127.0f);
        const float f = static_cast<float>(h - mLevel[static_cast<size_t>(n)]) + 0.5f;
        // Nine pixel columns centred on the note, so neighbouring notes can overlap.
        for (int x = xn - 4; x <= xn + 4; ++x) {
            // The strength falls with distance and with the counter, and squaring it steepens the
            // fall: at counter 10 the centre has 0.5 squared = 0.25, the outermost column 0.1
            // squared = 0.01.
            const float a = (5.0f - static_cast<float>(std::abs(x - xn))) * static_cast<float>(counter) * 0.05f * 0.2f;
            const juce::Colour colour = mSegmentColour.withAlpha(std::clamp(a * a, 0.0f, 1.0f));
            // Plain colour below the level, and above it a gradient that reaches full transparency
            // at the top. Each part is drawn only if it has any height.
            if (f < static_cast<float>(h)) {
                g.setColour(colour);
                g.fillRect(static_cast<float>(x), f, 1.0f, static_cast<float>(h) - f);
            }
            if (f > 0.0f) {
                g.setGradientFill(juce::ColourGradient(colour, static_cast<float>(x), f, colour.withAlpha(0.0f),
                                                       static_cast<float>(x), 0.0f, false));
                g.fillRect(static_cast<float>(x), 0.0f, 1.0f, f);
            }
        }
    }
    // The curve comes last so that grid, labels and note columns stay behind it.
    PaintEnvelope(g);
}

} // namespace Norvane::JuceNorvaneLib
