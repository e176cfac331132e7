/*
 * Keeps a list of the samples that could not be loaded and lets the user find a file for each.
 * Managers report a sample's status to OnSampleChanged, which adds, updates or drops its row and
 * opens or closes the popup. A click on a row's button is posted as a message; its handler opens a
 * file chooser and gives the chosen path to the manager that has the sample's id. mRows,
 * mPathBoxes and mLocateButtons run in parallel: one index means the same sample in all three. The
 * layout is worked out from ratios to the width, taken in UpdateAfterChildrenLoading.
 */
#include "dialogs/SampleMissingPopup.h"

#include "LookAndFeel/AColour.h"
#include "dialogs/Presenter.h"
#include "widgets/Button.h"
#include "widgets/TextBox.h"

#include "AFont.h"
#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kTitle = "SampleMissingPopup";
// Divided by the width found at loading: a width of 400 gives a row ratio of 0.25, so a popup 800
// wide has a row every 200 pixels.
constexpr float kRowHeightAtSkinWidth = 100.0f;

// The value of a skin constant the popup's style needs.
std::string StyleConstant(const UIBuilderContext& context, const std::string& name)
{
    const auto found = context.mConstants.find(name);
    if (found == context.mConstants.end())
        NV_THROW("sample-missing-popup needs the skin constant " + name);
    return found->second;
}

// Prefers the number already worked out; otherwise the constant's text is evaluated as an
// expression that may use the numeric constants. A name found in neither map throws.
float StyleNumber(const UIBuilderContext& context, const std::string& name)
{
    const auto number = context.mNumericConstants.find(name);
    if (number != context.mNumericConstants.end())
        return static_cast<float>(number->second);
    return static_cast<float>(ArithmeticExpression::evaluate(StyleConstant(context, name), context.mNumericConstants));
}

juce::Colour StyleColour(const UIBuilderContext& context, const std::string& name)
{
    return AColour::ParseColour(StyleConstant(context, name));
}

} // namespace

SampleMissingPopup::SampleMissingPopup(const std::string& name, SampleMissingPopupStyle style)
    : ATopLevelComponent(name, false, false, true, false), mStyle(std::move(style))
{
}

SampleMissingPopup::~SampleMissingPopup()
{
    EndLife();
    // The pointers are used unchecked, so a manager that goes before the popup must first be taken
    // out with RemoveSamplesManager.
    for (Watched& watched : mManagers)
        watched.mManager->mListeners.erase(this);
    if (mOkButton)
        mOkButton->RemoveListener(this);
    for (auto& button : mLocateButtons)
        button->RemoveListener(this);
}

// The style is complete before the popup is made, so a wrong title or a missing constant throws
// with nothing to delete.
SampleMissingPopup* SampleMissingPopup::Create(XmlNode* node, const std::string& name, const UIBuilderContext& context)
{
    if (XmlTools::AttributeValue(node->first_attribute("title")) != kTitle)
        NV_THROW("sample-missing-popup must have title=\"SampleMissingPopup\".");
    SampleMissingPopupStyle style;
    style.mTextColour = StyleColour(context, "BROWSER_GLOB_COLOR_1");
    style.mButtonTextColour = style.mTextColour;
    style.mTextBackground = StyleColour(context, "BROWSER_INFOS_CONTAINER_BG_COLOR");
    style.mButtonBackground = style.mTextBackground;
    style.mButtonHover = StyleColour(context, "BROWSER_INFOS_CONTAINER_BG_2");
    const juce::Font font = AFont::GetInstance().GetTypeface(StyleConstant(context, "BROWSER_FONT"));
    style.mTextFont = font.withHeight(StyleNumber(context, "BROWSER_INFO_FONTSIZE_TEXT"));
    style.mButtonFont = font.withHeight(StyleNumber(context, "BROWSER_FONTSIZE_TITLE_2"));
    return new SampleMissingPopup(name, std::move(style));
}

void SampleMissingPopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    mTop = GetChildComponent("SampleMissingPopup Top", true, 0);
    mBottom = GetChildComponent("SampleMissingPopup Bottom", true, 0);
    if (!mTop || !mBottom)
        NV_THROW("Missing mandatory Top and/or Bottom part in SampleMissingPopup");
    // The ratios must be read before ResizeSmartComponent changes any height. A top part 50 high
    // in a width of 400 gives 0.125, hence 100 at a width of 800. A width of 0 is skipped, as it
    // cannot be divided by.
    const float width = static_cast<float>(getWidth());
    if (width > 0.0f) {
        mTopRatio = static_cast<float>(mTop->getHeight()) / width;
        mBottomRatio = static_cast<float>(mBottom->getHeight()) / width;
    }
    mOkButton = dynamic_cast<Button*>(GetChildComponent("SampleMissingPopup Ok Button", true, 0));
    if (!mOkButton)
        NV_THROW("Missing mandatory Ok Button in SampleMissingPopup");
    mOkButton->AddListener(this);
    if (width > 0.0f) {
        mRowRatio = kRowHeightAtSkinWidth / width;
        mTextFontRatio = mStyle.mTextFont.getHeight() / width;
        mButtonFontRatio = mStyle.mButtonFont.getHeight() / width;
    }
    ResizeSmartComponent();
}

