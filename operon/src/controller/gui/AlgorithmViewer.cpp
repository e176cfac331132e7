/*
 * Turns a packed modulation matrix into a drawn diagram. A change of the data parameter goes
 * through ShowMatrix, which unpacks the bits, walks the links from the output to give operators a
 * depth and slot, converts those to pixels and builds the paths that painting strokes. Operators
 * colour themselves from their own parameters and report a toggle, on which the viewer rebuilds
 * its links. Matrix row 0 stands for the output, row r for the operator in column r - 1.
 * UpdateAfterChildrenLoading must have collected the operators first, or ShowMatrix returns at
 * once.
 */
#include "AlgorithmViewer.h"

#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Operon {

using JuceNorvaneLib::DataBlock;

// ------------------------------------------------------------------ Operator

Operator::Operator(const std::string& name, UI::IParameterControllerGenerator* generator,
                   const std::vector<uint32_t>& ids)
    : Button(name, true), IViewControlled(generator, ids, this)
{
    if (ids.size() == 2) {
        mOnOffId = ids[0];
        mLevelId = ids[1];
        mHasRoles = true;
    } else {
        NV_LOG_LOC("gui", kLogError, "Not enough parameters defined for Operator ", name);
    }
    RegisterSignal<void()>(kLeftClickSignal, &mLeftClickVoid);
}

Operator::~Operator()
{
    EndLife();
}

// The colours must be saved before ApplyOffLook overwrites them, because UpdateViewFromModel
// blends from the saved copies.
void Operator::UpdateAfterChildrenLoading()
{
    mSavedBorder = mBorderColour;
    mSavedBackground = mBgColour;
    mSavedText = mTextColour;
    if (!mHasRoles)
        ApplyOffLook();
}

void Operator::ApplyOffLook()
{
    const juce::Colour grey(kGrey);
    mBgColour = grey.withMultipliedBrightness(0.5f);
    mBorderColour = grey;
    SetTextColour(grey);
}

void Operator::UpdateViewFromModel(int32_t)
{
    const bool on = mHasRoles && GetParameterController(static_cast<int32_t>(mOnOffId)).GetValue() != 0.0f;
    if (!on) {
        ApplyOffLook();
    } else {
        const float level = GetParameterController(static_cast<int32_t>(mLevelId)).GetValue();
        // f is how far the level lies below full. Level 1 gives the saved background and text
        // colours unchanged; at level 0.25 f is 0.75, so the background moves 0.3 of the way to
        // the desaturated border colour, and border and text move 0.5 of the way to grey.
        const float f = 1.0f - level;
        mBgColour = mSavedBackground.interpolatedWith(mSavedBorder.withMultipliedSaturation(0.5f), f * 0.4f);
        const juce::Colour border = mSavedText.interpolatedWith(juce::Colour(kGrey), f * 0.6666667f);
        mBorderColour = border;
        SetTextColour(border);
    }
    // Sent after the colours are set, because the viewer reads GetBorderColour while it handles
    // this call.
    NotifyListeners([this](UI::ISmartComponentListener* listener) { listener->onSmartComponentToggled(this); });
    repaint();
}

void Operator::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() && mHasRoles) {
        const float value = GetParameterController(static_cast<int32_t>(mOnOffId)).GetValue();
        SetParamValue(static_cast<int32_t>(mOnOffId), value == 0.0f ? 1.0f : 0.0f, true);
    }
    Button::mouseDown(event);
}

void Operator::mouseUp(const juce::MouseEvent& event)
{
    // The base class call may run handlers that delete this operator, so the watch is taken before
    // it and checked before the member signal is touched.
    const JuceNorvaneLib::LifeWatch life = GetLifeWatch();
    Button::mouseUp(event);
    if (life.IsAlive() && !event.mods.isRightButtonDown())
        mLeftClickVoid();
}

// ------------------------------------------------------------ AlgorithmViewer

AlgorithmViewer::AlgorithmViewer(const std::string& name, UI::IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), ISmartComponentListener(name)
{
}

AlgorithmViewer::~AlgorithmViewer()
{
    EndLife();
    for (const auto& entry : mOperators)
        if (UI::SmartComponent* op = entry.Get())
            op->RemoveListener(this);
}

