/*
 * Builds a two-state button from an XML node, keeps an on look and an off look for it, and paints
 * it with optional state images and a glyph icon. Create reads the node into plain records and
 * applies them; UpdateAfterChildrenLoading later takes the colours then in place as the off look
 * and fills unset on colours from them. Slots and mouse handlers change the state through
 * SetToggleState, which swaps texts and colours before it emits signals. A signal handler may
 * delete the button, so SetToggleState and the click handlers test a LifeWatch before they touch
 * it again.
 */
#include "widgets/Button.h"

#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/AColour.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/ElementReader.h"

#include "AFont.h"
#include "CException.h"
#include "CLog.h"
#include "Params/XmlDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kIconFont = "fontawesome-webfont.ttf";
constexpr int kDefaultIconMargin = 8;

// A colour attribute that may not be transparent white, the value meaning "unset".
juce::Colour SetColourAttribute(const ElementReader& read, const char* name, int line)
{
    const juce::Colour colour = read.Colour(name, NoColour);
    // An absent attribute passes through as NoColour, which later code tests as "not given". A
    // written value equal to it could not be told apart, hence the exception.
    if (read.Has(name) && colour == NoColour)
        throw CException(std::string("Cannot use transparentwhite colour for attribute ") + name + " on component " +
                             read.ElementName() + "as it is the default value",
                         "Norvane::JuceNorvaneLib::Button::GetToggleAttribute", line);
    return colour;
}

} // namespace

Button::Button(const std::string& name, bool toggle) : SmartComponent(name), mToggle(toggle)
{
    RegisterSignal<void(int)>("ToggleStateChanged", &mToggleStateChanged);
    RegisterSignal<void(int)>("ToggleStateChangedInverted", &mToggleStateChangedInverted);
    RegisterSignal<void()>("ToggleOn", &mToggleOn);
    RegisterSignal<void()>("ToggleOff", &mToggleOff);
    RegisterSignal<void(int)>("ToggleStatus", &mToggleStatus);

    // The toggle slots go through SetToggleState, so texts, colours and signals follow. Asking for
    // the state the button already has emits ToggleStatus alone.
    RegisterSlot<void()>("SwitchOn", [this] { SetToggleState(true); });
    RegisterSlot<void()>("SwitchOff", [this] { SetToggleState(false); });
    RegisterSlot<void()>("InverseToggleState", [this] { SetToggleState(!mToggleState); });
    RegisterSlot<void(int)>("ChangeToggleState", [this](int on) { SetToggleState(on != 0); });
    RegisterSlot<void(const std::string&)>("SetTextColorInactive", [this](const std::string& text) {
        juce::Colour colour;
        // An unreadable colour leaves the button as it was; ReadSlotColour has already logged it.
        if (!ReadSlotColour("SetTextColorInactive", text, colour))
            return;
        SetTextColorInactive(colour);
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetTextColorActive", [this](const std::string& text) {
        juce::Colour colour;
        if (!ReadSlotColour("SetTextColorActive", text, colour))
            return;
        SetTextColorActive(colour);
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetBackgroundColorInactive", [this](const std::string& text) {
        juce::Colour colour;
        // No repaint is needed here, as SetBackgroundColorInactive asks for one itself, unlike the
        // two text colour setters.
        if (ReadSlotColour("SetBackgroundColorInactive", text, colour))
            SetBackgroundColorInactive(colour);
    });
}

Button::~Button()
{
    EndLife();
}

Button* Button::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    // Read before construction because the constructor needs mToggle. The unique_ptr frees the
    // button if applying the attributes throws, for instance on a missing image; on success the
    // caller receives the raw pointer and owns it.
    const ButtonToggleAttributes attributes = GetToggleAttribute(node, context);
    auto button = std::make_unique<Button>(name, attributes.mToggle);
    button->SetToggleAttributes(attributes);
    if (ElementName(node) == "icon-button")
        button->SetIconAttributes(GetIconAttribute(node, context));
    return button.release();
}

std::unique_ptr<SmartComponent> Button::Make(const std::string& name, bool toggle)
{
    return std::make_unique<Button>(name, toggle);
}

