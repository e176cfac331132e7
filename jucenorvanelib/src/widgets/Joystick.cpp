/*
 * Turns mouse drags into values for two parameters, X and Y, and shows the pair as one picture out
 * of a square grid of frames. Create reads the skin attributes, builds the widget on its parameter
 * ids and loads the image strip. A press opens an edit on both axes and stores their values, a
 * drag sets new values from those stored ones, and the release closes the edits. The view follows
 * separately: UpdateViewFromModel derives the frame from the current parameter values and repaints
 * when it differs. With "rotate" on, both the drag and the frame lookup are turned by an eighth of
 * a circle.
 */
#include "widgets/Joystick.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "CLog.h"
#include "math/mapping/PotardMappingUtils.h"
#include "xml_tools.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// In radians, about 45 degrees.
constexpr float kQuarterTurn = 0.785379f;

juce::Point<float> Rotated(juce::Point<float> p, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// The number after the last "_" of a file name without its extension; -1 when none.
int32_t FrameCountOfName(const std::string& path)
{
    // The folder part goes first, so that a dot or underscore in a directory name is not taken for
    // one in the file name. "skin_2/stick_100.png" gives 100, while "stick.png" and "stick_.png"
    // give -1.
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    const size_t underscore = name.find_last_of('_');
    if (underscore == std::string::npos || underscore + 1 >= name.size())
        return -1;
    const std::string digits = name.substr(underscore + 1);
    // At most nine digits are accepted, which keeps the number within the range of int for atoi.
    // The unsigned char parameter matters because std::isdigit is undefined for negative values.
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) ||
        digits.size() > 9)
        return -1;
    return std::atoi(digits.c_str());
}

} // namespace

Joystick::Joystick(const std::string& name, IParameterControllerGenerator* generator,
                   const std::vector<uint32_t>& paramIds, const JoystickAttributes& attributes)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mFrameCount(attributes.mFrameCount),
      mRotate(attributes.mRotate)
{
    // Checked before anything else here, since the lines below use both axes.
    if (GetBindings().size() < 2)
        NV_THROW("Joystick " + name + " needs two parameters (X, Y)");
    mClickOnMouseDown = true;
    mGuiOldValueNormalizedX = Axis(0).GetValue();
    mGuiOldValueNormalizedY = Axis(1).GetValue();
    // The joystick works on mappings of its own, so the precision override below changes how this
    // widget formats values and not the parameters' mappings. A custom mapping from the skin
    // serves both axes.
    const auto copy = [](const MappingTools::Mapping& m) {
        return MappingTools::Mapping(m.mMin, m.mMax, m.mPrecision, m.mSecondPrecision, m.mCurve);
    };
    mMappingX = copy(attributes.mCustomMapping ? attributes.mMapping : Axis(0).GetMapping());
    mMappingY = copy(attributes.mCustomMapping ? attributes.mMapping : Axis(1).GetMapping());
    // -1 means no override; any other value is clamped and replaces the precision of both
    // mappings, custom or not.
    if (attributes.mPrecision != -1) {
        for (MappingTools::Mapping* mapping : {&mMappingX, &mMappingY}) {
            mapping->mPrecision = MappingTools::ClampPrecision(attributes.mPrecision);
            mapping->mSecondPrecision = 1;
        }
    }
    mFrame = std::max(1, ComputeFrame(Axis(0).GetValue(), Axis(1).GetValue()));
}

Joystick::~Joystick()
{
    EndLife();
}

JoystickAttributes Joystick::ReadAttributes(const XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    JoystickAttributes attributes;
    if (read.Has("image"))
        attributes.mImagePath = read.Resolved("image");
    // A count in the file name takes precedence: for "stick_100.png" the "image-nb" attribute is
    // not even read. It is required only when an image is given whose name holds no count.
    const int32_t fromName = attributes.mImagePath.empty() ? -1 : FrameCountOfName(attributes.mImagePath);
    if (fromName >= 0) {
        attributes.mFrameCount = fromName;
    } else if (!attributes.mImagePath.empty()) {
        XmlTools::RequireAttribute(read.Find("image-nb"), __FILE__, __LINE__, "image-nb", read.ElementName());
        attributes.mFrameCount = std::atoi(read.Raw("image-nb").c_str());
    }
    // Any one of the three attributes switches to a custom mapping, and then both limits are
    // required; only the curve has a default, "linear".
    if (read.Has("mapping") || read.Has("mapping-min") || read.Has("mapping-max")) {
        XmlTools::RequireAttribute(read.Find("mapping-min"), __FILE__, __LINE__, "mapping-min", read.ElementName());
        XmlTools::RequireAttribute(read.Find("mapping-max"), __FILE__, __LINE__, "mapping-max", read.ElementName());
        attributes.mCustomMapping = true;
        attributes.mMapping = MappingTools::Mapping(
            static_cast<float>(std::atof(read.Raw("mapping-min").c_str())),
            static_cast<float>(std::atof(read.Raw("mapping-max").c_str())), -1, -1,
            MappingTools::GetPotardMapping(read.Has("mapping") ? read.Raw("mapping") : std::string("linear")));
    }
    if (read.Has("mapping-precision"))
        attributes.mPrecision = std::atoi(read.Raw("mapping-precision").c_str());
    attributes.mRotate = read.Bool("rotate", false);
    return attributes;
}

