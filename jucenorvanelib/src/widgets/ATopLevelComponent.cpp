/*
 * Shows overlays above a parent component and closes them again, and adds a window variant with a
 * title bar and close button. UpdateAfterChildrenLoading binds the parent and hands it the
 * click-catching panel. Open then stretches the panel over the parent, centres the overlay and
 * takes the focus, and Close hides both. Clicks on the panel and on the close button arrive
 * through the same listener callback, which tells them apart by pointer. The aspect ratio and the
 * title ratio are measured once the children are loaded and reused at later sizes.
 */
#include "widgets/ATopLevelComponent.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/AColour.h"
#include "LookAndFeel/Glyphs.h"
#include "widgets/Button.h"

#include "AFont.h"
#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "Params/XmlDocument.h"
#include "xml_tools.h"

#include <algorithm>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr int kDefaultTitleHeight = 26;
constexpr int kMinimumCloseButtonSide = 40;

// An absent attribute counts as false, so a flag has to be switched on explicitly in the element.
bool OptionalBool(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    return attribute && XmlTools::GetBoolAttribute(attribute, ElementName(node));
}

} // namespace

// ---------------------------------------------------------------------------
// ATopLevelComponent

ATopLevelComponent::ATopLevelComponent(const std::string& name, bool closeOnClick, bool closeOnEscape, bool darkening,
                                       bool keepAspect)
    : SmartComponent(name), ISmartComponentListener(name), mTransparentPanel(name + "_TransparentPanel"),
      mCloseOnClick(closeOnClick), mCloseOnEscape(closeOnEscape), mKeepAspect(keepAspect)
{
    mTransparentPanel.AddListener(this);
    // A press on the panel is a click at once.
    mTransparentPanel.mClickOnMouseDown = true;
    mTransparentPanel.mBgColour = darkening ? juce::Colours::black.withAlpha(0.5f) : NoColour;
}

ATopLevelComponent::~ATopLevelComponent()
{
    EndLife();
    mTransparentPanel.RemoveListener(this);
}

ATopLevelComponent::Flags ATopLevelComponent::ReadFlags(const XmlNode* node)
{
    Flags flags;
    flags.mCloseOnClick = OptionalBool(node, "close-on-click");
    flags.mCloseOnEscape = OptionalBool(node, "close-on-escape");
    flags.mDarkening = OptionalBool(node, "darkening-parent");
    flags.mKeepAspect = OptionalBool(node, "resize-on-new-res-only");
    return flags;
}

ATopLevelComponent* ATopLevelComponent::Create(XmlNode* node, const std::string& name)
{
    const Flags flags = ReadFlags(node);
    return new ATopLevelComponent(name, flags.mCloseOnClick, flags.mCloseOnEscape, flags.mDarkening, flags.mKeepAspect);
}

void ATopLevelComponent::UpdateAfterChildrenLoading()
{
    // The cast gives null both without a parent and with a parent of another type, so both cases
    // end in the exception.
    mParent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (!mParent)
        NV_THROW("The parent component of toplevel " + getName().toStdString() + " should be a smartcomponent");
    // The panel becomes a sibling of the overlay, not its child, because it has to cover the whole
    // parent and lie behind the overlay.
    mParent->addChildComponent(mTransparentPanel);
    mTransparentPanel.InitRenderContext();
    // A width of zero would divide by zero, so the ratio then stays 0, which ResizeSmartComponent
    // reads as "no ratio known". A layout of 400 by 300 gives 0.75.
    if (mKeepAspect && getWidth() > 0)
        mAspectRatio = static_cast<float>(getHeight()) / static_cast<float>(getWidth());
}

void ATopLevelComponent::ResizeSmartComponent()
{
    if (mKeepAspect && mAspectRatio != 0.0f) {
        // The height follows the width and is capped at the parent's height, while the width is
        // left alone. With a ratio of 0.75, a width of 600 asks for 450, but a parent 400 high
        // limits it to 400.
        float height = static_cast<float>(getWidth()) * mAspectRatio;
        if (mParent)
            height = std::min(height, static_cast<float>(mParent->getHeight()));
        setBounds(getX(), getY(), getWidth(), static_cast<int>(height));
    }
    SmartComponent::ResizeSmartComponent();
    // An overlay on screen goes through Open again, so that its panel covers the parent's new size
    // and it is centred anew. A hidden one gets this at its next Open.
    if (isShowing())
        Open({});
}

void ATopLevelComponent::Open(const std::string& unused)
{
    if (mParent) {
        mTransparentPanel.setBounds(mTransparentPanel.getX(), mTransparentPanel.getY(), mParent->getWidth(),
                                    mParent->getHeight());
        mTransparentPanel.setVisible(true);
        // Each half is cut to a whole pixel on its own: a parent 801 wide and an overlay 400 wide
        // give 400 - 200 = 200.
        setBounds(mParent->getWidth() / 2 - getWidth() / 2, mParent->getHeight() / 2 - getHeight() / 2, getWidth(),
                  getHeight());
    }
    // The watch is taken before the base call, so that an overlay destroyed during that call
    // returns without touching its members.
    const LifeWatch self = GetLifeWatch();
    SmartComponent::Open(unused);
    if (!self.IsAlive())
        return;
    // The panel is raised first and the overlay is then kept on top, which leaves the panel above
    // the other widgets but below the overlay. Passing false raises the panel without giving it
    // the keyboard focus.
    mTransparentPanel.toFront(false);
    setAlwaysOnTop(true);
    // This comes before the grab, since JUCE gives the focus to a component itself only if it
    // wants it.
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

void ATopLevelComponent::Close(const std::string& unused)
{
    // A panel left visible would go on catching the clicks meant for the parent's widgets.
    mTransparentPanel.setVisible(false);
    SmartComponent::Close(unused);
}

void ATopLevelComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component != &mTransparentPanel)
        return;
    NV_LOG("gui", kLogInfo, "Click on transparent panel ", mTransparentPanel.getName().toStdString());
    if (mCloseOnClick)
        Close({});
}