// The rows are truncated as one sum, while the layout truncates the pitch of each row, so the rows
// never need more than this height. With a ratio of 0.25 and a width of 410, three rows get 307
// here and take up 3 * 102 = 306.
int SampleMissingPopup::ComputeHeight() const
{
    const float width = static_cast<float>(getWidth());
    return static_cast<int>(static_cast<float>(mRows.size()) * mRowRatio * width) +
           static_cast<int>(width * mBottomRatio) + static_cast<int>(width * mTopRatio);
}

void SampleMissingPopup::ResizeSmartComponent()
{
    ATopLevelComponent::ResizeSmartComponent();
    // SetHeight below can lead back into this method. The flag makes that inner call stop here,
    // and the outer one does the layout with the new height.
    if (mResizing || !mTop || !mBottom)
        return;
    const int height = ComputeHeight();
    if (height != getHeight()) {
        mResizing = true;
        SetHeight(height);
        mResizing = false;
    }
    const int w = getWidth();
    const float wf = static_cast<float>(w);
    mTop->setBounds(mTop->getX(), 0, mTop->getWidth(), static_cast<int>(wf * mTopRatio));
    const int bottom = static_cast<int>(wf * mBottomRatio);
    mBottom->setBounds(mBottom->getX(), getHeight() - bottom, mBottom->getWidth(), bottom);

    const int pitch = static_cast<int>(wf * mRowRatio);
    // A tenth of the pitch stays free above and below: a pitch of 100 gives boxes 80 high, 20
    // apart.
    const int rowHeight = pitch - 2 * (pitch / 10);
    // At a width of 600 the margin is 20 and the path box 400 wide; the button starts at 440 and
    // gets the remaining 140, which leaves a margin on the right.
    const int margin = w / 30;
    const int boxWidth = (2 * w) / 3;
    for (size_t i = 0; i < mRows.size(); ++i) {
        const int y = pitch * static_cast<int>(i) + mTop->getBottom() + pitch / 10;
        mPathBoxes[i]->setBounds(margin, y, boxWidth, rowHeight);
        const int buttonX = margin + boxWidth + margin;
        mLocateButtons[i]->setBounds(buttonX, y, w - margin - buttonX, rowHeight);
    }
    // Worked out from the ratio and not from the last height, so repeated resizes do not pile up
    // rounding errors.
    mStyle.mTextFont = mStyle.mTextFont.withHeight(wf * mTextFontRatio);
    mStyle.mButtonFont = mStyle.mButtonFont.withHeight(wf * mButtonFontRatio);
}

void SampleMissingPopup::AddSamplesManager(SamplesManager* manager)
{
    if (!manager || std::any_of(mManagers.begin(), mManagers.end(),
                                [manager](const Watched& watched) { return watched.mManager == manager; }))
        return;
    // The ids are taken once, here; FindManager and RemoveSamplesManager go by this list.
    mManagers.push_back({manager, manager->GetSampleParamIds()});
    manager->mListeners.insert(this);
}

void SampleMissingPopup::RemoveSamplesManager(SamplesManager* manager)
{
    const auto found = std::find_if(mManagers.begin(), mManagers.end(),
                                    [manager](const Watched& watched) { return watched.mManager == manager; });
    if (found == mManagers.end())
        return;
    manager->mListeners.erase(this);
    // Copied because the erase destroys the entry that holds them, and the rows are removed after
    // it.
    const std::vector<uint32_t> ids = found->mIds;
    mManagers.erase(found);
    for (const uint32_t id : ids)
        RemoveRow(id);
    if (mRows.empty() && isVisible())
        Close({});
}

void SampleMissingPopup::OnSampleChanged(uint32_t id, uint32_t status, const std::string& path)
{
    // Both statuses leave nothing to locate. With any other status the sample is listed, and the
    // row is added before the popup opens so that it opens at the right height.
    if (status == WrapperLib::kSampleSuccess || status == WrapperLib::kSampleEmpty) {
        RemoveRow(id);
        if (mRows.empty() && isVisible())
            Close({});
        return;
    }
    AddOrUpdateRow(id, path);
    if (!isVisible())
        Open({});
}

