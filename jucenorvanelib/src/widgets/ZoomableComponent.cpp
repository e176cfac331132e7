/*
 * Takes one child out of the container, owns it in mAttached and shows it through a viewport,
 * zooming by changing that child's bounds. Mouse events come from a listener on the child or on
 * its controller, and each drag event turns the movement since the previous one into a zoom factor
 * or a scroll offset. mWidthRatio remembers the horizontal zoom, so that ResizeSmartComponent can
 * restore it at another container size. A single timer serves both the end-of-scroll signal and
 * auto-scrolling, with mScrolling telling the two apart.
 */
#include "widgets/ZoomableComponent.h"

#include "DeclarativeUI/UIBuilder.h"
#include "widgets/Button.h"
#include "widgets/ElementReader.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kUpdateAfterChildrenLoading =
    "Norvane::JuceNorvaneLib::ZoomableComponent::UpdateAfterChildrenLoading";
constexpr int kScrollingOffMs = 500;
constexpr int kAutoScrollMs = 20;

} // namespace

void NorvaneViewport::visibleAreaChanged(const juce::Rectangle<int>& area)
{
    // Iterates over a copy, so a listener may add or remove listeners during the call without
    // invalidating the loop.
    for (IListener* listener : std::set<IListener*>(mListeners))
        listener->VisibleAreaChanged(area);
}

ZoomableComponent* ZoomableComponent::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    const ElementReader reader{node, nullptr, builder.GetContext()};
    const XmlAttribute* attached = node->first_attribute("attached_comp");
    XmlTools::RequireAttribute(attached, __FILE__, __LINE__, "attached_comp", "");
    Options options;
    options.mAttached = reader.Resolved("attached_comp");
    options.mController = reader.Resolved("controller_comp");
    options.mZooming = reader.Bool("zooming", true);
    options.mStretchWidth = reader.Bool("stretch-width", false);
    // "vertical" and "horizontal" each switch off the other bar; other text is read as a boolean
    // that sets both.
    if (reader.Has("show-scrollbar")) {
        const std::string shown = reader.Raw("show-scrollbar");
        if (shown == "vertical") {
            options.mShowHorizontal = false;
        } else if (shown == "horizontal") {
            options.mShowVertical = false;
        } else {
            const bool both = reader.Bool("show-scrollbar", true);
            options.mShowVertical = options.mShowHorizontal = both;
        }
    }
    options.mScrollWithoutBar = reader.Bool("scroll-without-bar", true);
    // When absent, the width stays 0 and the constructor leaves the viewport's own thickness
    // alone.
    if (reader.Has("scrollbar-width"))
        options.mScrollbarWidth = static_cast<int>(reader.Number("scrollbar-width"));
    options.mButtonCombos = reader.Bool("button-combos", true);
    options.mScrollXOnDrag = reader.Bool("scroll-x-on-drag", true);
    options.mUseKeyboard = reader.Bool("use-keyboard", true);
    return new ZoomableComponent(name, options);
}

ZoomableComponent::ZoomableComponent(const std::string& name, const Options& options)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mOptions(options)
{
    setBufferedToImage(false);
    RegisterSignal<void(int)>("IsScrolling", &mIsScrolling);
    RegisterSlot("ChildDraggedY", this, &ZoomableComponent::ChildDraggedY);
    mViewport.AddListener(this);
    mViewport.setWantsKeyboardFocus(options.mUseKeyboard);
    // The last two arguments allow scrolling on an axis whose bar is hidden; horizontally this
    // also needs "scroll-x-on-drag".
    mViewport.setScrollBarsShown(options.mShowVertical, options.mShowHorizontal, options.mScrollWithoutBar,
                                 options.mScrollWithoutBar && options.mScrollXOnDrag);
    if (options.mScrollbarWidth > 0)
        mViewport.setScrollBarThickness(options.mScrollbarWidth);
}

ZoomableComponent::~ZoomableComponent()
{
    EndLife();
    stopTimer();
    mViewport.RemoveListener(this);
    // The source is the attached component or one of its descendants, so the listener must be
    // removed while mAttached still lives.
    if (mMouseSource)
        mMouseSource->removeMouseListener(this);
    for (Button* button : {mZoomIn, mZoomOut})
        if (button)
            button->RemoveListener(this);
    // mAttached is declared after mViewport and is therefore destroyed first; the viewport has to
    // let go of it before that.
    mViewport.setViewedComponent(nullptr, false);
}

