/*
 * Switches between pages with toggle buttons, where the position of a button and page in mEntries
 * is the page index. A group with one entry works differently: its button switches between the
 * page and an optional off component. The plain group changes pages in ShowPage. The controlled
 * group takes its index from a parameter and writes the parameter after a click, and the sliding
 * group moves from mCurrentIndex to mTargetIndex on a timer. BuildTabbedGroupPages fills a group
 * from its node once its attributes are read, and InitAfterAllGUILoaded ends the building phase.
 */
#include "widgets/TabbedGroup.h"

#include "DeclarativeUI/Easing.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Params/XmlDocument.h"
#include "widgets/BlurableComponent.h"
#include "widgets/Button.h"

#include "CException.h"
#include "CLog.h"
#include "FixedString256.h"
#include "xml_tools.h"

#include <cmath>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Entries may lack a page, and a group may lack an off component, so null is accepted and ignored.
void SetOpen(SmartComponent* component, bool open)
{
    if (component)
        component->OpenOrClose(open ? 1 : 0);
}

void SetToggle(Button* button, bool on)
{
    if (button)
        button->SetToggleState(on);
}

bool ReadBool(XmlNode* node, const char* attribute, bool defaultValue, UIBuilderContext& context)
{
    // A missing attribute gives the default; a present one may refer to a text constant, which is
    // why the context is needed.
    const XmlAttribute* found = node->first_attribute(attribute);
    return found ? XmlTools::ReadBoolAttribute(found, ElementName(node), &context.mConstants) : defaultValue;
}

} // namespace

// ---------------------------------------------------------------------------
// TabbedGroup

TabbedGroup* TabbedGroup::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    auto group = std::make_unique<TabbedGroup>(name);
    // Attributes come before pages, because building the pages ends by choosing the first active
    // one and consults mSetActiveOnShow.
    group->ReadAttributes(node, name, builder);
    BuildTabbedGroupPages(node, *group, builder);
    return group.release();
}

TabbedGroup::TabbedGroup(const std::string& name) : ISmartComponentListener(name)
{
    // The two indexed switch signals differ in cause: ShowPage sends "SwitchVisibleByClick" in
    // addition to the other one when a button led to the change.
    RegisterSignal<void(int)>("SwitchVisible", &mSwitchVisible);
    RegisterSignal<void(int)>("SwitchVisibleByClick", &mSwitchVisibleByClick);
    RegisterSignal<void()>("ChangeFinished", &mChangeFinished);
    RegisterSignal<void(int)>("ChangeFinishedForComponent", &mChangeFinishedForComponent);
    RegisterSlot<void()>("AllVisible", [this] { ShowAll(); });
    RegisterSlot<void(int)>("SetActive", [this](int index) { SetActive(index, false); });
}

TabbedGroup::~TabbedGroup()
{
    EndLife();
    // The group does not own its buttons and pages, so it has to detach from them, or they would
    // go on calling a destroyed listener. After Forget the list is empty and no deleted component
    // is touched.
    for (const Entry& entry : mEntries) {
        if (entry.mButton)
            entry.mButton->RemoveListener(this);
        if (entry.mPage)
            entry.mPage->RemoveListener(this);
    }
    if (mOffComponent)
        mOffComponent->RemoveListener(this);
}

void TabbedGroup::ReadAttributes(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    mSelectOnMouseEntry = ReadBool(node, "select-on-mouse-entry", false, context);
    mSetActiveOnShow = ReadBool(node, "set-active-on-show", true, context);
    // Text that is not a number makes std::stoi throw.
    if (const XmlAttribute* allOff = node->first_attribute("all-off-idx"))
        mAllOffIndex = std::stoi(ResolveConstant(XmlTools::AttributeValue(allOff), context.mConstants));
}