void SampleMissingPopup::AddOrUpdateRow(uint32_t id, const std::string& path)
{
    // A sample already listed keeps its place and only its path changes. Ids therefore stay unique
    // in mRows, and RemoveRow can stop at its first match.
    for (size_t i = 0; i < mRows.size(); ++i) {
        if (mRows[i].mId != id)
            continue;
        mRows[i].mPath = path;
        mPathBoxes[i]->SetTextAndEllipsize(path);
        return;
    }
    mRows.push_back({id, path});
    auto button = std::make_unique<Button>(std::string(), false);
    auto box = std::make_unique<TextBox>(std::string(), TextBoxAttributes());
    button->SetText("Locate");
    box->SetTextAndEllipsize(path);
    ApplyRowStyle(*box, *button);
    button->AddListener(this);
    addAndMakeVisible(button.get());
    addAndMakeVisible(box.get());
    mLocateButtons.push_back(std::move(button));
    mPathBoxes.push_back(std::move(box));
    // All three lists must have the new entry by now, since the layout indexes the boxes and
    // buttons by the size of mRows. An unchanged height brings no resize, so the layout is then
    // called directly.
    const int height = ComputeHeight();
    if (height != getHeight())
        SetHeight(height);
    else
        ResizeSmartComponent();
}

void SampleMissingPopup::RemoveRow(uint32_t id)
{
    for (size_t i = 0; i < mRows.size(); ++i) {
        if (mRows[i].mId != id)
            continue;
        mRows.erase(mRows.begin() + static_cast<std::ptrdiff_t>(i));
        // The listener goes before the button is destroyed. Destroying the button and the box also
        // takes them out of the popup's children.
        mLocateButtons[i]->RemoveListener(this);
        mLocateButtons.erase(mLocateButtons.begin() + static_cast<std::ptrdiff_t>(i));
        mPathBoxes.erase(mPathBoxes.begin() + static_cast<std::ptrdiff_t>(i));
        const int height = ComputeHeight();
        if (height != getHeight())
            SetHeight(height);
        else
            ResizeSmartComponent();
        return;
    }
}

void SampleMissingPopup::ApplyRowStyle(TextBox& box, Button& button)
{
    box.SetTextColour(mStyle.mTextColour);
    box.mBgColour = mStyle.mTextBackground;
    box.SetFont(mStyle.mTextFont);
    // Presses on the path go through to the popup beneath.
    box.setInterceptsMouseClicks(false, false);
    button.SetTextColour(mStyle.mButtonTextColour);
    button.mBgColour = mStyle.mButtonBackground;
    button.mHoverColour = mStyle.mButtonHover;
    button.SetFont(mStyle.mButtonFont);
    // A fully transparent hover colour shows nothing, so the repaints are spared.
    button.setRepaintsOnMouseActivity(mStyle.mButtonHover.getAlpha() != 0);
}

void SampleMissingPopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == mOkButton && mOkButton) {
        Close({});
        return;
    }
    for (size_t i = 0; i < mLocateButtons.size(); ++i)
        if (mLocateButtons[i].get() == component) {
            // Posted so that the chooser opens after the click has been handled. The message
            // carries the id, not the index, because rows may move before it arrives.
            postMessage(new LocateMessage(mRows[i].mId, mRows[i].mPath));
            return;
        }
    ATopLevelComponent::onSmartComponentClicked(component, event);
}

void SampleMissingPopup::handleMessage(const juce::Message& message)
{
    if (const auto* locate = dynamic_cast<const LocateMessage*>(&message))
        Locate(locate->mId, locate->mPath);
}

// The extensions bring their own dot: ".wav" and ".aif" give "*.wav;*.aif". An empty list gives
// "*", which matches every file.
std::string SampleMissingPopup::ChooserFilter(const std::vector<std::string>& extensions)
{
    std::string filter;
    for (const std::string& extension : extensions)
        filter += (filter.empty() ? "*" : ";*") + extension;
    return filter.empty() ? "*" : filter;
}

// If two managers list the same id, the one added first is found.
SampleMissingPopup::SamplesManager* SampleMissingPopup::FindManager(uint32_t id) const
{
    for (const Watched& watched : mManagers)
        if (std::find(watched.mIds.begin(), watched.mIds.end(), id) != watched.mIds.end())
            return watched.mManager;
    return nullptr;
}

void SampleMissingPopup::Locate(uint32_t id, const std::string& path)
{
    SamplesManager* manager = FindManager(id);
    if (!manager)
        return;
    FileChooserRequest request;
    request.mMode = FileChooserRequest::Mode::kOpen;
    request.mTitle = "Locate Sample";
    request.mStart = path;
    request.mFilter = ChooserFilter(manager->GetExtensions());
    request.mNative = true;
    // With the default presenter, a popup that is showing gets JUCE's own dialog above it, and
    // mNative counts only when it is not showing.
    request.mParent = this;
    // A cancelled chooser leaves the row as it is. A chosen file does not remove it here either:
    // the row goes when OnSampleChanged is told that the sample loaded.
    GetPresenter().ChooseFile(request, GetLifeToken().Guard([this, id](std::optional<std::string> chosen) {
        if (!chosen)
            return;
        // The manager may have gone while the chooser was open.
        if (SamplesManager* current = FindManager(id))
            current->LoadSampleFile(*chosen, id, true);
    }));
}

} // namespace Norvane::JuceNorvaneLib