size_t AlgorithmViewer::MatrixBytes(int operators)
{
    if (operators <= 0)
        return 0;
    // One row for the output plus one per operator, one bit per cell: 6 operators need 7 x 6 = 42
    // bits, hence 6 bytes.
    const size_t bits = static_cast<size_t>(operators + 1) * static_cast<size_t>(operators);
    return (bits + 7) / 8;
}

std::vector<std::vector<uint8_t>> AlgorithmViewer::Unpack(const uint8_t* data, size_t size, int operators)
{
    const int n = std::max(operators, 0);
    std::vector<uint8_t> buffer(MatrixBytes(n), 0);
    if (data)
        std::memcpy(buffer.data(), data, std::min(size, buffer.size()));
    std::vector<std::vector<uint8_t>> matrix(static_cast<size_t>(n) + 1,
                                             std::vector<uint8_t>(static_cast<size_t>(n), 0));
    for (int row = 0; row <= n; ++row)
        for (int column = 0; column < n; ++column) {
            // Rows follow each other without padding, lowest bit first: with 6 operators, row 2
            // column 3 is bit 15, the top bit of byte 1.
            const size_t bit = static_cast<size_t>(row * n + column);
            matrix[static_cast<size_t>(row)][static_cast<size_t>(column)] = (buffer[bit / 8] >> (bit % 8)) & 1u;
        }
    return matrix;
}

Operator* AlgorithmViewer::GetOperator(size_t index) const
{
    return index < mOperators.size() ? dynamic_cast<Operator*>(mOperators[index].Get()) : nullptr;
}

void AlgorithmViewer::UpdateAfterChildrenLoading()
{
    for (const auto& entry : mOperators)
        if (UI::SmartComponent* op = entry.Get())
            op->RemoveListener(this);
    mOperators.clear();
    const size_t children = GetChildComponentCount();
    const std::string prefix = getName().toStdString() + " Operator ";
    for (size_t i = 1; i <= children; ++i) {
        UI::SmartComponent* child = GetChildComponent(prefix + std::to_string(i), false, 0);
        if (auto* op = dynamic_cast<Operator*>(child)) {
            mOperators.emplace_back(op);
            op->AddListener(this);
        }
    }
    mOperatorCount = static_cast<int>(mOperators.size());
    mRowCount = mOperatorCount + 1;
    mMatrix.assign(static_cast<size_t>(mRowCount), std::vector<uint8_t>(static_cast<size_t>(mOperatorCount), 0));
    // Empty placements mean that no matrix has been laid out yet; resizing and operator toggles
    // then leave the diagram alone until ShowMatrix fills them.
    mPlacements.clear();
    mNextSlot.clear();
    mOutput = JuceNorvaneLib::WatchedPointer<UI::SmartComponent>(
        GetChildComponent(getName().toStdString() + " Out", false, 0));
}

void AlgorithmViewer::UpdateViewFromModel(int32_t)
{
    const DataBlock data = GetParameterController(GetParamIdFromIdx(0)).GetDataValue();
    ShowMatrix(static_cast<const uint8_t*>(data.mData), data.mData ? static_cast<size_t>(std::max(data.mSize, 0)) : 0);
}

void AlgorithmViewer::ShowMatrix(const uint8_t* data, size_t size)
{
    if (mOperatorCount == 0)
        return;
    mMatrix = Unpack(data, size, mOperatorCount);
    // One more entry than operators: a chain of all n fills depths 0 to n - 1, and the last one's
    // own row is still visited at depth n.
    mNextSlot.assign(static_cast<size_t>(mOperatorCount) + 1, 0);
    mPlacements.assign(static_cast<size_t>(mOperatorCount), OperatorPlacement{});
    PlaceRow(0, 0, mOperatorCount / 2);
    // Bounds must be set before the links are built, because AddConnection reads them from the
    // operators.
    PlaceOperators();
    BuildConnections();
}

int AlgorithmViewer::CountRow(int row) const
{
    const auto& cells = mMatrix[static_cast<size_t>(row)];
    return static_cast<int>(std::count(cells.begin(), cells.end(), uint8_t{1}));
}