void TabbedGroup::AddPage(Button* button, SmartComponent* page, SmartComponent* offComponent)
{
    // The first entry starts open with its button on, later ones start closed, so exactly one page
    // shows before a default is applied.
    const bool only = mEntries.empty();
    const int index = static_cast<int>(mEntries.size());
    mEntries.push_back({button, page});
    // The index is captured by value and stays tied to this position in mEntries.
    RegisterSlot<void()>("HidePage_" + std::to_string(index), [this, index] { HidePage(index); });
    RegisterSlot<void()>("SetActivePage_" + std::to_string(index), [this, index] { SetActive(index, false); });
    if (button) {
        button->AddListener(this);
        button->SetToggleState(only);
    }
    if (page) {
        page->AddListener(this);
        SetOpen(page, only);
    }
    // An off component allows one entry only, since the one-toggle form is recognized by mEntries
    // having size 1.
    if (mOffComponent)
        NV_THROW("Cannot add another connection when using a tabbed group controlled by one toggle for component " +
                 GetName());
    // SetActivePage_0 from above then means "off": SetActive(0) leads to SetSingle(false), which
    // opens the off component and closes the page.
    if (offComponent) {
        mOffComponent = offComponent;
        offComponent->AddListener(this);
        // The one-toggle form: index 1 is "on", and hiding index 1 hides the off component.
        RegisterSlot<void()>("SetActivePage_1", [this] { SetActive(1, false); });
        RegisterSlot<void()>("HidePage_1", [this] {
            if (mOffComponent)
                mOffComponent->Close({});
        });
    }
}

void TabbedGroup::SetActive(int index, bool byClick)
{
    ShowPage(index, byClick);
}

void TabbedGroup::ShowPage(int index, bool byClick)
{
    // Checked before the index is validated, because index 1 is a legal "on" here although
    // mEntries has no such position.
    if (mEntries.size() == 1) {
        SetSingle(index > 0);
        return;
    }
    if (!IsPageIndex(index)) {
        const std::string message = "Idx " + std::to_string(index) + " not valid for tabbed button group " + GetName();
        // Once built, a bad index comes from a signal or an automation value:
        // throwing there would go out through the sender.
        if (mBuilt) {
            NV_LOG_LOC("gui", kLogError, message);
            return;
        }
        NV_THROW(message);
    }
    // The other pages close before the new one opens, and the signals go out last, so receivers
    // find buttons and pages in their final state.
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (static_cast<int>(i) == index)
            continue;
        SetToggle(mEntries[i].mButton, false);
        if (mEntries[i].mPage)
            mEntries[i].mPage->Close({});
    }
    const Entry& active = mEntries[static_cast<size_t>(index)];
    SetToggle(active.mButton, true);
    if (active.mPage)
        active.mPage->Open({});
    if (byClick)
        mSwitchVisibleByClick(index);
    mSwitchVisible(index);
    mChangeFinishedForComponent(index);
}

// The off component gets the opposite state of the page. Only ChangeFinished is sent here, not the
// signals that carry an index.
void TabbedGroup::SetSingle(bool on)
{
    // A group whose entries were dropped (a member deleted) has nothing to switch.
    if (mEntries.empty())
        return;
    SetOpen(mOffComponent, !on);
    SetToggle(mEntries[0].mButton, on);
    SetOpen(mEntries[0].mPage, on);
    mChangeFinished();
}

void TabbedGroup::SetActiveByPage(SmartComponent* page)
{
    if (mEntries.size() == 1) {
        // In the one-toggle form any page other than the off component means "on".
        SetSingle(page != mOffComponent);
        return;
    }
    if (!mSetActiveOnShow)
        return;
    // A page that belongs to no entry changes nothing.
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].mPage == page)
            ShowPage(static_cast<int>(i), false);
}

// Closes the page together with its button and opens no other page in their place. Toggle states
// stay as they are and no signal is sent.
void TabbedGroup::HidePage(int inIdx)
{
    if (!IsPageIndex(inIdx)) {
        const std::string mName = GetName();
        NV_LOG_LOC("gui", kLogError, "Inavlid index for TabbedGroup::HidePage ", NV_LOG_WATCH(inIdx),
                   NV_LOG_WATCH(mName));
        return;
    }
    const Entry& entry = mEntries[static_cast<size_t>(inIdx)];
    if (entry.mButton)
        entry.mButton->Close({});
    if (entry.mPage)
        entry.mPage->Close({});
}