ButtonToggleAttributes Button::GetToggleAttribute(const XmlNode* node, UIBuilderContext& context)
{
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    ButtonToggleAttributes record;
    if (read.Has("img-path")) {
        // With a prefix of "play" this gives playOn.png, playOff.png, playHoverOn.png and
        // playHoverOff.png. With no-hover-img set, the hover names equal the plain ones.
        const std::string prefix = read.Resolved("img-path");
        const std::string hover = read.Bool("no-hover-img", false) ? "" : "Hover";
        record.mImageOn = prefix + "On.png";
        record.mImageOff = prefix + "Off.png";
        record.mImageHoverOn = prefix + hover + "On.png";
        record.mImageHoverOff = prefix + hover + "Off.png";
    }
    // The order sets the precedence: img-on and img-off override img-path for both the plain and
    // the hover image, and the img-hover attributes, read after them, override the hover image
    // alone.
    if (read.Has("img-on"))
        record.mImageOn = record.mImageHoverOn = read.Resolved("img-on");
    if (read.Has("img-off"))
        record.mImageOff = record.mImageHoverOff = read.Resolved("img-off");
    if (read.Has("img-disable"))
        record.mImageDisable = read.Resolved("img-disable");
    if (read.Has("img-hover-off"))
        record.mImageHoverOff = read.Resolved("img-hover-off");
    if (read.Has("img-hover-on"))
        record.mImageHoverOn = read.Resolved("img-hover-on");
    if (const XmlAttribute* monostable = read.Find("monostable")) {
        // A momentary button does not latch: it goes on at the press, and mouseUp puts it back to
        // off.
        const bool momentary = XmlTools::ReadBoolAttribute(monostable, read.ElementName(), &context.mConstants);
        record.mToggle = !momentary;
        if (momentary)
            record.mTriggerOnMouseDown = true;
    }
    // The record's present value serves as the default, so the press trigger set by monostable
    // stays unless istrigonmousedown says otherwise.
    record.mRightClickOnly = read.Bool("right-click-only", record.mRightClickOnly);
    record.mTriggerOnMouseDown = read.Bool("istrigonmousedown", record.mTriggerOnMouseDown);
    record.mTextActive = read.Raw("text-active");
    record.mIconTextActive = read.Raw("icon-text-active");
    record.mTextColourActive = SetColourAttribute(read, "text-color-active", __LINE__);
    record.mTextColourHover = SetColourAttribute(read, "text-color-hover", __LINE__);
    record.mBackgroundActive = SetColourAttribute(read, "bg-active-color", __LINE__);
    record.mBorderActive = SetColourAttribute(read, "border-active-color", __LINE__);
    record.mBorderHover = SetColourAttribute(read, "border-hover-color", __LINE__);
    record.mHoverActive = SetColourAttribute(read, "hover-active-color", __LINE__);
    return record;
}

void Button::SetToggleAttributes(const ButtonToggleAttributes& attributes)
{
    const std::pair<const char*, const std::string*> images[] = {
        {"img-on", &attributes.mImageOn},
        {"img-off", &attributes.mImageOff},
        {"img-hover-on", &attributes.mImageHoverOn},
        {"img-hover-off", &attributes.mImageHoverOff},
        {"img-disable", &attributes.mImageDisable},
    };
    for (const auto& [attribute, file] : images)
        if (!file->empty() && !LoadImageStripAttribute(attribute, *file, true))
            throw CException("Can't find image for button " + getName().toStdString(),
                             "Norvane::JuceNorvaneLib::Button::SetToggleAttributes", __LINE__);
    FitToImage("img-on");
    mClickOnMouseDown = attributes.mTriggerOnMouseDown;

    // The three custom flags make SetToggleState pick colours from on and off pairs. Just the on
    // half is known here; UpdateAfterChildrenLoading supplies the off half, so it has to run
    // before the first toggle.
    mCustomTextColours = true;
    mTextColourOn = attributes.mTextColourActive;
    if (mToggleState)
        SetTextColour(mTextColourOn);
    mTextColourHover = attributes.mTextColourHover;
    mCustomBackgroundColours = true;
    mBackgroundOn = attributes.mBackgroundActive;
    if (mToggleState)
        mBgColour = mBackgroundOn;
    mCustomBorderColours = true;
    mBorderOn = attributes.mBorderActive;
    mBorderHover = attributes.mBorderHover;
    mTextActive = attributes.mTextActive;
    mIconTextActive = attributes.mIconTextActive;
    mRightClickOnly = attributes.mRightClickOnly;
    mHoverActive = attributes.mHoverActive;
}

