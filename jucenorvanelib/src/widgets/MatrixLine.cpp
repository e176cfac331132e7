#include "widgets/MatrixLine.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

uint32_t LowBits(int32_t count)
{
    const int32_t n = std::clamp(count, 0, MatrixLine::kMaxColumns);
    return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}

} // namespace

// ---------------------------------------------------------------------------
// Rows

MatrixLine::MatrixLine(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId,
                       const MatrixLineAttribute& attributes)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mImageOn(attributes.mImageOn),
      mImageOff(attributes.mImageOff), mColumns(attributes.mColumns),
      mMask(attributes.mMask & LowBits(attributes.mColumns)), mMouseToParent(attributes.mMouseToParent),
      mValueScale(attributes.mValueScale), mOnColour(attributes.mOnColour), mOffColour(attributes.mOffColour)
{
    mLastValue = GetParameterController(-1).GetValue();
}

MatrixLine::~MatrixLine()
{
    EndLife();
}

MatrixLineAttribute MatrixLine::ReadMatrixLineAttributes(const XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    MatrixLineAttribute attributes;
    if (read.Has("img-path")) {
        const std::string prefix = read.Resolved("img-path");
        attributes.mImageOn = prefix + "On.png";
        attributes.mImageOff = prefix + "Off.png";
    }
    if (read.Has("img-on"))
        attributes.mImageOn = read.Resolved("img-on");
    if (read.Has("img-off"))
        attributes.mImageOff = read.Resolved("img-off");
    if (const XmlAttribute* columns = node->first_attribute("nb-column"))
        attributes.mColumns = std::atoi(XmlTools::AttributeValue(columns).c_str());
    if (read.Has("mask")) {
        const std::string text = read.Raw("mask");
        attributes.mMask = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
        if (attributes.mMask == 0)
            NV_LOG("description", kLogWarning, "unknown mask :", text);
    }
    attributes.mMouseToParent = read.Bool("mouse-to-parent", true);
    if (read.Has("value-scale")) {
        const double scale = std::strtod(read.Raw("value-scale").c_str(), nullptr);
        if (std::isfinite(scale) && scale > 0.0)
            attributes.mValueScale = scale;
        else
            NV_LOG("description", kLogWarning,
                   "matrixline value-scale must be a positive number: ", read.Raw("value-scale"));
    }
    attributes.mOnColour = read.Colour("on-color", attributes.mOnColour);
    attributes.mOffColour = read.Colour("off-color", attributes.mOffColour);
    return attributes;
}

MatrixLine* MatrixLine::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const MatrixLineAttribute attributes = ReadMatrixLineAttributes(node, builder);
    std::unique_ptr<MatrixLine> row =
        CreateParamBoundWidget<MatrixLine>(node, name, builder, [&](const ParametersAttributes& params) {
            return std::make_unique<MatrixLine>(name, context.mParameterControllerGenerator, params.mParamId,
                                                attributes);
        });
    for (const auto& [attribute, image] : {std::pair<const char*, const std::string&>("img-on", attributes.mImageOn),
                                           std::pair<const char*, const std::string&>("img-off", attributes.mImageOff)})
        if (!image.empty() && !row->LoadImageStripAttribute(attribute, image, true))
            throw CException("Can't find image " + image + " for matrixline " + name,
                             "Norvane::JuceNorvaneLib::MatrixLine::Create", __LINE__);
    return row.release();
}

void MatrixLine::UpdateAfterChildrenLoading()
{
    if (!mMouseToParent)
        return;
    if (auto* listener = dynamic_cast<ISmartComponentListener*>(getParentComponent()))
        AddListener(listener);
}

void MatrixLine::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    mCellSize = getHeight();
    const int32_t margin = 2 * (getHeight() / 2);
    mSpacing = mColumns > 1 ? static_cast<float>(getWidth() - margin) / static_cast<float>(mColumns - 1) : 0.0f;
    repaint();
}