// Leaves toggle states alone, so the button of the last active page stays marked while the other
// pages show too.
void TabbedGroup::ShowAll()
{
    for (const Entry& entry : mEntries) {
        if (entry.mButton)
            entry.mButton->Open({});
        if (entry.mPage)
            entry.mPage->Open({});
    }
}

void TabbedGroup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // In this mode entering a button already selects it, so the click is ignored.
    if (mSelectOnMouseEntry)
        return;
    // The group listens to its pages as well, so a click on something that is not one of its
    // buttons is filtered out.
    for (const Entry& entry : mEntries)
        if (entry.mButton && entry.mButton == component) {
            OnButtonClicked(component);
            return;
        }
}

void TabbedGroup::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (mSelectOnMouseEntry)
        OnButtonClicked(component);
}

void TabbedGroup::OnButtonClicked(SmartComponent* component)
{
    auto* button = dynamic_cast<Button*>(component);
    if (!button)
        return;
    if (mEntries.size() == 1) {
        // The button's toggle state is taken as the state wanted after the click, so the group
        // follows it instead of flipping it.
        SetSingle(button->GetToggleState());
        return;
    }
    // Loops by index and compares with the size each time, so it ends cleanly if a receiver of
    // ShowPage's signals causes Forget to clear the entries.
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].mButton != button)
            continue;
        // With an all-off index, switching a lit button off leads to that page: with all-off 0,
        // turning off button 2 shows page 0. With -1 the clicked button's own page is shown again,
        // and ShowPage turns the button back on.
        int target = mAllOffIndex;
        if (mAllOffIndex == -1 || button->GetToggleState())
            target = static_cast<int>(i);
        ShowPage(target, true);
    }
}

void TabbedGroup::onSmartComponentDeleted(SmartComponent*)
{
    Forget();
}

// One deleted member drops the whole list, not just its own entry. The remaining pointers are
// given up too, and later calls meet an empty group.
void TabbedGroup::Forget()
{
    mEntries.clear();
    mOffComponent = nullptr;
}

void TabbedGroup::InitAfterAllGUILoaded()
{
    // From here on ShowPage logs a bad index instead of throwing.
    mBuilt = true;
}

// ---------------------------------------------------------------------------
// TabbedGroupControlled

TabbedGroupControlled::TabbedGroupControlled(const std::string& name, IParameterControllerGenerator* generator,
                                             int32_t paramId)
    : TabbedGroup(name), IViewControlled(generator, paramId, nullptr)
{
    RegisterSlot<void(int)>("ActivateParameter", [this](int index) { ActivateParameter(index); });
    // One slot for each item of the parameter, so a signal without an argument can choose an item.
    const int count = GetParameterController(-1).GetItemCount();
    for (int i = 0; i < count; ++i)
        RegisterSlot<void()>("ActivateParameterIdx_" + std::to_string(i), [this, i] { ActivateParameter(i); });
    RegisterSlot<void()>("ResetParameter", [this] { ResetParameter(); });
    // Brings the pages in line with the parameter without writing to it.
    RegisterSlot<void()>("RefreshParameter",
                         [this] { ShowPage(GetParameterController(-1).GetItemIndex(), false); });
}

TabbedGroupControlled::~TabbedGroupControlled()
{
    EndLife();
}

void TabbedGroupControlled::ReadAttributes(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    TabbedGroup::ReadAttributes(node, name, builder);
    // Read on top of the base attributes; it freezes the shown page once mInitDone is set.
    mNoChangeAfterInit = ReadBool(node, "no-change-after-init", false, builder.GetContext());
}

int TabbedGroupControlled::GetCurrentIndex()
{
    IParameterController& controller = GetParameterController(-1);
    return NormalizedToIndex(controller.GetValue(), controller.GetItemCount());
}

