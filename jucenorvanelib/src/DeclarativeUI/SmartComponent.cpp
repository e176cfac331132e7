#include "DeclarativeUI/SmartComponent.h"

#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/OpenGLViewContext.h"
#include "LookAndFeel/AColour.h"
#include "LookAndFeel/NorvaneImageManager.h"

#include "CLog.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

// x / size in single precision, kept as a double.
double Relative(int value, int size)
{
    return static_cast<double>(static_cast<float>(value) / static_cast<float>(size));
}

int Place(double size, double fraction)
{
    return static_cast<int>(std::trunc(size * fraction + 0.5));
}

bool AllFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

SmartComponent::SmartComponent(const std::string& name)
    : juce::Component(juce::String::fromUTF8(name.c_str())), ADrawable(name),
      mDisableColour(juce::Colour(0xFF555555).withAlpha(0.83f)),
      mHoverColour(AColour::GetInstance().GetColour("sc-hover"))
{
}

SmartComponent::~SmartComponent()
{
    // Listeners first, while every part is still there. The component may
    // already have ended its life (derived destructors do it first): this walk
    // does not depend on it.
    const std::vector<std::pair<ISmartComponentListener*, LifeWatch>> listeners(mListeners.begin(), mListeners.end());
    for (const auto& [listener, life] : listeners)
        if (life.IsAlive()) {
            listener->onSmartComponentDeleted(this);
            if (life.IsAlive())
                listener->Left(this);
        }
    mListeners.clear();
    EndLife();

    mTextChangedVoidSignal.reset();
    mTextChangedSignal.reset();
    mComponentDraggedYSignal.reset();
    mWidthChangedSignal.reset();
    mHeightChangedSignal.reset();
    mSwitchToNotVisibleSignal.reset();
    mSwitchToVisibleSignal.reset();
    mVisibilityChangedSignal.reset();
    mIsNotVisibleSignal.reset();
    mIsVisibleSignal.reset();
    mMouseDoubleClickVoidSignal.reset();
    mMouseUpVoidSignal.reset();
    mMouseDownVoidSignal.reset();
    mMouseDownSignal.reset();
    mComponentChangedSignal.reset();

    mLastChildName.clear();
    ClearChildComponents();
    mDrawables.clear();
    mFrameGraphics.reset();
    mFrameImage.reset();
    mImageAttributes.clear();
    setComponentEffect(nullptr);
    mDropShadow.reset();
}

// ---------------------------------------------------------------------------
// Mouse

std::string SmartComponent::DescribeMouseEvent(int x, int y) const
{
    std::string text = "Component " + getName().toStdString() + " (x:" + std::to_string(x) + ",y:" + std::to_string(y) +
                       ")" + "(w:" + std::to_string(getWidth()) + ",h:" + std::to_string(getHeight()) + ")";
    if (const juce::Component* parent = getParentComponent())
        text += " Parent " + parent->getName().toStdString() + " (w:" + std::to_string(parent->getWidth()) +
                ",h:" + std::to_string(parent->getHeight()) + ")";
    return text;
}

void SmartComponent::MouseLog(const char* kind, const juce::MouseEvent& event) const
{
    NV_LOG("gui_event", kLogInfo, kind, DescribeMouseEvent(event.x, event.y), " on component ",
           getName().toStdString());
}

void SmartComponent::mouseDown(const juce::MouseEvent& event)
{
    Fire(mMouseDownSignal, getName().toStdString());
    Fire(mMouseDownVoidSignal);
    MouseLog("Down ", event);
    if (!isEnabled())
        return;
    if (!mUrl.empty()) {
        const juce::URL url(juce::String::fromUTF8(mUrl.c_str()));
        if (!url.isEmpty())
            OpenUrl(url);
    }
    const juce::MouseEvent local = event.getEventRelativeTo(this);
    if (mClickOnMouseDown)
        NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentClicked(this, local); });
    NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseDown(this, local); });
}

void SmartComponent::mouseUp(const juce::MouseEvent& event)
{
    Fire(mMouseUpVoidSignal);
    MouseLog("Up ", event);
    if (!isEnabled())
        return;
    const juce::MouseEvent local = event.getEventRelativeTo(this);
    if (!mClickOnMouseDown)
        NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentClicked(this, local); });
    NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseUp(this, local); });
}