Joystick* Joystick::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const JoystickAttributes attributes = ReadAttributes(node, builder);
    std::unique_ptr<Joystick> joystick =
        CreateParamBoundWidget<Joystick>(node, name, builder, [&](const ParametersAttributes& params) {
            // The list of ids is preferred, with the single id as a fallback; the constructor
            // still insists on two bindings.
            std::vector<uint32_t> ids(params.mParamIds.begin(), params.mParamIds.end());
            if (ids.empty())
                ids.push_back(static_cast<uint32_t>(params.mParamId));
            return std::make_unique<Joystick>(name, context.mParameterControllerGenerator, ids, attributes);
        });
    // The joystick is still held by the unique_ptr here, so the throw for a missing image also
    // deletes it. Ownership passes to the caller only at the release below.
    if (!attributes.mImagePath.empty()) {
        if (!joystick->SetImageStripAttribute("image", attributes.mImagePath))
            throw CException("Can't find image " + attributes.mImagePath + " for joystick " + name,
                             "Norvane::JuceNorvaneLib::Joystick::Create", __LINE__);
        joystick->ImageAttributeChanged("image");
    }
    return joystick.release();
}

void Joystick::ImageAttributeChanged(const std::string& attribute)
{
    // Only a dimension that is still zero is taken from the frame: a widget 120 wide with no
    // height and a 64 x 64 frame becomes 120 x 64.
    const juce::Image frame = GetImageStripAttribute(attribute, mFrame);
    if (!frame.isValid())
        return;
    // Each frame is a picture of its own here: its size is the widget's.
    setSize(getWidth() > 0 ? getWidth() : frame.getWidth(), getHeight() > 0 ? getHeight() : frame.getHeight());
}

// Frames are numbered from 1, row by row, in an n x n grid where n is the truncated square root of
// the frame count. With 100 frames, x = 0.25 and y = 0.75 give column 2 and row 2, so frame 2 + 2
// * 10 + 1 = 23. Y is flipped because the top row stands for the highest values. The clamp keeps a
// value of exactly 1 in the last column or row.
int32_t Joystick::ComputeFrame(float x, float y) const
{
    const auto n = static_cast<int32_t>(std::sqrt(static_cast<double>(std::max(mFrameCount, 0))));
    if (n < 1)
        return 1;
    const auto clampIndex = [n](float v) {
        return std::clamp(static_cast<int32_t>(static_cast<float>(n) * v), 0, n - 1);
    };
    if (!mRotate)
        return clampIndex(x) + clampIndex(1.0f - y) * n + 1;
    const juce::Point<float> centre(0.5f, 0.5f);
    // Turning and shrinking by 1/sqrt(2) fits the whole value square, as a diamond, inside the
    // grid. The corner (1, 1) lands at the middle of the right edge, (1, 0) at the middle of the
    // top edge.
    const juce::Point<float> turned = centre + Rotated(juce::Point<float>(x, y) - centre, -kQuarterTurn) * 0.70710677f;
    return clampIndex(turned.x) + clampIndex(turned.y) * n + 1;
}

juce::Point<float> Joystick::TransformDelta(juce::Point<int> delta) const
{
    const juce::Point<float> d = delta.toFloat();
    if (!mRotate)
        return {d.x, -d.y};
    // The inverse of the turn in ComputeFrame, scale included, so the picture follows the pointer.
    // A drag of 10 pixels to the right gives about (10, 10), raising both axes; 10 pixels up gives
    // (10, -10), raising X and lowering Y.
    return Rotated(d, kQuarterTurn) * 1.4142135f;
}

bool Joystick::LearnActive() const
{
    const MidiAssignable& learn = GetBindings().front().mMidiAssignable;
    return learn.IsMidiLearnOn() || learn.IsMapModeOn() || learn.IsAutomationModeOn();
}

void Joystick::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    const LifeWatch self = SmartComponent::GetLifeWatch();
    Axis(0).BeginEdit();
    Axis(1).BeginEdit();
    // Learning concerns one parameter at a time: Shift picks Y, otherwise X. The widget may be
    // gone after this call, hence the life check before any member is touched again.
    Axis(event.mods.isShiftDown() ? 1 : 0).SelectForLearn(event.mods.isRightButtonDown());
    if (!self.IsAlive() || LearnActive())
        return;
    mGuiOldValueNormalizedX = Axis(0).GetValue();
    mGuiOldValueNormalizedY = Axis(1).GetValue();
    SmartComponent::mouseDown(event);
}