float TabbedGroupControlled::IndexToValue(int index)
{
    const int last = GetParameterController(-1).GetItemCount() - 1;
    // Spreads the indices evenly over 0..1: with 5 items index 2 gives 2 / 4 = 0.5. A parameter
    // with one item has last = 0, and the test avoids dividing by it.
    return last == 0 ? 0.0f : static_cast<float>(index) / static_cast<float>(last);
}

// The value is set between BeginEdit and EndEdit, so that it counts as one complete edit.
void TabbedGroupControlled::Write(float value)
{
    IParameterController& controller = GetParameterController(-1);
    controller.BeginEdit();
    SetAllParamValues(value, true);
    controller.EndEdit();
}

void TabbedGroupControlled::ActivateParameter(int index)
{
    Write(IndexToValue(index));
    // Shows the page directly, not through UpdateViewFromModel, so it also works when
    // "no-change-after-init" holds back parameter changes.
    ShowPage(index, false);
}

void TabbedGroupControlled::ResetParameter()
{
    Write(static_cast<float>(GetParameterController(-1).GetDefaultValue()));
    // The default is a value, not an index, so the page index is read back from the controller
    // after the write.
    ShowPage(GetParameterController(-1).GetItemIndex(), false);
}

void TabbedGroupControlled::UpdateViewFromModel(int32_t)
{
    // Both flags are needed: until initialization is done the view still follows the parameter and
    // can reach its starting page.
    if (mInitDone && mNoChangeAfterInit)
        return;
    ShowPage(GetCurrentIndex(), false);
}

// The requested index is ignored and the parameter decides: with the parameter on item 1, asking
// for page 3 shows page 1. Use ActivateParameter to change both.
void TabbedGroupControlled::SetActive(int, bool)
{
    if (mInitDone && mNoChangeAfterInit)
        return;
    UpdateViewFromModel(-1);
}

void TabbedGroupControlled::OnButtonClicked(SmartComponent* component)
{
    // The base class has to go first, as it settles the toggle states from which the value to
    // write is read below.
    TabbedGroup::OnButtonClicked(component);
    if (mEntries.size() == 1) {
        if (mEntries[0].mButton)
            Write(mEntries[0].mButton->GetToggleState() ? 1.0f : 0.0f);
        return;
    }
    // ShowPage has left one button on, so this finds the page really chosen, which with an all-off
    // index need not be the clicked button's. With 4 items, button 2 writes 2 / 3.
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].mButton && mEntries[i].mButton->GetToggleState())
            Write(IndexToValue(static_cast<int>(i)));
}

void TabbedGroupControlled::InitAfterAllGUILoaded()
{
    TabbedGroup::InitAfterAllGUILoaded();
    // Announces the starting page to receivers, now that the interface is loaded.
    mSwitchVisible(GetCurrentIndex());
    // Set last, so the freeze begins only after the starting page has been announced.
    mInitDone = true;
}

void TabbedGroupControlled::CheckParameter()
{
    const auto count = static_cast<int>(GetParameterController(-1).GetItemNames().size());
    // One entry stands for two states, on and off, hence two parameter items; otherwise there must
    // be one item for each entry.
    if (mEntries.size() == 1) {
        if (count != 2)
            NV_THROW("Parameter used for tabbed group '" + GetName() + "' with 2 elements should have 2 items instead of " +
                     std::to_string(count));
        return;
    }
    if (count != static_cast<int>(mEntries.size()))
        NV_THROW("There is not as many parameter id as buttons in the tabbed group '" + GetName() +
                 "'. comp: " + std::to_string(mEntries.size()) + " param: " + std::to_string(count));
}

// ---------------------------------------------------------------------------
// SlidingTabbedGroupControlled

SlidingTabbedGroupControlled::SlidingTabbedGroupControlled(const std::string& name,
                                                           IParameterControllerGenerator* generator, int32_t paramId)
    : TabbedGroupControlled(name, generator, paramId)
{
}

