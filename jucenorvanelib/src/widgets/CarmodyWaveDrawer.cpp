/*
 * Edits a row of parameters as picture bars whose height on the panel shows the value, and lets
 * the pointer paint values across them. Bars are built once after loading, at positions measured
 * against the width the drawer has then; later sizes are handled by scaling. Mouse events pick a
 * bar, write its parameter through its controller and leave the bar's placement to
 * UpdateBarPosition, which UpdateViewFromModel reaches. The placement and the hit test use the
 * same sideways shift, so they must change together. When the number of parameters differs from
 * the number of bars, the bars are shown but neither follow nor write parameters.
 */
#include "widgets/CarmodyWaveDrawer.h"

#include "DeclarativeUI/ParametersAttributes.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// The bar shifts right by up to this fraction of its base x as its value falls.
constexpr double kShift = 0.015;

int ReadBarCount(const std::string& text, const std::string& name)
{
    // strtol reports overflow only through errno and does not clear it on success, so it is reset
    // first. Text with no leading number throws; zero and negative counts pass here and are
    // refused by the constructor.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value > std::numeric_limits<int>::max() ||
        value < std::numeric_limits<int>::min())
        NV_THROW("Invalid nb-sliders \"" + text + "\" for carmody-wavedrawer " + name);
    return static_cast<int>(value);
}

} // namespace

CarmodyWaveDrawer::CarmodyWaveDrawer(const std::string& name, IParameterControllerGenerator* generator,
                                     const std::vector<uint32_t>& paramIds, const std::string& image, int barCount)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mBarParamIds(paramIds), mBarCount(barCount)
{
    // Bar lookups index the bars from 0: a drawer without bars has nothing to edit.
    if (barCount < 1)
        NV_THROW("nb-sliders must be at least 1 for carmody-wavedrawer " + name + " (" + std::to_string(barCount) +
                 ")");
    // On a mismatch the ids become 0 to barCount - 1 and serve only as map keys. Three parameters
    // with 16 bars give keys 0 to 15, and mIdMismatch then keeps these keys from being used to
    // look up controllers.
    if (mBarParamIds.size() != static_cast<size_t>(barCount)) {
        mBarParamIds.resize(static_cast<size_t>(barCount));
        for (int i = 0; i < barCount; ++i)
            mBarParamIds[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
        mIdMismatch = true;
    }
    // The attribute names a file or a folder: "wave/1.png" gives "wave", and a text without a
    // slash is taken whole as the folder.
    const size_t slash = image.rfind('/');
    mImageFolder = slash == std::string::npos ? image : image.substr(0, slash);
}

CarmodyWaveDrawer::~CarmodyWaveDrawer()
{
    EndLife();
}

CarmodyWaveDrawer* CarmodyWaveDrawer::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    return CreateParamBoundWidget<CarmodyWaveDrawer>(
               node, name, builder,
               [&](const ParametersAttributes& attributes) {
                   std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
                   // A skin element without an id list falls back to its single parameter id, so
                   // the constructor gets at least one id.
                   if (ids.empty())
                       ids.push_back(static_cast<uint32_t>(attributes.mParamId));
                   const XmlAttribute* image = node->first_attribute("image");
                   XmlTools::RequireAttribute(image, __FILE__, __LINE__, "image", "");
                   const XmlAttribute* count = node->first_attribute("nb-sliders");
                   XmlTools::RequireAttribute(count, __FILE__, __LINE__, "nb-sliders", "");
                   return std::make_unique<CarmodyWaveDrawer>(name, context.mParameterControllerGenerator, ids,
                                                              XmlTools::AttributeValue(image),
                                                              ReadBarCount(XmlTools::AttributeValue(count), name));
               })
        .release();
}

// ---------------------------------------------------------------------------
// Bars

