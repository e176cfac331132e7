// Skin resolutions: the named sizes of a skin, tied to the size parameter,
// the interface scale they give, the image set that suits the display, and
// the largest size that fits the screen.
#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/OpenGLViewContext.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "LookAndFeel/NorvaneImageManager.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <stdexcept>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

constexpr const char* kResolutionMismatch = "The resolutions node doesn't match the size parameter: ";

// Gives the point whose window metrics are asked for. Without a view it is the origin (0, 0).
juce::Point<int> ViewCentre(const ViewComp* view)
{
    return view ? view->getScreenBounds().getCentre() : juce::Point<int>();
}

} // namespace

// Drops the last character without looking at it and parses the rest, so "90%" gives 90. std::stoi
// stops at the first character that doesn't belong to the number ("90.5%" also gives 90) and
// accepts a minus sign, which is why SetResolution also rejects results of 0 or below. On failure
// percentage keeps its old value.
bool UIBuilder::ReadPercentage(const std::string& name, int& percentage)
{
    if (name.size() < 2)
        return false;
    try {
        percentage = std::stoi(name.substr(0, name.size() - 1));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The pointer leads into mResolutions itself, so it holds only until BuildResolutionsNode refills
// the list. SetResolution needs it to be such a pointer to work out the entry's index. With
// duplicate names the first entry wins.
const Resolution* UIBuilder::FindResolution(const std::string& name) const
{
    for (const Resolution& resolution : mContext.mResolutions)
        if (resolution.mName == name)
            return &resolution;
    return nullptr;
}

// Refills the list in document order and reports a bad node by throwing, never by its return
// value. The order matters: with a size parameter the entries must line up with its items, and
// SetResolution takes the last entry as the 1.0 scale.
bool UIBuilder::BuildResolutionsNode(XmlNode* element)
{
    mContext.mResolutions.clear();
    if (!element)
        return true;
    for (XmlNode* child = element->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const auto required = [child](const char* name) {
            const XmlAttribute* attribute = child->first_attribute(name);
            XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name, "");
            return XmlTools::AttributeValue(attribute);
        };
        Resolution resolution;
        resolution.mName = required("name");
        const XmlAttribute* path = child->first_attribute("path");
        resolution.mPath = path ? XmlTools::AttributeValue(path) : resolution.mName;
        resolution.mWidth = TruncateToInt(ArithmeticExpression::evaluate(required("w"), mContext.mNumericConstants));
        resolution.mHeight = TruncateToInt(ArithmeticExpression::evaluate(required("h"), mContext.mNumericConstants));
        mContext.mResolutions.push_back(std::move(resolution));
    }
    // With -1 there is no size parameter to match, so the list stands alone and no image folder is
    // set here.
    if (mContext.mSizeParamId == -1)
        return true;
    // The controller is created on first need and kept for later builds and for SetResolution.
    if (!mSizeParamController) {
        mSizeParamController.reset(
            mContext.mParameterControllerGenerator->CreateParameterController(mContext.mSizeParamId, nullptr, nullptr));
        if (!mSizeParamController)
            NV_THROW("No parameter controller for the size parameter " + std::to_string(mContext.mSizeParamId));
    }
    const std::vector<std::string> items = mSizeParamController->GetItemNames();
    if (!mContext.mResolutions.empty())
        NorvaneImageManager::GetInstance().SetSizeFolder(mContext.mResolutions.back().mPath);
    // The counts are compared first so that the loop below can index both lists with the same i.
    if (items.size() != mContext.mResolutions.size())
        NV_THROW(std::string(kResolutionMismatch) + "The number of resolutions is not the same.");
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] != mContext.mResolutions[i].mName)
            NV_THROW(std::string(kResolutionMismatch) + "Got \"" + items[i] + "\" in param, \"" +
                     mContext.mResolutions[i].mName + "\" in resolution node.");
    return true;
}