ButtonIconAttributes Button::GetIconAttribute(const XmlNode* node, UIBuilderContext& context)
{
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    ButtonIconAttributes record;
    record.mHasIcon = true;
    record.mIconFontName = kIconFont;
    if (read.Has("icon-font"))
        record.mIconFontName = read.Resolved("icon-font");
    if (read.Has("icon-fontsize"))
        record.mIconSizeRead = record.mIconSize = static_cast<float>(read.Number("icon-fontsize"));
    record.mIconText = read.Raw("icon-text");
    if (read.Has("icon-margin")) {
        // Margins given in the XML are pixels. The cleared flag tells UpdateTextLayout to turn
        // them into fractions of the width once a width is known.
        record.mMarginsRelative = false;
        // icon-margin sets both sides, so a one-sided margin beside it would be ambiguous and is
        // refused.
        if (read.Has("icon-margin-before") || read.Has("icon-margin-after"))
            throw CException(read.ElementName() +
                                 ": Can't set icon-margin if icon-margin-before or icon-margin-after is set.",
                             "Norvane::JuceNorvaneLib::Button::GetIconAttribute", __LINE__);
        record.mMarginBefore = record.mMarginAfter = static_cast<float>(read.Number("icon-margin"));
    } else {
        if (read.Has("icon-margin-before")) {
            record.mMarginsRelative = false;
            record.mMarginBefore = static_cast<float>(read.Number("icon-margin-before"));
        }
        if (read.Has("icon-margin-after")) {
            record.mMarginsRelative = false;
            record.mMarginAfter = static_cast<float>(read.Number("icon-margin-after"));
        }
    }
    record.mVerticalIcon = read.Bool("vertical-icon", false);
    record.mTextBeforeIcon = read.Bool("text-before-icon", false);
    return record;
}

void Button::SetIconAttributes(const ButtonIconAttributes& attributes)
{
    mIcon = attributes;
    // Without a positive icon size the glyph takes the height of the text font.
    const float height = mIcon.mIconSize > 0.0f ? mIcon.mIconSize : GetFont().getHeight();
    mIcon.mIconFont = AFont::GetInstance().GetTypeface(mIcon.mIconFontName).withHeight(height);
    UpdateTextLayout();
    // Create calls this after SetToggleAttributes, so these values replace what was there: opaque
    // black behind the button and a faint white hover tint. The black also becomes the off
    // background if nothing changes mBgColour before UpdateAfterChildrenLoading.
    mCorners = kCornerAll;
    mHoverColour = juce::Colour(0x44FFFFFFu);
    setRepaintsOnMouseActivity(true);
    mBgColour = juce::Colour(0xFF000000u);
    mDisableColour = juce::Colours::white.withAlpha(0.5f);
}

// ---------------------------------------------------------------------------
// State