// Places the still unplaced operators that feed this row, each followed at once by its own
// modulators one level up. An operator keeps the depth at which it is first reached, so a shared
// modulator is placed once and feedback loops end. The slot of the operator being fed is passed as
// centre.
void AlgorithmViewer::PlaceRow(int row, int depth, int centre)
{
    // Depth never exceeds the operator count: every level places at least
    // one operator that had no depth before.
    if (depth > mRowCount || depth >= static_cast<int>(mNextSlot.size()))
        return;
    const int count = CountRow(row);
    bool placed = false;
    for (int column = 0; column < mOperatorCount; ++column) {
        OperatorPlacement& placement = mPlacements[static_cast<size_t>(column)];
        if (!mMatrix[static_cast<size_t>(row)][static_cast<size_t>(column)] || placement.mDepth != -1)
            continue;
        placed = true;
        placement.mDepth = depth;
        const int modulators = CountRow(column + 1);
        // Several modulators push their operator right to leave them room, but no slot lies
        // further left than half the row's count before centre. Two carriers with at most one
        // modulator each and centre 3 get max(0, 2) = 2 and max(3, 2) = 3.
        int x = (modulators - 1) / 2 + mNextSlot[static_cast<size_t>(depth)];
        x = std::max(x, centre - count / 2);
        placement.mSlot = x;
        mNextSlot[static_cast<size_t>(depth)] = x + 1;
        PlaceRow(column + 1, depth + 1, x);
    }
    // An operator with nothing placed above it still claims its column at this depth, so
    // modulators placed later for a neighbour start to its right.
    if (!placed)
        mNextSlot[static_cast<size_t>(depth)] = centre + 1;
}

void AlgorithmViewer::PlaceOperators()
{
    if (mPlacements.empty())
        return;
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    UI::SmartComponent* output = mOutput.Get();
    const float outputHeight = output ? static_cast<float>(output->getHeight()) : 0.0f;
    const int carriers = CountRow(0);
    const float n = static_cast<float>(mOperatorCount);
    mColumnWidth = width * (1.0f / n);
    const float available = height - outputHeight;
    // The factor is 4/17, so four and a quarter rows fill the space above the output. With 340
    // available a row is 80 high, depth 0 starts at y 280 and depth 3 at y 40.
    mRowHeight = available * 0.23529412f;
    // The quarter column centres both odd and even groups. With width 600, 6 operators and boxes
    // 50 wide, one carrier in slot 3 starts at 275, two in slots 2 and 3 start at 225 and 325, and
    // both groups are centred on 300.
    const float shift = (carriers % 2 == 1 ? -0.25f : 0.25f) * (1.0f / n) * width;
    int left = static_cast<int>(width);
    int right = 0;
    for (size_t i = 0; i < mPlacements.size(); ++i) {
        UI::SmartComponent* op = mOperators[i].Get();
        if (!op)
            continue;
        const OperatorPlacement& placement = mPlacements[i];
        const float x = static_cast<float>(placement.mSlot) * mColumnWidth + shift;
        const float y = (available - 0.75f * mRowHeight) - static_cast<float>(placement.mDepth) * mRowHeight;
        const int ix = static_cast<int>(x);
        const int iy = static_cast<int>(y);
        op->setBounds(ix, iy, op->getWidth(), op->getHeight());
        SetChildRelBounds(op, ix, iy, op->getWidth(), op->getHeight());
        if (placement.mDepth == 0) {
            left = static_cast<int>(std::min(static_cast<float>(left), x));
            right = static_cast<int>(std::max(static_cast<float>(right), x + static_cast<float>(op->getWidth())));
        }
    }
    if (output) {
        // The bar is inset 2 pixels from the outer carrier edges, so 225 and 375 give 227 to 373.
        // A span under a fifth of the viewer is widened around its middle. Without carriers, width
        // 600 gives span -604 and a bar from 240 to 360, still centred.
        const int minimum = static_cast<int>(width) / 5;
        const int span = right - left - 4;
        if (minimum > span)
            output->setBounds(left + 2 - (minimum - span) / 2, output->getY(), minimum, output->getHeight());
        else
            output->setBounds(left + 2, output->getY(), span, output->getHeight());
        SetChildRelBounds(output, output->getX(), output->getY(), output->getWidth(), output->getHeight());
    }
}