void ZoomableComponent::UpdateAfterChildrenLoading()
{
    SmartComponent* attached = GetChildComponent(mOptions.mAttached, false, 0);
    if (!attached)
        throw CException("ZoomableComponent " + getName().toStdString() + " : undefined attached_comp " +
                             mOptions.mAttached,
                         kUpdateAfterChildrenLoading, __LINE__);
    // Read before the release, after which the component is no longer a child; the viewport then
    // takes the same place in the z-order.
    const int order = getIndexOfChildComponent(attached);
    mAttached.reset(ReleaseChildComponent(mOptions.mAttached));
    juce::Component* source = mAttached.get();
    if (!mOptions.mController.empty()) {
        source = mAttached->GetChildComponent(mOptions.mController, true, 0);
        if (!source)
            throw CException("ZoomableComponent " + getName().toStdString() + " : undefined controller_comp " +
                                 mOptions.mController,
                             kUpdateAfterChildrenLoading, __LINE__);
    }
    // The true flag also delivers events from nested children, so handlers here can receive
    // coordinates relative to other components.
    source->addMouseListener(this, true);
    mMouseSource = source;
    // The false flag leaves deletion to mAttached; with true the component would have two owners.
    mViewport.setViewedComponent(mAttached.get(), false);
    mAttached->setVisible(true);
    // If either width is still 0 the ratio stays unknown, and ResizeSmartComponent works it out
    // later.
    if (getWidth() > 0 && mAttached->getWidth() > 0)
        mWidthRatio = static_cast<double>(mAttached->getWidth()) / getWidth();
    addAndMakeVisible(mViewport, order);
    for (const char* name : {"h_zoom_in", "h_zoom_out"}) {
        auto* button = dynamic_cast<Button*>(GetChildComponent(name, false, 0));
        if (!button)
            continue;
        // Keeps the button above the viewport, which would otherwise cover it.
        button->toFront(false);
        button->AddListener(this);
        (std::string(name) == "h_zoom_in" ? mZoomIn : mZoomOut) = button;
    }
}

void ZoomableComponent::Zoom(Axis axis, double factor, juce::Point<int> anchor)
{
    if (!mAttached)
        return;
    const juce::Rectangle<int> b = mAttached->getBounds();
    if (axis == Axis::kHorizontal) {
        // The factor applies to the current size, and the container's width is the lower limit.
        const int width = std::max(static_cast<int>(b.getWidth() * factor), getWidth());
        // Shifts the left edge so that the point under the anchor stays put, as long as the width
        // limit does not apply. With x -100, width 400, anchor 100 and factor 1.5, the anchor lies
        // 200 into the component; x becomes -200 and the width 600, and the point, now 300 in, is
        // still at 100.
        const int x = static_cast<int>(b.getX() - (anchor.x - b.getX()) * (factor - 1.0));
        mAttached->setBounds(x, b.getY(), width, b.getHeight());
        if (getWidth() > 0)
            mWidthRatio = static_cast<double>(width) / getWidth();
    } else {
        const int height = std::max(static_cast<int>(b.getHeight() * factor), getHeight());
        // Vertical zoom ignores the anchor and centres on the container: a height of 500 in a
        // container of 300 gives y = -100.
        mAttached->setBounds(b.getX(), (getHeight() - height) / 2, b.getWidth(), height);
    }
}

// Adds up the offsets to the top-level component, whose own position is left out. Zooming and
// scrolling move the component under the mouse, so drag differences need a frame that stays still.
juce::Point<int> ZoomableComponent::WindowPosition(const juce::MouseEvent& event) const
{
    juce::Point<int> position = event.getPosition();
    for (const juce::Component* c = event.eventComponent; c && c->getParentComponent(); c = c->getParentComponent())
        position += c->getPosition();
    return position;
}