SlidingTabbedGroupControlled::~SlidingTabbedGroupControlled()
{
    EndLife();
    // Stops the ticks before the members used by timerCallback are destroyed.
    stopTimer();
}

void SlidingTabbedGroupControlled::ReadAttributes(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    TabbedGroupControlled::ReadAttributes(node, name, builder);
    UIBuilderContext& context = builder.GetContext();
    const XmlNode* style =
        GetPredefinedStyle(node->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);
    // Looks in the node and its predefined style and gives 0 when neither has the attribute, so
    // both switches below are off by default.
    const auto number = [&](const char* attribute) {
        return GetDoubleAttribute(attribute, node, style, 0.0, context.mNumericConstants, 1.0e9);
    };
    mCircularOrder = number("circular-order") != 0.0;
    mHorizontalSliding = number("horizontal-sliding") != 0.0;
    mTimeMs = static_cast<int>(number("time-ms"));
    // Without "time-ms" the step count keeps its initial value. Otherwise the time is divided into
    // whole ticks and the remainder is dropped.
    if (FindAttribute("time-ms", node, style))
        mSteps = static_cast<int>(static_cast<float>(mTimeMs) / static_cast<float>(kTickPeriodMs));
    mEasing = EasingTypeFromName(GetStringAttribute("easing", node, style, "Linear", context.mConstants));
}

SmartComponent* SlidingTabbedGroupControlled::PageAt(int index) const
{
    // Null covers both an index out of range and an entry without a page.
    return IsPageIndex(index) ? mEntries[static_cast<size_t>(index)].mPage : nullptr;
}

void SlidingTabbedGroupControlled::SwitchBlurOff(SmartComponent* page)
{
    // A dynamic_cast of null gives null, so a missing page is accepted, as is one that cannot
    // blur.
    if (auto* blurable = dynamic_cast<BlurableComponent*>(page))
        blurable->SetBlur(0, 0.0f);
}

void SlidingTabbedGroupControlled::UpdateViewFromModel(int32_t)
{
    SetActive(-1, false);
}

// Reads the target from the parameter and ignores both arguments. It starts a slide, redirects a
// running one, or, on the first change, switches without sliding.
void SlidingTabbedGroupControlled::SetActive(int, bool)
{
    const int wanted = GetCurrentIndex();
    const bool sliding = isTimerRunning();
    // Nothing to do when the wanted page is already the target of the slide or, at rest, the
    // current page. It still counts as started, so the next change slides.
    if ((sliding && wanted == mTargetIndex) || (!sliding && wanted == mCurrentIndex)) {
        mStarted = true;
        return;
    }
    if (sliding) {
        SwitchBlurOff(PageAt(mCurrentIndex));
        // An interrupted slide is treated as if it had arrived. If the parameter moves to 3 during
        // a slide from 0 to 1, the new slide runs from 1 to 3.
        mCurrentIndex = mTargetIndex;
    }
    mTargetIndex = wanted;
    if (!IsPageIndex(mTargetIndex) || !IsPageIndex(mCurrentIndex))
        return;
    // The buttons show where the slide goes, whatever moved the parameter.
    for (size_t i = 0; i < mEntries.size(); ++i)
        SetToggle(mEntries[i].mButton, static_cast<int>(i) == mTargetIndex);
    // Leaves just the page the slide starts from open, which also clears away the old page of an
    // interrupted slide.
    for (size_t i = 0; i < mEntries.size(); ++i) {
        SmartComponent* page = mEntries[i].mPage;
        if (!page)
            continue;
        if (static_cast<int>(i) == mCurrentIndex)
            page->Open({});
        else if (page->isVisible())
            page->Close({});
    }
    mTick = 0;
    const int count = static_cast<int>(mEntries.size());
    if (mCircularOrder) {
        // Takes the shorter way round, with b the distance going forwards. With 4 pages, 0 to 3
        // gives b = 3 against 1 and goes backwards; 3 to 0 gives -3 + 4 = 1 and goes forwards. A
        // tie goes forwards.
        int b = mTargetIndex - mCurrentIndex;
        if (b < 0)
            b += count;
        mBackwards = b > count - b;
    } else {
        mBackwards = mCurrentIndex > mTargetIndex;
    }
    // The timer is already running and simply counts again from tick 0 with the new pages.
    if (sliding)
        return;
    if (mStarted) {
        mLastEased = mBackwards ? 0.0f : 1.0f;
        startTimer(kTickPeriodMs);
        return;
    }
    mStarted = true;
    // First change: there is no earlier page to slide away from, so the target opens at once.
    for (size_t i = 0; i < mEntries.size(); ++i)
        SetOpen(mEntries[i].mPage, static_cast<int>(i) == mTargetIndex);
    mCurrentIndex = mTargetIndex;
}