void CarmodyWaveDrawer::UpdateAfterChildrenLoading()
{
    // Building the bars a second time would add duplicate children and move the reference width
    // that the base positions depend on.
    if (mBarsLoaded)
        return;
    mReferenceWidth = getWidth();
    const std::string name = getName().toStdString();
    for (int i = 0; i < mBarCount; ++i) {
        // Picture files and component names count from 1, while the bar index counts from 0.
        const std::string number = std::to_string(i + 1);
        auto bar = std::make_unique<SmartComponent>(name + "Slider" + number);
        const std::string file = mImageFolder + "/" + number + ".png";
        if (!bar->LoadImageStripAttribute("bg-image", file, false))
            NV_THROW("Can't find image " + file + " for carmody-wavedrawer " + name);
        bar->FitToImage("bg-image");
        bar->setInterceptsMouseClicks(false, false);
        SmartComponent* placed = bar.release();
        AddChildComponent(placed);
        addAndMakeVisible(placed);
        placed->toFront(false);
        const uint32_t id = mBarParamIds[static_cast<size_t>(i)];
        mBars[id] = placed;
        mBarSizes[id] = {placed->getWidth(), placed->getHeight()};
        // Base positions are in pixels of the reference width. At width 600 with 16 bars, bar 4
        // gets 600 * 0.98 * 4 / 16 = 147.
        mBarBaseX[id] = static_cast<int>(std::lround(static_cast<float>(mReferenceWidth) * 0.98f *
                                                     static_cast<float>(i) / static_cast<float>(mBarCount)));
    }
    // The flag must be set before the loop, since UpdateBarPosition returns at once while it is
    // false.
    mBarsLoaded = true;
    for (const uint32_t id : mBarParamIds)
        UpdateBarPosition(id);
}

// The index is not checked and must lie within 0 to mBarCount - 1. The result may be null, which
// the callers test.
IParameterController* CarmodyWaveDrawer::BarController(int index)
{
    return FindBindingController(static_cast<int32_t>(mBarParamIds[static_cast<size_t>(index)]));
}

// Current width over reference width: 900 over 600 gives 1.5. A reference width of zero gives 1,
// which avoids a division by zero.
float CarmodyWaveDrawer::Scale() const
{
    return mReferenceWidth > 0 ? static_cast<float>(getWidth()) / static_cast<float>(mReferenceWidth) : 1.0f;
}

void CarmodyWaveDrawer::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    if (!mBarsLoaded)
        return;
    const float scale = Scale();
    for (const uint32_t id : mBarParamIds) {
        // The transform enlarges both a bar's picture and its position, so bounds set on a bar
        // stay in reference pixels.
        mBars[id]->setTransform(juce::AffineTransform::scale(scale));
        UpdateBarPosition(id);
    }
}

// After a mismatch the map keys are plain bar numbers, and a real parameter id could match one by
// chance, so model updates are ignored.
void CarmodyWaveDrawer::UpdateViewFromModel(int32_t paramId)
{
    if (!mIdMismatch)
        UpdateBarPosition(static_cast<uint32_t>(paramId));
}

void CarmodyWaveDrawer::UpdateBarPosition(uint32_t paramId)
{
    const auto bar = mBars.find(paramId);
    if (!mBarsLoaded || bar == mBars.end())
        return;
    // Bars without usable parameter ids rest at the middle value.
    double value = 0.5;
    if (!mIdMismatch) {
        IParameterController* controller = FindBindingController(static_cast<int32_t>(paramId));
        if (!controller)
            return;
        value = controller->GetValue();
    }
    const double scale = Scale();
    const double down = 1.0 - value;
    SmartComponent* component = bar->second;
    // The bar keeps its picture's size: the children's relative placement of
    // a resize would scale it once more under the transform.
    const int width = mBarSizes[paramId].x;
    const int height = mBarSizes[paramId].y;
    // Value 1 puts the bar at the top at its base x; value 0 puts its lower edge on the drawer's
    // bottom, shifted right by 1.5 percent. With drawer height 300, scale 1.5, bar height 40, base
    // x 200 and value 0.25, y is (200 - 40) * 0.75 = 120 and x is 202.
    const int x = static_cast<int>((down * kShift + 1.0) * mBarBaseX[paramId]);
    const int y = static_cast<int>((getHeight() / scale - height) * down);
    component->setBounds(x, y, width, height);
}

SmartComponent* CarmodyWaveDrawer::GetBar(int index) const
{
    if (index < 0 || index >= mBarCount)
        return nullptr;
    const auto found = mBars.find(mBarParamIds[static_cast<size_t>(index)]);
    return found == mBars.end() ? nullptr : found->second;
}