void SmartComponent::mouseMove(const juce::MouseEvent& event)
{
    MouseLog("Move ", event);
    if (!isEnabled())
        return;
    const juce::MouseEvent local = event.getEventRelativeTo(this);
    NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseMove(this, local); });
}

void SmartComponent::mouseDrag(const juce::MouseEvent& event)
{
    MouseLog("Drag ", event);
    const LifeWatch self = GetLifeWatch();
    if (isEnabled()) {
        const juce::MouseEvent local = event.getEventRelativeTo(this);
        NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseDrag(this, local); });
    }
    if (self.IsAlive())
        Fire(mComponentDraggedYSignal, event.y);
}

void SmartComponent::mouseEnter(const juce::MouseEvent& event)
{
    MouseLog("Enter ", event);
    const juce::MouseEvent local = event.getEventRelativeTo(this);
    NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseEnter(this, local); });
}

void SmartComponent::mouseExit(const juce::MouseEvent& event)
{
    MouseLog("Exit ", event);
    const juce::MouseEvent local = event.getEventRelativeTo(this);
    NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseExit(this, local); });
}

void SmartComponent::mouseDoubleClick(const juce::MouseEvent& event)
{
    Fire(mMouseDoubleClickVoidSignal);
    MouseLog("Double Click ", event);
    const juce::MouseEvent local = event.getEventRelativeTo(this);
    NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentDoubleClicked(this, local); });
}

// ---------------------------------------------------------------------------
// Visibility, geometry

void SmartComponent::setVisible(bool visible)
{
    mWantedVisible = visible;
    if (!mListeners.empty()) {
        bool allowed = true;
        NotifyListeners([&](ISmartComponentListener* l) {
            if (!l->onSmartComponentVisibilityChanging(this, visible))
                allowed = false;
        });
        if (!allowed)
            return;
    }
    juce::Component::setVisible(visible);
    NotifyVisibility(isShowing());
    for (ChildEntry& entry : mChildren)
        if (SmartComponent* child = entry.Get())
            child->visibilityChanged();
}

void SmartComponent::NotifyVisibility(bool showing)
{
    NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentVisibilityChanged(this, showing); });
    for (ChildEntry& entry : mChildren)
        if (SmartComponent* child = entry.Get(); child && child->isVisible())
            child->NotifyVisibility(showing);
}

void SmartComponent::Open(const std::string& unused)
{
    const bool wasVisible = isVisible();
    SmartComponent::setVisible(true);
    Fire(mIsVisibleSignal);
    Fire(mVisibilityChangedSignal, 1);
    if (!wasVisible)
        Fire(mSwitchToVisibleSignal);
}

void SmartComponent::Close(const std::string& unused)
{
    const bool wasVisible = isVisible();
    SmartComponent::setVisible(false);
    Fire(mIsNotVisibleSignal);
    Fire(mVisibilityChangedSignal, 0);
    if (wasVisible)
        Fire(mSwitchToNotVisibleSignal);
}

void SmartComponent::OpenOrClose(int value)
{
    if (value <= 0)
        Close({});
    else
        Open({});
}

void SmartComponent::CloseOrOpen(int value)
{
    if (value <= 0)
        Open({});
    else
        Close({});
}

void SmartComponent::enablementChanged()
{
    repaint();
}

void SmartComponent::resized()
{
    ResizeSmartComponent();
    NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentResized(this); });
}

void SmartComponent::moved()
{
    NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentMoved(this); });
}

void SmartComponent::ResizeSmartComponent()
{
    const double width = getWidth();
    const double height = getHeight();
    for (ChildEntry& entry : mChildren) {
        SmartComponent* child = entry.Get();
        if (!child)
            continue;
        if (child->mUsingScale) {
            const double s = GetScale();
            child->setBounds(Place(s, entry.mAbsX), Place(s, entry.mAbsY), Place(s, entry.mAbsWidth),
                             Place(s, entry.mAbsHeight));
        } else if (child->mIsResizing) {
            // A child recorded while this component had no size has no proportions to keep.
            if (!AllFinite({entry.mRelX, entry.mRelY, entry.mRelWidth, entry.mRelHeight}))
                continue;
            child->setBounds(Place(width, entry.mRelX), Place(height, entry.mRelY), Place(width, entry.mRelWidth),
                             Place(height, entry.mRelHeight));
        }
    }
    UpdateDrawablesBounds();
    Fire(mHeightChangedSignal, getHeight());
    Fire(mWidthChangedSignal, getWidth());
}