// Runs in three phases by tick count: below mSteps the pages move, at mSteps the change is
// announced and the old page closes, and one tick later the new page is put in place and the timer
// stops.
void SlidingTabbedGroupControlled::timerCallback()
{
    ++mTick;
    SmartComponent* oldPage = PageAt(mCurrentIndex);
    // Happens when the entries were dropped during a slide; without this the timer would run on
    // with nothing to move.
    if (!oldPage) {
        stopTimer();
        return;
    }
    SmartComponent* newPage = PageAt(mTargetIndex);
    const int w = oldPage->getWidth();
    const int h = oldPage->getHeight();
    if (mTick < mSteps) {
        // Only reached when mSteps is above the tick count, so the divisor is at least 2 here.
        const float e = ComputeEasing(static_cast<float>(mTick) / static_cast<float>(mSteps), mEasing);
        const int x = static_cast<int>(mBackwards ? static_cast<float>(w) * e
                                                  : static_cast<float>(w) - static_cast<float>(w) * e);
        const int y = static_cast<int>(mBackwards ? static_cast<float>(h) * e
                                                  : static_cast<float>(h) - static_cast<float>(h) * e);
        if (!newPage)
            return;
        const float d = std::fabs(e - mLastEased);
        mLastEased = e;
        // Blur grows with the eased distance covered since the last tick. For a page 400 wide and
        // a change of 0.05 the strength is 0.05 * 0.04 * 400 = 0.8; the first argument is 1 for
        // horizontal and 2 for vertical.
        for (SmartComponent* page : {oldPage, newPage})
            if (auto* blurable = dynamic_cast<BlurableComponent*>(page))
                blurable->SetBlur(mHorizontalSliding ? 1 : 2,
                                  d * 0.04f * static_cast<float>(mHorizontalSliding ? page->getWidth()
                                                                                    : page->getHeight()));
        // The pages stay one page size apart. With a width of 400 and e = 0.25, going forwards
        // puts the old page at -100 and the new one at 300; going backwards puts them at 100 and
        // -300.
        if (mHorizontalSliding) {
            oldPage->setTopLeftPosition(mBackwards ? x : x - w, 0);
            newPage->setTopLeftPosition(mBackwards ? x - w : x, 0);
        } else {
            oldPage->setTopLeftPosition(0, mBackwards ? y : y - h);
            newPage->setTopLeftPosition(0, mBackwards ? y - h : y);
        }
        if (!oldPage->isVisible())
            oldPage->Open({});
        // Opened only after it has been positioned, so it does not appear at its old place first.
        if (!newPage->isVisible())
            newPage->Open({});
        return;
    }
    if (mTick == mSteps) {
        SwitchBlurOff(oldPage);
        SwitchBlurOff(newPage);
        mSwitchVisible(mTargetIndex);
        mChangeFinishedForComponent(mTargetIndex);
        oldPage->Close({});
        return;
    }
    stopTimer();
    // The old page stays open if it is also the target.
    if (oldPage->isVisible() && oldPage != newPage)
        oldPage->Close({});
    if (newPage) {
        // The last moving tick leaves the page short of its final place, so it is set to the
        // origin here.
        newPage->setTopLeftPosition(0, 0);
        if (!newPage->isVisible())
            newPage->Open({});
        newPage->repaint();
    }
    // Current and target agree again, which is the resting state SetActive compares against.
    mCurrentIndex = mTargetIndex;
}