void ZoomableComponent::mouseDown(const juce::MouseEvent& event)
{
    const float scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    const juce::Point<float> screen =
        event.source.isMouse() ? juce::Desktop::getMousePosition().toFloat() : event.source.getScreenPosition();
    // Stored multiplied by the global scale; mouseUp divides by the scale again before it puts the
    // pointer back.
    mMouseDownScreen = screen * scale;
    mLastPosition = WindowPosition(event);
    if (mOptions.mZooming && (!mOptions.mButtonCombos || event.mods.isCtrlDown())) {
        // Lets the drag continue past the screen edge, so the zoom is not limited by where it
        // began.
        event.source.enableUnboundedMouseMovement(true);
        mZoomDragging = true;
    }
}

void ZoomableComponent::mouseDrag(const juce::MouseEvent& event)
{
    const juce::Point<int> position = WindowPosition(event);
    const int dy = position.y - mLastPosition.y;
    const juce::Point<int> anchor = event.getMouseDownPosition();
    if (mZoomDragging && mAttached) {
        // The factor is relative to the last event, not to the press. In the horizontal case a
        // container 400 high and a move of 20 down give 1.05, and 20 up gives 0.95. The max calls
        // prevent a division by 0.
        if (mOptions.mButtonCombos && event.mods.isShiftDown())
            Zoom(Axis::kVertical, 1.0 + static_cast<double>(dy) / std::max(mAttached->getHeight(), 1), anchor);
        else
            Zoom(Axis::kHorizontal, 1.0 + static_cast<double>(dy) / std::max(getHeight(), 1), anchor);
    }
    // With button combos a zooming drag does not scroll; without them the same drag does both.
    // Holding Shift stops the scrolling in either mode.
    if (mOptions.mScrollXOnDrag && !event.mods.isShiftDown() && !(mOptions.mButtonCombos && mZoomDragging)) {
        const juce::Point<int> view = mViewport.getViewPosition();
        // Moving the mouse 10 to the right lowers the view's x by 10, so the content follows the
        // pointer.
        mViewport.setViewPosition(view.x + mLastPosition.x - position.x, view.y);
    }
    mLastPosition = position;
}

void ZoomableComponent::mouseUp(const juce::MouseEvent& event)
{
    if (!mZoomDragging)
        return;
    event.source.enableUnboundedMouseMovement(false);
    const float scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    const juce::Desktop& desktop = juce::Desktop::getInstance();
    // Returns the pointer to where the button went down, provided the event's source is one the
    // desktop lists.
    for (int i = 0; i < desktop.getNumMouseSources(); ++i)
        if (*desktop.getMouseSource(i) == event.source) {
            juce::Desktop::setMousePosition((mMouseDownScreen / scale).roundToInt());
            break;
        }
    mZoomDragging = false;
}

void ZoomableComponent::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (event.mods.isCtrlDown() && mOptions.mZooming && mAttached) {
        mAttached->setBounds(0, 0, getWidth(), getHeight());
        mWidthRatio = 1.0;
    }
}

void ZoomableComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    const int x = event.getMouseDownPosition().x;
    // The null test matters because mZoomIn and mZoomOut are null when the skin has no such
    // button, and a null component would match them.
    if (component && component == mZoomIn)
        Zoom(Axis::kHorizontal, 1.1, {x, 0});
    else if (component && component == mZoomOut)
        Zoom(Axis::kHorizontal, 0.9, {x, 0});
}