void SmartComponent::UpdateDrawablesBounds()
{
    SetSize(getWidth(), getHeight());
    for (const std::unique_ptr<IDrawable>& drawable : mDrawables)
        drawable->SetSize(getWidth(), getHeight());
}

void SmartComponent::UpdateScale()
{
    for (ChildEntry& entry : mChildren)
        if (SmartComponent* child = entry.Get())
            child->UpdateScale();
}

void SmartComponent::SetResizeMode(bool followsParentSize, bool scaledAbsoluteBounds)
{
    mIsResizing = followsParentSize;
    mUsingScale = scaledAbsoluteBounds;
}

void SmartComponent::SetComponentSize(int width, int height)
{
    setBounds(getX(), getY(), width, height);
}

void SmartComponent::SetHeight(int height)
{
    setBounds(getX(), getY(), getWidth(), height);
}

void SmartComponent::SetWidth(int width)
{
    setBounds(getX(), getY(), width, getHeight());
}

int SmartComponent::GetScreenSpaceBelow()
{
    return GetWindowMetrics(getScreenPosition()).mUserArea.getHeight() - getY();
}

float SmartComponent::GetScale() const
{
    return mRenderContext ? mRenderContext->mUIScale.load() : 1.0f;
}

juce::Rectangle<int> SmartComponent::GetScaledBounds() const
{
    return getBounds().transformedBy(juce::AffineTransform::scale(GetScale()));
}