// ---------------------------------------------------------------------------
// Building

TabbedGroup* CreateTabbedGroup(XmlNode* node, const std::string& name, UIBuilder& builder, bool sliding)
{
    XmlNode* defaults = node->first_node("default");
    // A sliding group is bound to a parameter in any case; a plain one only when its "default"
    // node names one.
    const bool bound = sliding || (defaults && defaults->first_attribute("param"));
    if (!bound)
        return TabbedGroup::Create(node, name, builder);
    // Only a sliding group can get here without the node, and it has no other source for its
    // parameter.
    if (!defaults)
        XmlTools::ThrowMissingNode(__FILE__, __LINE__, "default", ElementName(node));
    UIBuilderContext& context = builder.GetContext();
    const ParametersAttributes parameters(defaults, name, context);
    std::unique_ptr<TabbedGroupControlled> group;
    if (sliding)
        group = std::make_unique<SlidingTabbedGroupControlled>(name, context.mParameterControllerGenerator,
                                                               parameters.mParamId);
    else
        group = std::make_unique<TabbedGroupControlled>(name, context.mParameterControllerGenerator,
                                                        parameters.mParamId);
    group->ReadAttributes(node, name, builder);
    BuildTabbedGroupPages(node, *group, builder);
    return group.release();
}

void BuildTabbedGroupPages(XmlNode* node, TabbedGroup& group, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const std::string nodeName = ElementName(node);
    // Each alias item puts its own constants into the shared context while its controllers are
    // built, so the original set is kept to be restored.
    const TextConstants saved = context.mConstants;
    try {
        for (const AliasItem& item : ReplaceNodeGetListOfAliasMap(node, context.mNumericConstants)) {
            // Starts from the saved set each time, so constants of one item do not leak into the
            // next.
            TextConstants constants = saved;
            ReplaceNodeConstants(item, constants);
            context.mConstants = constants;
            for (XmlNode* child = item.mTarget->first_node("controller"); child;
                 child = child->next_sibling("controller")) {
                SmartComponent* control = builder.GetComponent(child->first_attribute("control"), "control", nodeName,
                                                               false);
                Button* button = nullptr;
                // A controller without a button is allowed and gives an entry with a page only.
                if (control) {
                    button = dynamic_cast<Button*>(control);
                    if (!button)
                        NV_THROW("Controller (" + control->getName().toStdString() + ") on group " + group.GetName() +
                                 " should be a toggle button");
                }
                SmartComponent* page =
                    builder.GetComponent(child->first_attribute("component"), "component", nodeName, false);
                SmartComponent* off =
                    builder.GetComponent(child->first_attribute("component_off"), "component_off", nodeName, false);
                group.AddPage(button, page, off);
            }
            context.mConstants = saved;
        }
        if (XmlNode* defaults = node->first_node("default")) {
            // A named component takes precedence over "idx".
            if (const XmlAttribute* component = defaults->first_attribute("component")) {
                group.SetActiveByPage(builder.GetComponent(component, "component", nodeName, true));
            } else if (group.GetSetActiveOnShow()) {
                // Without "idx" the index stays -1. A parameter-bound group ignores it, a
                // one-toggle group takes it as off, and a plain group with several pages throws,
                // since it is not yet marked as built.
                int index = -1;
                if (const XmlAttribute* idx = defaults->first_attribute("idx"))
                    index = std::stoi(ResolveConstant(XmlTools::AttributeValue(idx), context.mConstants));
                group.SetActive(index, false);
            }
        }
    } catch (...) {
        // The context outlives this call, so its constants are put back before the exception goes
        // on.
        context.mConstants = saved;
        throw;
    }
    // Has to wait until the pages are added, as the check compares their number with the
    // parameter's items.
    if (builder.GetOptions() & UIBuilder::kStrictParamNames)
        group.CheckParameter();
}

} // namespace Norvane::JuceNorvaneLib