bool ATopLevelComponent::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() &&
        !mods.isAltDown() && mCloseOnEscape) {
        Close({});
        return true;
    }
    // False lets JUCE offer the key to the parent components.
    return false;
}

// ---------------------------------------------------------------------------
// AWindow

AWindow::AWindow(const std::string& name, const std::string& title, int titleHeight, bool showCloseButton,
                 bool closeOnClick, bool closeOnEscape, bool darkening, bool keepAspect)
    : ATopLevelComponent(name, closeOnClick, closeOnEscape, darkening, keepAspect), mTitle(title),
      mTitleHeight(titleHeight), mShowCloseButton(showCloseButton), mCloseButton(new Button(name + "_Close", false))
{
    // The button only grows with title heights above 50: a height of 26 gives max(16, 40) = 40,
    // and 60 gives 50.
    const int side = std::max(titleHeight - 10, kMinimumCloseButtonSide);
    mCloseButton->setBounds(mCloseButton->getX(), mCloseButton->getY(), side, side);
    const AColour& colours = AColour::GetInstance();
    mCloseButton->SetFont(AFont::GetInstance().GetTypeface(kUiFontFile));
    mCloseButton->SetText(kGlyphClose);
    mCloseButton->SetTextColour(colours.GetColour("window-title-text"));
    mCloseButton->mBgColour = colours.GetColour("window-title-bg");
    mCloseButton->setVisible(showCloseButton);
    addChildComponent(mCloseButton);
    mCloseButton->AddListener(this);
    mBgColour = colours.GetColour("window-bg");
}

AWindow::~AWindow()
{
    EndLife();
    mCloseButton->RemoveListener(this);
    // The flag is still false if the window goes away before its children were loaded. Once the
    // child list owns the button, deleting it here as well would free it twice.
    if (!mCloseButtonRecorded)
        delete mCloseButton;
}

AWindow* AWindow::Create(XmlNode* node, const std::string& name, const UIBuilderContext& context)
{
    const std::string title = XmlTools::GetRequiredAttribute(node, "window-title");
    int titleHeight = kDefaultTitleHeight;
    if (const XmlAttribute* height = node->first_attribute("title-height"))
        titleHeight =
            TruncateToInt(ArithmeticExpression::evaluate(XmlTools::AttributeValue(height), context.mNumericConstants));
    // Unlike the four overlay flags, this one defaults to true, and its value is read with the
    // context's constants at hand.
    bool showClose = true;
    if (const XmlAttribute* show = node->first_attribute("show-close-button"))
        showClose = XmlTools::ReadBoolAttribute(show, ElementName(node), &context.mConstants);
    const Flags flags = ReadFlags(node);
    return new AWindow(name, title, titleHeight, showClose, flags.mCloseOnClick, flags.mCloseOnEscape, flags.mDarkening,
                       flags.mKeepAspect);
}

void AWindow::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    mCloseButton->setVisible(mShowCloseButton);
    // Only the height is taken from the window's font; the button keeps its own typeface, which
    // holds the close glyph.
    mCloseButton->SetFont(mCloseButton->mFont.withPointHeight(GetFont().getHeightInPoints()));
    mCloseButton->mNoAlphaHitTest = true;
    addChildComponent(mCloseButton);
    // The margin centres the button vertically on the bar and is reused at the right edge. A bar
    // of 60 with a button of 50 gives 5; a bar of 26 with a button of 40 gives -7, which still
    // puts the button's middle at 13.
    const int margin = (mTitleHeight - mCloseButton->getHeight()) / 2;
    mCloseButton->setBounds(getWidth() - mCloseButton->getWidth() - margin, margin, mCloseButton->getWidth(),
                            mCloseButton->getHeight());
    // The flag keeps a repeated call from recording the button twice.
    if (!mCloseButtonRecorded) {
        AddChildComponent(mCloseButton);
        mCloseButtonRecorded = true;
    }
    if (getHeight() > 0)
        mTitleRatio = static_cast<float>(mTitleHeight) / static_cast<float>(getHeight());
}

void AWindow::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const AColour& colours = AColour::GetInstance();
    const int width = getWidth();
    const float bar = static_cast<float>(getHeight()) * mTitleRatio;
    const int barHeight = static_cast<int>(bar);
    g.setColour(colours.GetColour("window-title-bg"));
    g.fillRect(0, 0, width, barHeight);
    g.setColour(colours.GetColour("window-title-text-inactive"));
    // The line is inset by 16 at both ends and uses the unrounded bar height, so it may start
    // between two pixels.
    g.fillRect(juce::Rectangle<float>(16.0f, bar, static_cast<float>(width) - 32.0f, 1.0f));
    g.setColour(colours.GetColour("window-title-text"));
    g.setFont(GetFont());
    // The title is decoded as UTF-8, and the final false turns off the ellipsis for a title that
    // is too long.
    g.drawText(juce::String::fromUTF8(mTitle.c_str()), juce::Rectangle<int>(0, 0, width, barHeight),
               juce::Justification::centred, false);
}

void AWindow::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == mCloseButton) {
        // The close button works whatever mCloseOnClick says. The qualified call runs the base
        // version directly, not an override in a derived class.
        ATopLevelComponent::Close({});
        return;
    }
    ATopLevelComponent::onSmartComponentClicked(component, event);
}

} // namespace Norvane::JuceNorvaneLib