void Button::SetToggleState(bool on)
{
    // The watch outlives the button, so it can still be asked after a callback has deleted it.
    const LifeWatch self = GetLifeWatch();
    const bool changes = on != mToggleState;
    if (changes) {
        // Turning on stores the shown text and shows the active one; turning off puts the stored
        // text back. A text set while the button is on is therefore replaced at the next switch to
        // off.
        const auto swap = [on](std::string& shown, std::string& saved, const std::string& active) {
            if (on) {
                saved = shown;
                shown = active;
            } else {
                shown = saved;
            }
        };
        // Given icon-text-active, the label and the glyph are swapped separately, each with its
        // own saved text. Given text-active alone, a plain button swaps its label, while an icon
        // button swaps its glyph and keeps the label; mSavedOffText then holds the glyph.
        if (!mIconTextActive.empty()) {
            if (!mTextActive.empty()) {
                // The swap works on a copy so that the new label goes through the base SetText
                // instead of being written straight into mText.
                std::string text = mText;
                swap(text, mSavedOffText, mTextActive);
                SmartComponent::SetText(text);
            }
            if (mIcon.mHasIcon)
                swap(mIcon.mIconText, mSavedOffIconText, mIconTextActive);
            UpdateTextLayout();
        } else if (!mTextActive.empty()) {
            if (!mIcon.mHasIcon) {
                std::string text = mText;
                swap(text, mSavedOffText, mTextActive);
                SmartComponent::SetText(text);
            } else {
                swap(mIcon.mIconText, mSavedOffText, mTextActive);
                UpdateTextLayout();
            }
        }
    }
    if (!self.IsAlive())
        return;
    // Colours are applied even when the state stays the same, so a repeated call restores the look
    // that belongs to the state.
    if (mCustomTextColours)
        ApplyStateColours(on);
    if (mCustomBackgroundColours) {
        mBgColour = on ? mBackgroundOn : mBackgroundOff;
        // The off hover colour is saved once, on the first call. Saving it on later calls could
        // store the on colour, and the button would never get its off tint back.
        if (!mHoverColourSaved) {
            mSavedHoverColour = mHoverColour;
            mHoverColourSaved = true;
        }
        if (on)
            mHoverColour = mHoverActive != NoColour ? mHoverActive : mBackgroundOn;
        else
            mHoverColour = mSavedHoverColour;
        // A fully transparent hover tint shows nothing, so mouse moves need not cause repaints.
        setRepaintsOnMouseActivity(mHoverColour.getAlpha() != 0);
    }
    if (mCustomBorderColours)
        mBorderColour = on ? mBorderOn : mBorderOff;
    if (changes) {
        // Stored before the first signal so that handlers that ask for the state see the new one.
        // Each emission may end the button's life, which is why a check follows each one before
        // the next member is used.
        mToggleState = on;
        mToggleStateChanged(mToggleState ? 1 : 0);
        if (!self.IsAlive())
            return;
        mToggleStateChangedInverted(mToggleState ? 0 : 1);
        if (!self.IsAlive())
            return;
        if (mToggleState)
            mToggleOn();
        else
            mToggleOff();
        if (!self.IsAlive())
            return;
        NotifyListeners([this](ISmartComponentListener* l) { l->onSmartComponentToggled(this); });
        if (!self.IsAlive())
            return;
        repaint();
    }
    // Emitted for unchanged states too, so a receiver can be brought up to date by setting the
    // same state again. Nothing touches the button after it.
    mToggleStatus(mToggleState ? 1 : 0);
}

void Button::ApplyStateColours(bool on)
{
    SetTextColour(on ? mTextColourOn : mTextColourOff);
    // The disabled colour is applied last and so wins over both state colours, but only if one was
    // given.
    if (mTextDisableColour != NoColour && !IsEnabledInTree())
        SetTextColour(mTextDisableColour);
}

void Button::SetTextColorInactive(juce::Colour colour)
{
    mTextColourOff = colour;
    mCustomTextColours = true;
    // The colour shows at once only when the button is off; otherwise it waits for the next switch
    // to off.
    if (!mToggleState)
        SetTextColour(colour);
}

void Button::SetTextColorActive(juce::Colour colour)
{
    mTextColourOn = colour;
    mCustomTextColours = true;
    if (mToggleState)
        SetTextColour(colour);
}

void Button::SetBackgroundColorInactive(juce::Colour colour)
{
    mBackgroundOff = colour;
    mCustomBackgroundColours = true;
    if (!mToggleState)
        mBgColour = colour;
    repaint();
}

bool Button::ReadSlotColour(const std::string& slot, const std::string& text, juce::Colour& colour) const
{
    // Accepts one to eight hexadecimal digits with an optional 0x: "0xFF8800" is passed on as
    // "FF8800", while "#FF8800" is refused for its first character. On failure the caller's colour
    // is left untouched.
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    const bool hexadecimal = !digits.empty() && digits.size() <= 8 &&
                             std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(c) != 0; });
    if (hexadecimal) {
        try {
            colour = AColour::HexToArgb(digits);
            // A conversion that throws ends in the same log line and false result as malformed
            // text.
            return true;
        } catch (const std::exception&) {
        }
    }
    NV_LOG("gui", kLogError, "[", slot, "] not a hexadecimal colour : '", text, "' on button ", getName().toStdString(),
           ", the colour is kept");
    return false;
}

void Button::SetIconText(const std::string& text)
{
    mIcon.mIconText = text;
    UpdateTextLayout();
}

void Button::SetIconHeight(float pixels)
{
    // A height set in pixels stops UpdateTextLayout from rescaling the glyph when the width
    // changes.
    mIconSizeRelative = false;
    mIcon.mIconSize = pixels;
    if (mIcon.mIconFont.getHeight() != pixels)
        mIcon.mIconFont = mIcon.mIconFont.withHeight(pixels);
    UpdateTextLayout();
}

// ---------------------------------------------------------------------------
// Builder hooks