void Joystick::mouseDrag(const juce::MouseEvent& event)
{
    if (!isEnabled() || LearnActive())
        return;
    const bool fine = event.mods.isCtrlDown() || event.mods.isRightButtonDown();
    const float sensitivity = fine ? kFineSensitivity : kSensitivity;
    const juce::Point<float> offset = event.position - event.mouseDownPosition;
    const juce::Point<float> delta =
        TransformDelta({static_cast<int>(std::lround(offset.x)), static_cast<int>(std::lround(offset.y))});
    // Computed from the values at the press and the total offset, not step by step, so rounding
    // does not build up. The sensitivity is the number of pixels for the full range: were it 200,
    // 50 pixels to the right from 0.5 would give 0.75.
    const float x = std::clamp(mGuiOldValueNormalizedX + delta.x / sensitivity, 0.0f, 1.0f);
    const float y = std::clamp(mGuiOldValueNormalizedY + delta.y / sensitivity, 0.0f, 1.0f);
    const LifeWatch self = SmartComponent::GetLifeWatch();
    Axis(0).SetValue(x, true);
    if (!self.IsAlive())
        return;
    Axis(1).SetValue(y, true);
    if (!self.IsAlive())
        return;
    NV_LOG("gui_event", kLogNotice, "Joystick::MouseDrag mGuiOldValueNormalizedX=", mGuiOldValueNormalizedX,
           " - mParamFloatValue=", Axis(0).GetValue(), "\n[LOG] ## sensitivity = ", sensitivity,
           "\n[LOG] ## mouseDiffX = ", delta.x / sensitivity, "\n[LOG] ## offsetX = ", delta.x);
    NV_LOG("gui_event", kLogNotice, "Joystick::MouseDrag mGuiOldValueNormalizedY=", mGuiOldValueNormalizedY,
           " - mParamFloatValue=", Axis(1).GetValue(), "\n[LOG] ## sensitivity = ", sensitivity,
           "\n[LOG] ## mouseDiffY = ", delta.y / sensitivity, "\n[LOG] ## offsetY = ", delta.y);
    SmartComponent::mouseDrag(event);
}

void Joystick::mouseUp(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    // Not conditional on learn mode, because mouseDown opens both edits before it tests for that
    // mode.
    Axis(0).EndEdit();
    Axis(1).EndEdit();
    SmartComponent::mouseUp(event);
}

void Joystick::mouseDoubleClick(const juce::MouseEvent& event)
{
    // The reset is all or nothing: if either axis cannot be reset, neither is touched.
    if (LearnActive() || !Axis(0).IsResetable() || !Axis(1).IsResetable())
        return;
    const LifeWatch self = SmartComponent::GetLifeWatch();
    // With Ctrl each axis is handed the value it already has, and no default is applied.
    if (event.mods.isCtrlDown()) {
        Axis(0).SetValue(Axis(0).GetValue(), false);
        Axis(1).SetValue(Axis(1).GetValue(), false);
        return;
    }
    Axis(0).BeginEdit();
    Axis(0).SetValue(static_cast<float>(Axis(0).GetDefaultValue()), true);
    if (!self.IsAlive())
        return;
    Axis(0).EndEdit();
    Axis(1).BeginEdit();
    Axis(1).SetValue(static_cast<float>(Axis(1).GetDefaultValue()), true);
    if (self.IsAlive())
        Axis(1).EndEdit();
}

void Joystick::UpdateViewFromModel(int32_t)
{
    const int32_t frame = ComputeFrame(Axis(0).GetValue(), Axis(1).GetValue());
    // The frame depends on both axes, whichever one changed. Moves that stay within one grid cell
    // cost no repaint.
    if (frame != mFrame && frame > 0) {
        mFrame = frame;
        repaint();
    }
}

std::string Joystick::GetParamValueText(int32_t paramId)
{
    // An id that matches neither binding, or both, is answered with the first axis.
    const size_t axis = GetBindings().size() > 1 && static_cast<int32_t>(GetBindings()[1].mParamId) == paramId &&
                                static_cast<int32_t>(GetBindings()[0].mParamId) != paramId
                            ? 1
                            : 0;
    const MappingTools::Mapping& mapping = GetDisplayMapping(axis);
    return mapping.FormatValue(mapping.PositionToValue(Axis(axis).GetValue()));
}

void Joystick::PaintComponent(juce::Graphics& g)
{
    if (mFrameCount <= 0)
        return;
    const juce::Image frame = GetImageStripAttribute("image", mFrame);
    if (!frame.isValid())
        return;
    const auto draw = [&](bool alphaOnly) {
        // With alphaOnly set, JUCE fills the frame's alpha channel with the current colour instead
        // of drawing its pixels, so the overlays below take the shape of the picture.
        g.drawImage(frame, 0, 0, getWidth(), getHeight(), 0, 0, frame.getWidth(), frame.getHeight(), alphaOnly);
    };
    draw(false);
    if (GetBindings().front().mMidiAssignable.PaintOverlay(g))
        draw(true);
    if (isEnabled() && isMouseOver() && mHoverColour.getAlpha() > 0) {
        g.setColour(mHoverColour);
        draw(true);
    }
}

} // namespace Norvane::JuceNorvaneLib