void ZoomableComponent::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    const int w = getWidth();
    const int h = getHeight();
    // A negative ratio means not yet known. It must be taken before setBounds below gives the
    // viewport its first width. A thickness of 8 at width 400 gives 0.02, which at width 600
    // becomes 12.
    if (mViewport.getWidth() == 0 && w != 0 && mScrollbarRatio < 0.0)
        mScrollbarRatio = static_cast<double>(mViewport.getScrollBarThickness()) / w;
    mViewport.setBounds(0, 0, w, h);
    if (mScrollbarRatio >= 0.0)
        mViewport.setScrollBarThickness(static_cast<int>(w * mScrollbarRatio + 0.5));
    // The attached component follows a change of the interface size with the
    // width (and zoom) it has in this container.
    if (!mOptions.mStretchWidth && mAttached && w > 0) {
        // Covers children loaded before the container had a width; the ratio then comes from the
        // present width, and the size is left as it is.
        if (mWidthRatio <= 0.0 && mAttached->getWidth() > 0)
            mWidthRatio = static_cast<double>(mAttached->getWidth()) / w;
        const int width = static_cast<int>(w * mWidthRatio + 0.5);
        if (mWidthRatio > 0.0 && width != mAttached->getWidth() && mAttached->getWidth() > 0) {
            // An attached width of 800 in a container of 400 has ratio 2. When the container grows
            // to 600 the width becomes 1200, and the height is scaled by the same 1.5 but never
            // falls below the container's.
            const double factor = static_cast<double>(width) / mAttached->getWidth();
            mAttached->setSize(width, std::max(static_cast<int>(mAttached->getHeight() * factor + 0.5), h));
        }
    }
    if (mOptions.mStretchWidth && mAttached && mAttached->getHeight() > 0) {
        const double d = static_cast<double>(mAttached->getWidth()) / mAttached->getHeight();
        // An aspect that differs from the one the last layout left was set elsewhere and becomes
        // the new reference. Otherwise the old reference is kept, so whole-pixel rounding does not
        // drift: at 1.6, a width of 500 gives height 312, an aspect of about 1.603, yet the next
        // layout still uses 1.6.
        if (mLastAspect == -1.0 || mLastAspect != d)
            mReferenceAspect = mLastAspect = d;
        // Room for the vertical bar is set aside only when both bars are enabled.
        const int e = mOptions.mShowVertical && mOptions.mShowHorizontal ? mViewport.getScrollBarThickness() : 0;
        const int width = w - e;
        int height = static_cast<int>(width / mReferenceAspect);
        // A difference of up to 2 pixels is taken as a fit, so that rounding does not leave a tiny
        // scroll range.
        if (std::abs(height - h) <= 2)
            height = h;
        mAttached->setSize(width, height);
        if (height > 0)
            mLastAspect = static_cast<double>(width) / height;
    }
}

void ZoomableComponent::SetScrollbarWidth(int thickness)
{
    mViewport.setScrollBarThickness(thickness);
    // Keeps the new thickness in proportion at later resizes. With no width yet the ratio stays
    // negative, and the first layout derives it from the viewport.
    if (getWidth() > 0)
        mScrollbarRatio = static_cast<double>(thickness) / getWidth();
}

void ZoomableComponent::UpdateScale()
{
    // The attached component was released from this container's children, so it is handed the call
    // explicitly, as in the two OpenGL methods below.
    if (mAttached)
        mAttached->UpdateScale();
}

void ZoomableComponent::OpenGLContextCreated()
{
    SmartComponent::OpenGLContextCreated();
    if (mAttached)
        mAttached->OpenGLContextCreated();
}

void ZoomableComponent::OpenGLContextClosing()
{
    SmartComponent::OpenGLContextClosing();
    if (mAttached)
        mAttached->OpenGLContextClosing();
}

void ZoomableComponent::VisibleAreaChanged(const juce::Rectangle<int>& area)
{
    if (area.getWidth() == getWidth() && area.getHeight() == getHeight())
        return;
    // Each change restarts the countdown, so the closing 0 is sent once the scrolling has paused
    // for the whole interval.
    startTimer(kScrollingOffMs);
    mIsScrolling(1);
    mScrolling = true;
}

void ZoomableComponent::ChildDraggedY(int y)
{
    stopTimer();
    mDraggedY = y;
    startTimer(kAutoScrollMs);
}

void ZoomableComponent::timerCallback()
{
    // A pending end of scrolling takes precedence; without one, the tick is an auto-scroll step.
    if (mScrolling) {
        mIsScrolling(0);
        mScrolling = false;
        stopTimer();
        return;
    }
    const juce::Point<int> before = mViewport.getViewPosition();
    // mDraggedY is in content coordinates, so the view's y is subtracted. The middle x keeps away
    // from the side edges; 10 is the distance from an edge at which scrolling starts and 100 the
    // top speed.
    mViewport.autoScroll(getWidth() / 2, mDraggedY - before.y, 10, 100);
    const juce::Point<int> after = mViewport.getViewPosition();
    if (after != before)
        mDraggedY += after.y - before.y;
    else
        stopTimer();
}

} // namespace Norvane::JuceNorvaneLib