void Button::UpdateAfterChildrenLoading()
{
    // The base colours must be final by now, for they become the off look. An on colour that is
    // still NoColour copies them, so that part looks the same in both states.
    mTextColourOff = mTextColour;
    if (mTextColourOn == NoColour)
        mTextColourOn = mTextColour;
    mBackgroundOff = mBgColour;
    if (mBackgroundOn == NoColour)
        mBackgroundOn = mBgColour;
    mBorderOff = mBorderColour;
    if (mBorderOn == NoColour)
        mBorderOn = mBorderColour;
    // enablementChanged restores this foreground when the button is enabled again.
    mNormalForeground = mForegroundColour;
    if (mIcon.mHasIcon && getWidth() > 0) {
        const float width = static_cast<float>(getWidth());
        // The size becomes a fraction of the width: 20 pixels on a width of 100 is kept as 0.2,
        // which gives 30 at a width of 150. A second call would divide the fraction again, so this
        // step must run just once. At zero width the size stays in pixels.
        mIcon.mIconSize = mIcon.mIconSize > 0.0f ? mIcon.mIconSize / width : GetFont().getHeight() / width;
        mIconSizeRelative = true;
    }
    UpdateTextLayout();
}

void Button::InitAfterAllGUILoaded(SmartComponent* rootView)
{
    // The whole interface exists by now, so connected receivers learn the starting state without
    // waiting for a toggle.
    mToggleStatus(mToggleState ? 1 : 0);
}

void Button::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    UpdateTextLayout();
}

void Button::UpdateTextLayout()
{
    const int width = getWidth();
    const int height = getHeight();
    // The layout puts the icon box in pixels and the text box in fractions of the component. It
    // waits for a width because margins and text positions are divided by it.
    if (!mIcon.mHasIcon || width == 0)
        return;
    const float w = static_cast<float>(width);
    if (mIconFollowsWidth && mIconSizeRelative && mIcon.mIconSize > 0.0f &&
        mIcon.mIconFont.getHeight() != w * mIcon.mIconSize)
        mIcon.mIconFont = mIcon.mIconFont.withHeight(w * mIcon.mIconSize);
    // Pixel margins become fractions once, and the flag keeps later calls from dividing them
    // again: 8 pixels on a width of 80 become 0.1, hence 16 pixels at a width of 160. A margin of
    // -1 means unset and keeps that value.
    if (!mIcon.mMarginsRelative) {
        if (mIcon.mMarginBefore != -1.0f)
            mIcon.mMarginBefore /= w;
        if (mIcon.mMarginAfter != -1.0f)
            mIcon.mMarginAfter /= w;
        mIcon.mMarginsRelative = true;
    }
    mIcon.mIconX = 0;
    mIcon.mIconY = 0;
    mIcon.mIconHeight = height;
    mTextH = 1.0f;
    if (mIcon.mIconText.empty()) {
        mIcon.mIconWidth = 0;
        mTextW = 1.0f - mTextX;
        return;
    }
    // Rounded up so that the box is not narrower than the glyph.
    const int glyph = static_cast<int>(
        std::ceil(mIcon.mIconFont.getStringWidthFloat(juce::String::fromUTF8(mIcon.mIconText.c_str()))));
    if (mText.empty()) {
        mIcon.mIconWidth = glyph;
        // With no label, an icon without a margin before it is centred: a 16 pixel glyph on a
        // width of 40 starts at 12.
        mIcon.mIconX = mIcon.mMarginBefore == -1.0f ? (width - glyph) / 2 : static_cast<int>(w * mIcon.mMarginBefore);
        return;
    }
    // Icon and text are stacked in boxes of half the height that overlap a little. At a height of
    // 40 the upper box runs from 4 to 24 and the lower one from 18 to 38; text-before-icon decides
    // which holds the text. Margins play no part here.
    if (mIcon.mVerticalIcon) {
        mIcon.mIconHeight = height / 2;
        mIcon.mIconWidth = glyph;
        mIcon.mIconX = (width - glyph) / 2;
        mTextX = 0.0f;
        mTextW = 1.0f;
        mTextH = 0.5f;
        if (mIcon.mTextBeforeIcon) {
            mTextY = 0.1f;
            mIcon.mIconY = static_cast<int>(height * 0.45);
        } else {
            mTextY = 0.45f;
            mIcon.mIconY = static_cast<int>(height * 0.1);
        }
        return;
    }
    const int before = mIcon.mMarginBefore == -1.0f ? kDefaultIconMargin : static_cast<int>(w * mIcon.mMarginBefore);
    const int after = mIcon.mMarginAfter == -1.0f ? kDefaultIconMargin : static_cast<int>(w * mIcon.mMarginAfter);
    if (mIcon.mTextBeforeIcon) {
        mTextX = 0.0f;
        // The icon is placed from the right edge. With a width of 100, a 16 pixel glyph and
        // margins of 8, it starts at 76 and the text gets 0.68 of the width, from the left edge.
        mIcon.mIconX = width - glyph - after;
        mIcon.mIconWidth = glyph;
        mTextW = static_cast<float>(width - glyph - after - before) / w;
    } else {
        // The margin is capped where the glyph would be centred: on a width of 30 a 16 pixel glyph
        // gets 7 instead of 8. The icon box starts at 0 and includes the margin, and
        // DrawStateImage aligns the glyph to its right end.
        const int margin = std::min(before, (width - glyph) / 2);
        mIcon.mIconWidth = margin + glyph;
        mTextX = static_cast<float>(margin + glyph + after) / w;
        mTextW = 1.0f - mTextX;
    }
}