void UIBuilder::SetResolution(const std::string& name)
{
    // Stored before the lookup, so an unknown name is kept too; SelectImageSizeFolder then finds
    // no entry and leaves the image set alone.
    mContext.mCurrentResolution = name;
    const Resolution* resolution = FindResolution(name);
    if (!resolution) {
        NV_LOG_LOC("gui", kLogError, "Resolution ", name, " not found in UIBuilder");
        // An unknown name still gives the root view a size, that of the last entry, at its present
        // position. Parameter, scale and popup font stay as they were.
        if (!mContext.mResolutions.empty() && mRootView) {
            const Resolution& last = mContext.mResolutions.back();
            mRootView->setBounds(mRootView->getX(), mRootView->getY(), last.mWidth, last.mHeight);
        }
        return;
    }
    if (mContext.mSizeParamId != -1 && mSizeParamController) {
        // The entry's distance from the start of the vector is its item index, which is then
        // spread over 0 to 1: index 2 of 5 items gives 2 / 4 = 0.5. A single item gives 0, which
        // avoids dividing by zero.
        const auto index = static_cast<int32_t>(resolution - mContext.mResolutions.data());
        const int32_t count = mSizeParamController->GetItemCount();
        const float target = count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f;
        if (mSizeParamController->GetValue() != target)
            mSizeParamController->SetValue(target, true);
    }
    int percentage = 0;
    int reference = 0;
    // The list can't be empty here, since the name was found in it.
    const std::string& last = mContext.mResolutions.back().mName;
    if (!ReadPercentage(name, percentage) || percentage <= 0) {
        NV_LOG_LOC("gui", kLogError, "Resolution ", name, " Invalid name, should be of type 90% ");
        return;
    }
    if (!ReadPercentage(last, reference) || reference <= 0) {
        NV_LOG_LOC("gui", kLogError, "Resolution ", last, " Invalid name, should be of type 90% ");
        return;
    }
    // Slots other than 0 have passed the new size on to the parameter by now, but leave scale,
    // root view and popup font untouched.
    if (mContext.mSlotIndex != 0)
        return;
    // The scale is relative to the last entry: "90%" in a list that ends with "150%" gives 90 /
    // 150 = 0.6.
    mContext.mScale = static_cast<float>(percentage) / static_cast<float>(reference);
    if (mRootView) {
        mRootView->SetResolutionName(name);
        mRootView->SetComponentSize(resolution->mWidth, resolution->mHeight);
        if (OpenGLViewContext* context = mRootView->GetRenderContext())
            context->mUIScale = mContext.mScale;
    }
    ALookAndFeel& look = ALookAndFeel::GetInstance();
    // Each call starts from the default font, not from the last popup font, so repeated changes
    // don't multiply up.
    juce::Font font = look.GetDefaultFont();
    look.SetPopupMenuFont(font.withHeight(font.getHeight() * mContext.mScale));
}

// Takes the first entry, in list order, whose image set still reaches the current percentage once
// divided by the display scale. For "100%" on a display of scale 2, sets of 100%, 150% and 200%
// give 50, 75 and 100, so the 200% set is chosen. When none is large enough the folder stays as it
// is.
void UIBuilder::SelectImageSizeFolder()
{
    const Resolution* current = FindResolution(mContext.mCurrentResolution);
    if (!current)
        return;
    int wanted = 0;
    if (!ReadPercentage(current->mName, wanted)) {
        NV_LOG_LOC("gui", kLogError, "Resolution ", current->mName, " Invalid name, should be of type 90% ");
        return;
    }
    const double displayScale = GetWindowMetrics(ViewCentre(mRootView)).mScale;
    // A scale of 0 or below counts as 1, because it is a divisor below.
    const double scale = displayScale > 0.0 ? displayScale : 1.0;
    for (const Resolution& resolution : mContext.mResolutions) {
        int available = 0;
        if (!ReadPercentage(resolution.mPath, available)) {
            NV_LOG_LOC("gui", kLogError, "Resolution ", resolution.mName,
                       " has an image set that is no percentage: ", resolution.mPath);
            continue;
        }
        if (available / scale >= wanted) {
            NorvaneImageManager::GetInstance().SetSizeFolder(resolution.mPath);
            return;
        }
    }
}

void UIBuilder::SetBestResolutionForScreen()
{
    const std::vector<Resolution>& resolutions = mContext.mResolutions;
    if (resolutions.empty())
        return;
    const WindowMetrics metrics = GetWindowMetrics(ViewCentre(mRootView));
    const int width = metrics.mUserArea.getWidth();
    const int height = metrics.mUserArea.getHeight() - 2 * metrics.mPaddedBorder - metrics.mCaptionButtonHeight;
    const double scale = metrics.mScale;
    if (mContext.mSizeParamId != -1 && mSizeParamController) {
        const int32_t index = mSizeParamController->GetItemIndex();
        if (index >= 0 && static_cast<size_t>(index) < resolutions.size()) {
            const Resolution& selected = resolutions[static_cast<size_t>(index)];
            if (selected.mWidth < width && selected.mHeight < height) {
                SetResolution(selected.mName);
                return;
            }
        }
    }
    // The first entry is the fallback even when it doesn't fit. The loop keeps the last one that
    // fits, so the result is the largest only when the list runs from small to large.
    std::string best = resolutions.front().mName;
    for (const Resolution& resolution : resolutions)
        if (resolution.mWidth < width * scale && resolution.mHeight < height)
            best = resolution.mName;
    SetResolution(best);
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