uint32_t MatrixLine::GetCells()
{
    const double value = static_cast<double>(GetParameterController(-1).GetValue());
    if (!(value > 0.0))
        return 0u;
    if (mValueScale == 1.0)
        return value < 4294967296.0 ? static_cast<uint32_t>(value) : 0xFFFFFFFFu;
    // Rounded: a mask carried as mask / scale comes back whole whatever the
    // float's last bit.
    const double cells = std::round(value * mValueScale);
    return cells < 4294967296.0 ? static_cast<uint32_t>(cells) : 0xFFFFFFFFu;
}

int32_t MatrixLine::ColumnAt(float x) const
{
    if (!(mSpacing > 0.0f))
        return 0;
    return static_cast<int32_t>((static_cast<float>(getHeight() / 4) + x) / mSpacing);
}

void MatrixLine::mouseDown(const juce::MouseEvent& event)
{
    const juce::Component* parent = getParentComponent();
    if (!isEnabled() || (parent && !parent->isEnabled()))
        return;
    const int32_t column = ColumnAt(event.position.x);
    if (column >= 0 && column < mColumns && (mMask & (1u << column)) != 0) {
        const LifeWatch self = SmartComponent::GetLifeWatch();
        mLastValue = static_cast<float>(static_cast<double>(GetCells() ^ (1u << column)) / mValueScale);
        IParameterController& controller = GetParameterController(-1);
        controller.BeginEdit();
        SetAllParamValues(mLastValue, true);
        if (!self.IsAlive())
            return;
        controller.EndEdit();
    }
    SmartComponent::mouseDown(event);
}

void MatrixLine::mouseMove(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    NotifyListeners([&](ISmartComponentListener* listener) { listener->onSmartComponentMouseMove(this, event); });
    SmartComponent::mouseMove(event);
}

void MatrixLine::mouseEnter(const juce::MouseEvent& event)
{
    if (mMouseToParent)
        SmartComponent::mouseEnter(event);
}

void MatrixLine::mouseExit(const juce::MouseEvent& event)
{
    if (mMouseToParent)
        SmartComponent::mouseExit(event);
}