// ---------------------------------------------------------------------------
// Painting

juce::Image* Button::GetImageForState(bool on)
{
    // A disabled button prefers img-disable; without one it falls through to the image for its
    // state.
    if (!IsEnabledInTree())
        if (juce::Image* disabled = GetImageAttribute("img-disable"))
            return disabled;
    const bool hovered = IsHovered();
    if (on)
        return GetImageAttribute(hovered ? "img-hover-on" : "img-on");
    return GetImageAttribute(hovered ? "img-hover-off" : "img-off");
}

void Button::PaintComponent(juce::Graphics& g)
{
    DrawStateImage(g, GetImageForState(mToggleState));
}

void Button::DrawStateImage(juce::Graphics& g, juce::Image* image)
{
    const int width = getWidth();
    const int height = getHeight();
    const bool enabled = IsEnabledInTree();
    const bool hovered = IsHovered();
    const bool down = isMouseButtonDown();
    if (image && image->isValid()) {
        const auto drawImage = [&](bool alphaFill) {
            // Stretches the whole image over the component. With alphaFill the image serves only
            // as a mask for the current colour, so a tint leaves its transparent parts clear.
            g.drawImage(*image, 0, 0, width, height, 0, 0, image->getWidth(), image->getHeight(), alphaFill);
        };
        const auto disabledTint = [&] {
            g.setColour(mDisableColour);
            drawImage(false);
            drawImage(true);
        };
        drawImage(false);
        if (!enabled) {
            disabledTint();
        } else if (hovered && !down && GetHoverColour().getAlpha() > 0) {
            g.setColour(GetHoverColour());
            // A mask with no opaque pixel would show no tint at all, so the whole area is filled
            // instead.
            if (NorvaneImageManager::IsImageFullyTransparent(image))
                g.fillRect(getLocalBounds());
            else
                drawImage(true);
        }
    }
    {
        // The state image carries the hover tint itself: the component's own
        // hover fill would also cover the image's transparent parts.
        const juce::Colour hover = mHoverColour;
        if (image && image->isValid())
            mHoverColour = NoColour;
        SmartComponent::PaintComponent(g);
        // Restored because the paint only borrows the member; mouseExit and SetToggleState read
        // the real hover colour.
        mHoverColour = hover;
    }
    // The glyph is drawn last, over the image and the base content. Its hover colour yields to the
    // on colour, the same rule mouseEnter applies to the label.
    if (mIcon.mHasIcon && !mIcon.mIconText.empty()) {
        const bool hoverText =
            mTextColourHover != NoColour && hovered && !down && enabled && !(mCustomTextColours && mToggleState);
        g.setColour(hoverText ? mTextColourHover : mTextColour);
        g.setFont(mIcon.mIconFont);
        g.drawText(juce::String::fromUTF8(mIcon.mIconText.c_str()),
                   juce::Rectangle<int>(mIcon.mIconX, mIcon.mIconY, mIcon.mIconWidth, mIcon.mIconHeight),
                   juce::Justification::centredRight, false);
    }
}