float AlgorithmViewer::LinkThickness() const
{
    const Operator* first = GetOperator(0);
    if (!first || !first->mBorder)
        return 0.0f;
    return first->GetOutlineThickness();
}

void AlgorithmViewer::BuildConnections()
{
    // Paths and colours are parallel lists: AddConnection appends to both or to neither, and
    // painting uses one index for the two.
    mPaths.clear();
    mPathColours.clear();
    for (int row = 0; row < static_cast<int>(mMatrix.size()); ++row)
        for (int column = 0; column < mOperatorCount; ++column)
            if (mMatrix[static_cast<size_t>(row)][static_cast<size_t>(column)])
                AddConnection(column, row);
    repaint();
}

void AlgorithmViewer::AddConnection(int column, int row)
{
    Operator* modulator = GetOperator(static_cast<size_t>(column));
    if (!modulator)
        return;
    const float height = static_cast<float>(getHeight());
    UI::SmartComponent* output = mOutput.Get();
    const float outputHeight = output ? static_cast<float>(output->getHeight()) : 0.0f;
    const juce::Rectangle<float> m = modulator->getBounds().toFloat();
    const float sx = m.getX() + 0.5f * m.getWidth();
    const float sy = m.getBottom();
    juce::Path path;
    path.startNewSubPath(sx, sy);
    juce::Line<float> arrow;
    if (row == 0) {
        arrow = {sx, sy, sx, height - outputHeight};
    } else {
        Operator* target = GetOperator(static_cast<size_t>(row - 1));
        if (!target)
            return;
        const juce::Rectangle<float> t = target->getBounds().toFloat();
        const float tx = t.getX() + 0.5f * t.getWidth();
        const float ty = t.getY();
        const float gap = mRowHeight - m.getHeight();
        // The target's top lies above the modulator's bottom, as in self-feedback or a link within
        // one row, so the link detours to the right and comes down on the target from above. With
        // boxes 50 wide in columns of 100 it runs about 42 from the box centre, short of the next
        // box at 75.
        if (sy > ty) {
            const float q = 0.25f * gap;
            const float d = 0.5f * m.getWidth() + 0.33333334f * (mColumnWidth - m.getWidth());
            path.lineTo(sx, sy + q);
            path.lineTo(sx + d, sy + q);
            path.lineTo(tx + d, ty - 2.0f * q);
            path.lineTo(tx, ty - 2.0f * q);
            arrow = {tx, ty - 2.0f * q, tx, ty};
        } else {
            const float ym = sy + 0.5f * gap;
            path.lineTo(sx, ym);
            path.lineTo(tx, ym);
            arrow = {tx, ym, tx, ty};
        }
    }
    const float thickness = LinkThickness();
    // The arrow's own shaft has thickness 0, since PaintComponent strokes the whole path and so
    // gives it the width of the other segments.
    path.addArrow(arrow, 0.0f, 2.0f * thickness, 1.5f * thickness);
    mPaths.push_back(std::move(path));
    mPathColours.push_back(modulator->GetBorderColour());
}

void AlgorithmViewer::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    if (mOperators.empty())
        return;
    const juce::PathStrokeType stroke(LinkThickness(), juce::PathStrokeType::mitered, juce::PathStrokeType::square);
    for (size_t i = 0; i < mPaths.size(); ++i) {
        g.setColour(mPathColours[i]);
        g.strokePath(mPaths[i], stroke);
    }
}

void AlgorithmViewer::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    if (mPlacements.empty())
        return;
    // Slots and depths don't depend on the size, so only pixel bounds and links are redone.
    PlaceOperators();
    BuildConnections();
}

void AlgorithmViewer::onSmartComponentToggled(UI::SmartComponent* component)
{
    if (!mPlacements.empty())
        BuildConnections();
}

// The entry is emptied, not erased: an index into mOperators is also the matrix column and the
// placement index, and must not shift for the others.
void AlgorithmViewer::onSmartComponentDeleted(UI::SmartComponent* component)
{
    for (auto& entry : mOperators)
        if (entry.PointsTo(component))
            entry.Reset();
}

} // namespace Norvane::Operon