void SmartComponent::SetUrl(const std::string& url)
{
    mUrl = url;
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

bool SmartComponent::IsHovered() const
{
    return isMouseOver(false) || mForceHover;
}

bool SmartComponent::IsReleasedOver(const juce::MouseEvent& event)
{
    return mForceHover || reallyContains(event.getEventRelativeTo(this).position, true);
}

bool SmartComponent::NeedsOpenGLRendering() const
{
    if (IsOpenGLRendered())
        return true;
    return std::any_of(mChildren.begin(), mChildren.end(), [](const ChildEntry& entry) {
        const SmartComponent* child = entry.Get();
        return child && child->isVisible() && child->NeedsOpenGLRendering();
    });
}

void SmartComponent::SetText(const std::string& text)
{
    if (text == mText)
        return;
    mText = text;
    Fire(mTextChangedSignal, text);
    Fire(mTextChangedVoidSignal);
}

void SmartComponent::SetSkin(const std::string& skin)
{
    NorvaneImageManager& images = NorvaneImageManager::GetInstance();
    if (images.GetSkin() != skin)
        images.SetSkin(skin);
    UpdateSkin();
    repaint();
}

void SmartComponent::UpdateSkin()
{
    const std::string skin = NorvaneImageManager::GetInstance().GetSkin();
    if (!mTextColourStyle.empty())
        SetTextColour(AColour::GetInstance().GetSkinColour(skin, mTextColourStyle));
    for (const std::unique_ptr<IDrawable>& drawable : mDrawables)
        drawable->ApplySkin(skin);
    for (ChildEntry& entry : mChildren)
        if (SmartComponent* child = entry.Get())
            child->UpdateSkin();
    repaint();
}

// ---------------------------------------------------------------------------
// Children

void SmartComponent::AddChildComponent(SmartComponent* child)
{
    if (!child)
        return;
    ChildEntry entry;
    entry.mName = child->getName().toStdString();
    entry.mChild = child;
    entry.mChildLife = child->GetLifeWatch();
    entry.mRelX = Relative(child->getX(), getWidth());
    entry.mRelY = Relative(child->getY(), getHeight());
    entry.mRelWidth = Relative(child->getWidth(), getWidth());
    entry.mRelHeight = Relative(child->getHeight(), getHeight());
    if (child->mUsingScale) {
        entry.mAbsX = child->getX();
        entry.mAbsY = child->getY();
        entry.mAbsWidth = child->getWidth();
        entry.mAbsHeight = child->getHeight();
    }
    mLastChildName = entry.mName;
    mChildren.push_back(std::move(entry));
}

void SmartComponent::DeleteChild(ChildEntry& entry)
{
    if (SmartComponent* child = entry.Get())
        delete child;
    entry.mChild = nullptr;
    entry.mChildLife.Reset();
}

SmartComponent* SmartComponent::ReleaseChildComponent(const std::string& name)
{
    const auto found =
        std::find_if(mChildren.begin(), mChildren.end(), [&](const ChildEntry& entry) { return entry.mName == name; });
    if (found == mChildren.end())
        return nullptr;
    SmartComponent* child = found->Get();
    mChildren.erase(found);
    return child;
}

void SmartComponent::ClearChildComponents()
{
    // Entries leave the list before their child goes: a child's destructor may
    // look at its parent.
    std::vector<ChildEntry> children = std::move(mChildren);
    mChildren.clear();
    for (ChildEntry& entry : children)
        DeleteChild(entry);
}

SmartComponent* SmartComponent::GetChildComponentAt(unsigned index) const
{
    return index < mChildren.size() ? mChildren[index].Get() : nullptr;
}

SmartComponent* SmartComponent::GetChildComponent(std::string name, bool recursive, int depth)
{
    for (const ChildEntry& entry : mChildren)
        if (entry.mName == name)
            if (SmartComponent* child = entry.Get())
                return child;
    bool searched = false;
    if (recursive) {
        for (size_t i = 0; i < mChildren.size(); ++i) {
            SmartComponent* child = mChildren[i].Get();
            if (!child)
                continue;
            searched = true;
            if (SmartComponent* found = child->GetChildComponent(name, true, depth + static_cast<int>(i)))
                return found;
        }
    }
    if (depth == 0 && !searched)
        NV_LOG("gui", kLogInfo, "Child ", name, " not found for component ", getName().toStdString(),
               " - recursive search : ", recursive ? 1 : 0);
    return nullptr;
}

SmartComponent* SmartComponent::GetChildByStoredName()
{
    return GetChildComponent(mLastChildName, false, 0);
}

void SmartComponent::SetChildRelBounds(const SmartComponent* child, int x, int y, int width, int height)
{
    for (ChildEntry& entry : mChildren) {
        if (entry.mChild != child || !entry.Get())
            continue;
        entry.mRelX = Relative(x, mAreaWidth);
        entry.mRelY = Relative(y, mAreaHeight);
        entry.mRelWidth = Relative(width, mAreaWidth);
        entry.mRelHeight = Relative(height, mAreaHeight);
        entry.mAbsX = x;
        entry.mAbsY = y;
        entry.mAbsWidth = width;
        entry.mAbsHeight = height;
    }
}

// ---------------------------------------------------------------------------
// Listeners

void SmartComponent::AddListener(ISmartComponentListener* listener)
{
    if (!listener)
        return;
    NV_LOG("gui", kLogDebug, "Add Listeners for widget ", getName().toStdString(), " : ", listener->GetName());
    // An entry left by a destroyed listener at the same address is replaced.
    mListeners[listener] = listener->GetLifeWatch();
    listener->Joined(this);
}

void SmartComponent::RemoveListener(ISmartComponentListener* listener)
{
    const auto found = mListeners.find(listener);
    if (found == mListeners.end())
        return;
    // The entry of a destroyed listener goes without a word to it.
    const bool alive = found->second.IsAlive();
    mListeners.erase(found);
    if (!alive)
        return;
    NV_LOG("gui", kLogDebug, "Remove Listeners for widget ", getName().toStdString(), " : ", listener->GetName());
    listener->Left(this);
}

void SmartComponent::ForgetListener(const ISmartComponentListener* listener, const std::string& name)
{
    const auto found = mListeners.find(const_cast<ISmartComponentListener*>(listener));
    if (found == mListeners.end())
        return;
    NV_LOG("gui", kLogDebug, "Remove Listeners for widget ", getName().toStdString(), " : ", name);
    mListeners.erase(found);
}

bool SmartComponent::HasListener(const ISmartComponentListener* listener) const
{
    const auto found = mListeners.find(const_cast<ISmartComponentListener*>(listener));
    return found != mListeners.end() && found->second.IsAlive();
}

// ---------------------------------------------------------------------------
// Signals and slots

template <typename Sig> void SmartComponent::MakeSignal(std::unique_ptr<Signal<Sig>>& signal, const std::string& name)
{
    signal = std::make_unique<Signal<Sig>>();
    RegisterSignal<Sig>(name, signal.get());
}

bool SmartComponent::CreateSignal(const std::string& name)
{
    if (name == "ComponentChanged")
        MakeSignal(mComponentChangedSignal, name);
    else if (name == "MouseDown")
        MakeSignal(mMouseDownSignal, name);
    else if (name == "MouseDownVoid")
        MakeSignal(mMouseDownVoidSignal, name);
    else if (name == "MouseUpVoid")
        MakeSignal(mMouseUpVoidSignal, name);
    else if (name == "MouseDoubleClickVoid")
        MakeSignal(mMouseDoubleClickVoidSignal, name);
    else if (name == "IsVisible")
        MakeSignal(mIsVisibleSignal, name);
    else if (name == "IsNotVisible")
        MakeSignal(mIsNotVisibleSignal, name);
    else if (name == "VisibilityChanged")
        MakeSignal(mVisibilityChangedSignal, name);
    else if (name == "SwitchToVisible")
        MakeSignal(mSwitchToVisibleSignal, name);
    else if (name == "SwitchToNotVisible")
        MakeSignal(mSwitchToNotVisibleSignal, name);
    else if (name == "HeightChanged")
        MakeSignal(mHeightChangedSignal, name);
    else if (name == "WidthChanged")
        MakeSignal(mWidthChangedSignal, name);
    else if (name == "ComponentDraggedY")
        MakeSignal(mComponentDraggedYSignal, name);
    else if (name == "TextChanged")
        MakeSignal(mTextChangedSignal, name);
    else if (name == "TextChangedVoid")
        MakeSignal(mTextChangedVoidSignal, name);
    else
        return false;
    return true;
}

void SmartComponent::ColourSlot(const std::string& name, juce::Colour SmartComponent::*field)
{
    RegisterSlot<void(const std::string&)>(name, [this, field](const std::string& text) {
        this->*field = ParseColour(text);
        repaint();
    });
}

bool SmartComponent::CreateSlot(const std::string& name)
{
    using Text = void(const std::string&);
    if (name == "SetSkin") {
        RegisterSlot<Text>(name, [this](const std::string& skin) { SetSkin(skin); });
    } else if (name == "UpdateOnColorChanged") {
        RegisterSlot<void()>(name, [this] { UpdateOnColorChanged(); });
    } else if (name == "SetText") {
        RegisterSlot<Text>(name, [this](const std::string& text) {
            SetText(text);
            repaint();
        });
    } else if (name == "SetTextColor") {
        RegisterSlot<Text>(name, [this](const std::string& text) {
            SetTextColour(ParseColour(text));
            repaint();
        });
    } else if (name == "SetBackgroundColor") {
        ColourSlot(name, &SmartComponent::mBgColour);
    } else if (name == "SetForegroundColor") {
        ColourSlot(name, &SmartComponent::mForegroundColour);
    } else if (name == "SetBorderColor") {
        ColourSlot(name, &SmartComponent::mBorderColour);
    } else if (name == "OpenComponent") {
        RegisterSlot<Text>(name, [this](const std::string& text) { Open(text); });
    } else if (name == "CloseComponent") {
        RegisterSlot<Text>(name, [this](const std::string& text) { Close(text); });
    } else if (name == "OpenComponentVoid") {
        RegisterSlot<void()>(name, [this] { Open({}); });
    } else if (name == "CloseComponentVoid") {
        RegisterSlot<void()>(name, [this] { Close({}); });
    } else if (name == "OpenOrCloseVoid") {
        RegisterSlot<void()>(name, [this] { CloseOrOpen(isVisible() ? 1 : 0); });
    } else if (name == "OpenOrClose") {
        RegisterSlot<void(int)>(name, [this](int value) { OpenOrClose(value); });
    } else if (name == "CloseOrOpen") {
        RegisterSlot<void(int)>(name, [this](int value) { CloseOrOpen(value); });
    } else if (name == "SetHeight") {
        RegisterSlot<void(int)>(name, [this](int value) { SetHeight(value); });
    } else if (name == "SetWidth") {
        RegisterSlot<void(int)>(name, [this](int value) { SetWidth(value); });
    } else if (name == "SimulateMouseDown") {
        RegisterSlot<void()>(name, [this] {
            const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
            const juce::Time now = juce::Time::getCurrentTime();
            const juce::MouseEvent event(source, {}, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation,
                                         juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                         juce::MouseInputSource::defaultTiltY, this, this, now, {}, now, 1, false);
            mouseDown(event);
        });
    } else if (name == "SetEnabled") {
        RegisterSlot<void(int)>(name, [this](int value) { setEnabled(value > 0); });
    } else if (name == "SetDisabled") {
        RegisterSlot<void(int)>(name, [this](int value) { setEnabled(value < 1); });
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Drawables and image attributes

void SmartComponent::AddDrawable(std::unique_ptr<IDrawable> drawable)
{
    if (drawable)
        mDrawables.push_back(std::move(drawable));
}

int SmartComponent::ImageAttributeIndex(const std::string& attribute) const
{
    for (size_t i = 0; i < mImageAttributes.size(); ++i)
        if (mImageAttributes[i].first == attribute)
            return static_cast<int>(i);
    return -1;
}

bool SmartComponent::LoadImageStripAttribute(const std::string& attribute, const std::string& imageName,
                                             bool warnWhenMissing)
{
    if (imageName.empty())
        return false;
    NorvaneImageManager& images = NorvaneImageManager::GetInstance();
    std::string located;
    if (!images.FindImageFile(imageName, located, false, warnWhenMissing))
        return false;
    const int index = ImageAttributeIndex(attribute);
    if (index >= 0)
        mImageAttributes[static_cast<size_t>(index)].second = located;
    else if (!images.ResolveImagePath(located).empty())
        mImageAttributes.emplace_back(attribute, located);
    return true;
}

bool SmartComponent::SetImageStripAttribute(const std::string& attribute, const std::string& imageName)
{
    if (imageName.empty())
        return false;
    NorvaneImageManager& images = NorvaneImageManager::GetInstance();
    std::string located;
    if (!images.FindImageFile(imageName, located, true, true))
        return false;
    if (ImageAttributeIndex(attribute) >= 0)
        images.ReloadImageStrip(located);
    else
        mImageAttributes.emplace_back(attribute, located);
    return true;
}

void SmartComponent::RemoveBackgroundImage()
{
    const int index = ImageAttributeIndex("bg-image");
    if (index >= 0)
        mImageAttributes.erase(mImageAttributes.begin() + index);
}

juce::Image* SmartComponent::GetImageAttribute(const std::string& attribute)
{
    const int index = ImageAttributeIndex(attribute);
    if (index < 0)
        return nullptr;
    const std::string& file = mImageAttributes[static_cast<size_t>(index)].second;
    NorvaneImageManager& images = NorvaneImageManager::GetInstance();
    if (juce::Image* image = images.FindCachedImage(file))
        return image;
    images.ReloadImage(file);
    return images.FindCachedImage(file);
}

bool SmartComponent::GetImageAttributeSize(const std::string& attribute, int& width, int& height) const
{
    const int index = ImageAttributeIndex(attribute);
    if (index < 0)
        return false;
    NorvaneImageManager& images = NorvaneImageManager::GetInstance();
    return NorvaneImageManager::ReadImageFileSize(
        images.ResolveImagePath(mImageAttributes[static_cast<size_t>(index)].second), width, height);
}

juce::Image SmartComponent::GetImageStripAttribute(const std::string& attribute, int frame)
{
    const int index = ImageAttributeIndex(attribute);
    if (index < 0)
        return {};
    return NorvaneImageManager::GetInstance().GetImageStrip(mImageAttributes[static_cast<size_t>(index)].second, frame);
}

std::string SmartComponent::GetImageAttributeValue() const
{
    const int index = ImageAttributeIndex("bg-image");
    return index < 0 ? std::string() : mImageAttributes[static_cast<size_t>(index)].second;
}

void SmartComponent::FitToImage(const std::string& attribute)
{
    int width = 0;
    int height = 0;
    if (!GetImageAttributeSize(attribute, width, height))
        return;
    setBounds(getX(), getY(), getWidth() <= 0 ? width : getWidth(), getHeight() <= 0 ? height : getHeight());
}

void SmartComponent::CreateOffscreenImage()
{
    mFrameGraphics.reset();
    mFrameImage =
        std::make_unique<juce::Image>(juce::Image::ARGB, std::max(1, getWidth()), std::max(1, getHeight()), true);
    mFrameGraphics = std::make_unique<juce::Graphics>(*mFrameImage);
}

void SmartComponent::ReleaseOffscreenImage()
{
    mFrameGraphics.reset();
    mFrameImage.reset();
}

SmartComponent* SmartComponent::FindSmartAncestor() const
{
    for (juce::Component* parent = getParentComponent(); parent; parent = parent->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(parent))
            return smart;
    return nullptr;
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