int CarmodyWaveDrawer::GetBarBaseX(int index) const
{
    if (index < 0 || index >= mBarCount)
        return 0;
    const auto found = mBarBaseX.find(mBarParamIds[static_cast<size_t>(index)]);
    return found == mBarBaseX.end() ? 0 : found->second;
}

// ---------------------------------------------------------------------------
// Mouse

int CarmodyWaveDrawer::FindBarAt(float x, float y) const
{
    // Finds the bar nearest in x, after moving each bar sideways as UpdateBarPosition would for
    // that height. With bases 147 and 184 at scale 1, a pointer at x 166 is nearer the second at
    // the top (19 against 18), but nearer the first at the bottom, where they stand at 149 and 186
    // (17 against 20).
    const double scale = Scale();
    const double height = getHeight() > 0 ? getHeight() : 1;
    const double target = x / scale;
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (int i = 0; i < mBarCount; ++i) {
        const int hitX = static_cast<int>((y / height * kShift + 1.0) * GetBarBaseX(i));
        const double distance = std::abs(hitX - target);
        // The strict comparison gives a tie to the lower bar index.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return std::clamp(best, 0, mBarCount - 1);
}

void CarmodyWaveDrawer::PaintAt(const juce::MouseEvent& event)
{
    if (mIdMismatch)
        return;
    const float height = getHeight() > 0 ? static_cast<float>(getHeight()) : 1.0f;
    // The top edge is 1 and the bottom 0; a drag beyond either edge holds that limit. At height
    // 200, y 50 gives 0.75.
    const float value = 1.0f - std::clamp(event.position.y / height, 0.0f, 1.0f);
    int bar = 0;
    // Ctrl holds the edit on one bar: the first event with Ctrl stores the bar it hits, and later
    // ones keep it wherever x goes. The first event without Ctrl drops the lock and picks the bar
    // under the pointer again.
    if (mLockedBar >= 0 && mLockedBar < mBarCount) {
        if (event.mods.isCtrlDown()) {
            bar = mLockedBar;
        } else {
            mLockedBar = -1;
            bar = FindBarAt(event.position.x, event.position.y);
        }
    } else {
        bar = FindBarAt(event.position.x, event.position.y);
        if (event.mods.isCtrlDown())
            mLockedBar = bar;
    }
    if (IParameterController* controller = BarController(bar))
        controller->SetValue(value, true);
}

void CarmodyWaveDrawer::mouseDown(const juce::MouseEvent& event)
{
    // Writing a parameter can run code that destroys this component, so the watch is taken before
    // PaintAt and asked before the base class is called.
    const LifeWatch self = SmartComponent::GetLifeWatch();
    PaintAt(event);
    if (self.IsAlive())
        SmartComponent::mouseDown(event);
}

void CarmodyWaveDrawer::mouseDrag(const juce::MouseEvent& event)
{
    const LifeWatch self = SmartComponent::GetLifeWatch();
    PaintAt(event);
    if (self.IsAlive())
        SmartComponent::mouseDrag(event);
}

void CarmodyWaveDrawer::ResetBar(int index)
{
    // The default passes through the same controller write as a painted value; a bar without a
    // controller is left alone.
    if (IParameterController* controller = BarController(index))
        controller->SetValue(static_cast<float>(controller->GetDefaultValue()), true);
}

void CarmodyWaveDrawer::mouseDoubleClick(const juce::MouseEvent& event)
{
    const LifeWatch self = SmartComponent::GetLifeWatch();
    if (!mIdMismatch) {
        if (event.mods.isShiftDown()) {
            for (int i = 0; i < mBarCount && self.IsAlive(); ++i)
                ResetBar(i);
        } else {
            // The presses of the double click have already painted a value through mouseDown; the
            // reset comes after them, so the default is what remains on this bar.
            ResetBar(FindBarAt(event.position.x, event.position.y));
        }
    }
    if (self.IsAlive())
        SmartComponent::mouseDoubleClick(event);
}

} // namespace Norvane::JuceNorvaneLib