void MatrixLine::PaintComponent(juce::Graphics& g)
{
    const uint32_t cells = GetCells();
    juce::Image* on = mImageOn.empty() ? nullptr : GetImageAttribute("img-on");
    juce::Image* off = mImageOff.empty() ? nullptr : GetImageAttribute("img-off");
    for (int32_t i = 0; i < mColumns; ++i) {
        if ((mMask & (1u << i)) == 0)
            continue;
        const bool set = (cells & (1u << i)) != 0;
        juce::Image* image = set ? on : off;
        const auto x = static_cast<int>(static_cast<float>(i) * mSpacing);
        const int width = std::min(mCellSize, getWidth() - x);
        if (image && image->isValid()) {
            g.drawImage(*image, x, 0, width, mCellSize, 0, 0, image->getWidth(), image->getHeight());
        } else if (!on && !off) {
            g.setColour(set ? mOnColour : mOffColour);
            const auto inset = static_cast<float>(std::max(1, mCellSize / 8));
            g.fillRoundedRectangle(juce::Rectangle<float>(static_cast<float>(x), 0.0f, static_cast<float>(width),
                                                          static_cast<float>(mCellSize))
                                       .reduced(inset),
                                   static_cast<float>(mCellSize) / 5.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// The matrix

MatrixHighlight::MatrixHighlight(const std::string& name, const MatrixHighlightAttribute& attributes)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mAttributes(attributes)
{
}

MatrixHighlight::~MatrixHighlight()
{
    EndLife();
}

MatrixHighlightAttribute MatrixHighlight::GetMatrixHighlightAttribute(const XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, nullptr, context};
    MatrixHighlightAttribute attributes;
    if (read.Has("columns"))
        attributes.mColumns = std::atoi(read.Raw("columns").c_str());
    attributes.mColour = read.Colour("color", attributes.mColour);
    attributes.mHighlightColour = read.Colour("hl-color", attributes.mHighlightColour);
    return attributes;
}

MatrixHighlight* MatrixHighlight::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return new MatrixHighlight(name, GetMatrixHighlightAttribute(node, builder));
}

void MatrixHighlight::UpdateAfterChildrenLoading()
{
    mRowPositions.assign(GetChildComponentCount(), 0);
    ResizeSmartComponent();
}

void MatrixHighlight::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    SmartComponent* first = GetChildComponentCount() > 0 ? GetChildComponentAt(0) : nullptr;
    if (!first)
        return;
    const int32_t x0 = first->getX();
    mRowHeight = first->getHeight();
    const int32_t columns = std::max(mAttributes.mColumns, 0);
    mSpacing = columns > 1 ? static_cast<float>(first->getWidth() - mRowHeight) / static_cast<float>(columns - 1)
                           : 0.0f;
    mColumnCentres.resize(static_cast<size_t>(columns));
    for (int32_t j = 0; j < columns; ++j)
        mColumnCentres[static_cast<size_t>(j)] =
            mRowHeight / 2 + static_cast<int32_t>(static_cast<float>(j) * mSpacing) + x0;
    mRowPositions.resize(GetChildComponentCount());
    for (size_t i = 0; i < mRowPositions.size(); ++i)
        if (SmartComponent* row = GetChildComponentAt(static_cast<unsigned>(i)))
            mRowPositions[i] = row->getY();
}

int32_t MatrixHighlight::ColumnAt(float x) const
{
    const float half = static_cast<float>(std::lround(mSpacing)) * 0.5f;
    for (size_t j = 0; j < mColumnCentres.size(); ++j)
        if (std::abs(x - static_cast<float>(mColumnCentres[j])) <= half)
            return static_cast<int32_t>(j);
    return -1;
}

void MatrixHighlight::mouseEnter(const juce::MouseEvent& event)
{
    mMouseOver = true;
    repaint();
    SmartComponent::mouseEnter(event);
}

void MatrixHighlight::mouseExit(const juce::MouseEvent& event)
{
    mMouseOver = false;
    repaint();
    SmartComponent::mouseExit(event);
}

void MatrixHighlight::onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&)
{
    mMouseOver = true;
}

void MatrixHighlight::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&)
{
    mMouseOver = false;
}

void MatrixHighlight::onSmartComponentMouseMove(SmartComponent* row, const juce::MouseEvent& event)
{
    if (!row)
        return;
    const int32_t column = ColumnAt(event.position.x);
    const int32_t rowY = row->getY();
    if (column != mShownColumn || rowY != mShownRow) {
        mShownColumn = column;
        mShownRow = rowY;
        repaint();
    }
    SmartComponent::mouseMove(event);
}

void MatrixHighlight::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    if (mColumnCentres.empty() || mRowPositions.empty())
        return;
    const float t = 0.005f * static_cast<float>(getHeight());
    const auto half = static_cast<float>(mRowHeight / 2);
    const auto bottom = static_cast<float>(mRowPositions.back()) + half;
    const auto width = static_cast<float>(getWidth());
    g.setColour(mAttributes.mColour);
    for (const int32_t centre : mColumnCentres)
        g.drawLine(static_cast<float>(centre), 0.0f, static_cast<float>(centre), bottom, t);
    for (const int32_t y : mRowPositions)
        g.drawLine(0.0f, static_cast<float>(y) + half, width, static_cast<float>(y) + half, t);
    g.setColour(mMouseOver ? mAttributes.mHighlightColour : juce::Colour(0x00ffffff));
    if (mShownColumn >= 0 && static_cast<size_t>(mShownColumn) < mColumnCentres.size()) {
        const auto x = static_cast<float>(mColumnCentres[static_cast<size_t>(mShownColumn)]);
        g.drawLine(x, 0.0f, x, bottom, 2.0f * t);
    }
    g.drawLine(0.0f, static_cast<float>(mShownRow) + half, width, static_cast<float>(mShownRow) + half, 2.0f * t);
}

} // namespace Norvane::JuceNorvaneLib