bool Button::hitTest(int x, int y)
{
    const bool inside = juce::Component::hitTest(x, y);
    if (mNoAlphaHitTest && inside)
        return true;
    // Tested against the plain image of the state, so the clickable shape does not change with
    // hovering or disabling.
    if (juce::Image* image = GetImageAttribute(mToggleState ? "img-on" : "img-off"); image && image->isValid()) {
        if (getWidth() <= 0 || getHeight() <= 0)
            return false;
        // Maps the point to an image pixel: on an image 200 wide shown at 100, x = 30 reads column
        // 60. A pixel whose alpha is below the threshold does not count as a hit.
        const int px = static_cast<int>(static_cast<double>(image->getWidth()) / getWidth() * x);
        const int py = static_cast<int>(static_cast<double>(image->getHeight()) / getHeight() * y);
        const float alpha = image->getPixelAt(px, py).getAlpha() / 255.0f;
        return alpha >= mAlphaHitTestThreshold && inside;
    }
    // Without an image, a button with a fully transparent background takes no clicks here.
    return mBgColour.getAlpha() != 0 && inside;
}

void Button::enablementChanged()
{
    repaint();
    // A state image gets its disabled look while painting, so the foreground is swapped only for
    // buttons without one.
    if (GetImageForState(mToggleState))
        return;
    mForegroundColour = IsEnabledInTree() ? mNormalForeground : mDisableColour;
    if (mTextDisableColour != NoColour)
        ApplyStateColours(mToggleState);
    repaint();
}

// ---------------------------------------------------------------------------
// Mouse

bool Button::HasDistinctHoverOffImage()
{
    juce::Image* hover = GetImageAttribute("img-hover-off");
    // Compares pointers, not pixels: two separate copies of the same picture count as distinct.
    return hover && hover != GetImageAttribute("img-off");
}

void Button::mouseDown(const juce::MouseEvent& event)
{
    if (!IsEnabledInTree())
        return;
    const LifeWatch self = GetLifeWatch();
    // The toggle may delete the button through its signals, hence the check before the base
    // handler runs.
    if (mClickOnMouseDown && (!mRightClickOnly || event.mods.isRightButtonDown()))
        SetToggleState(!mToggleState);
    if (self.IsAlive())
        SmartComponent::mouseDown(event);
}

void Button::mouseUp(const juce::MouseEvent& event)
{
    if (!IsEnabledInTree())
        return;
    const LifeWatch self = GetLifeWatch();
    // Comes before the test of where the mouse was released, so a momentary button pressed and
    // then dragged away still goes back to off.
    if (!mToggle)
        SetToggleState(false);
    if (!self.IsAlive() || !IsReleasedOver(event))
        return;
    // Latching buttons flip here only if the press has not already done so; otherwise one click
    // would toggle twice.
    if (!mClickOnMouseDown && mToggle && (!mRightClickOnly || event.mods.isRightButtonDown()))
        SetToggleState(!mToggleState);
    if (self.IsAlive())
        SmartComponent::mouseUp(event);
}

void Button::mouseEnter(const juce::MouseEvent& event)
{
    // A button that is on keeps its on colours under the mouse, and a disabled one keeps the
    // colours it has; only an enabled button that is off takes the hover text colour when custom
    // colours are in use.
    const bool showOn = mCustomTextColours && mToggleState;
    if (mTextColourHover != NoColour) {
        if (showOn)
            SetTextColour(mTextColourOn);
        else if (IsEnabledInTree())
            SetTextColour(mTextColourHover);
        repaint();
    }
    if (mBorderHover != NoColour) {
        if (mCustomBorderColours && mToggleState)
            mBorderColour = mBorderOn;
        else if (IsEnabledInTree())
            mBorderColour = mBorderHover;
        repaint();
    }
    if (HasDistinctHoverOffImage())
        repaint();
    SmartComponent::mouseEnter(event);
}

void Button::mouseExit(const juce::MouseEvent& event)
{
    // With no hover text or border colour there is nothing to restore, and a repaint is asked for
    // only if the tint or the image may have changed the look.
    if (mTextColourHover == NoColour && mBorderHover == NoColour) {
        if (mHoverColour != NoColour || HasDistinctHoverOffImage())
            repaint();
    } else {
        if (mTextColourHover != NoColour)
            SetTextColour(mCustomTextColours && mToggleState ? mTextColourOn : mTextColourOff);
        if (mBorderHover != NoColour)
            mBorderColour = mCustomBorderColours && mToggleState ? mBorderOn : mBorderOff;
        repaint();
    }
    SmartComponent::mouseExit(event);
}

} // namespace Norvane::JuceNorvaneLib
