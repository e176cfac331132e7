#include "KeyboardRuler.h"

#include "TyndalWidgetSupport.h"

#include "ArithmeticExpression.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Norvane::Tyndal {

namespace UI = JuceNorvaneLib::DeclarativeUI;

KeyboardRuler* KeyboardRuler::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    const UI::ParametersAttributes parameters(node, name, context);
    int32_t style = kKeyboard;
    float height = 0.1f;
    const UI::XmlAttribute* styleAttribute = UI::FindAttribute("style", node, nullptr);
    if (styleAttribute && UI::GetStringAttribute("style", node, nullptr, "", context.mConstants) == "velocity") {
        style = kVelocity;
    } else if (UI::FindAttribute("keyboard_height", node, nullptr)) {
        const std::string text = UI::GetStringAttribute("keyboard_height", node, nullptr, "", context.mConstants);
        height = static_cast<float>(ArithmeticExpression::evaluate(text, context.mNumericConstants));
    }
    return new KeyboardRuler(name, context.mParameterControllerGenerator, UnsignedIds(parameters), style, height);
}

KeyboardRuler::KeyboardRuler(const std::string& name, UI::IParameterControllerGenerator* generator,
                             const std::vector<uint32_t>& paramIds, int32_t style, float keyboardHeight)
    : SmartComponent(name), IViewControlled(generator, CheckedParamIds(paramIds, kKeys, "KeyboardRuler"), this),
      mKeyboardHeight(keyboardHeight), mStyle(style)
{
    mKeyIds.assign(paramIds.begin(), paramIds.begin() + kKeys);
    mRangeIds.assign(paramIds.begin() + kKeys, paramIds.end());
    RegisterSlot<void(int)>("kbdruler_beginEdit", [this](int id) { BeginEdit(id); });
    RegisterSlot<void(int)>("kbdruler_endEdit", [this](int) { EndEdit(); });
    RegisterSlot<void()>("kbdruler_endEditAll", [this] { EndEdit(); });
}

KeyboardRuler::~KeyboardRuler() { EndLife(); }

void KeyboardRuler::UpdateAfterChildrenLoading()
{
    // The keys as the parameters hold them when the screen opens.
    for (size_t k = 0; k < kKeys; ++k)
        mKeyValues[k] = GetParameterController(static_cast<int32_t>(mKeyIds[k])).GetValue();
}

void KeyboardRuler::BeginEdit(int32_t paramId)
{
    mEditedParamId = paramId;
    UpdateViewFromModel(paramId);
}

void KeyboardRuler::EndEdit()
{
    mMarkers.clear();
    mEditedParamId = 0;
    mHighlightedKey = -1;
    repaint();
}

int KeyboardRuler::RangePosition(uint32_t id) const
{
    const auto found = std::find(mRangeIds.begin(), mRangeIds.end(), id);
    return static_cast<int>(found - mRangeIds.begin());
}

void KeyboardRuler::UpdateViewFromModel(int32_t paramId)
{
    const uint32_t id = static_cast<uint32_t>(paramId);
    JuceNorvaneLib::IParameterController& controller = GetParameterController(paramId);
    const auto key = std::find(mKeyIds.begin(), mKeyIds.end(), id);
    if (key != mKeyIds.end())
        mKeyValues[static_cast<size_t>(key - mKeyIds.begin())] = controller.GetValue();
    const int32_t d = controller.GetItemIndex();
    mValueIndexes[id] = d;

    // Another bound on the same key (or, across the fade groups, on the
    // neighbouring key) collides with this one; bounds whose ids lie within
    // three of each other belong to the same zone and never do.
    bool left = true;
    bool collision = false;
    if (d != 0 && d != 127) {
        const int q = RangePosition(id);
        for (const auto& [b, e] : mValueIndexes) {
            if (std::llabs(static_cast<long long>(b) - static_cast<long long>(id)) <= 3)
                continue;
            const int r = RangePosition(b);
            if (r >= 24)
                left = false;
            bool hit = false;
            if (q < 12 && r >= 36)
                hit = e == d - 1;
            else if (r < 12 && q >= 36)
                hit = e == d + 1;
            else
                hit = e == d && b != id;
            if (hit) {
                collision = true;
                break;
            }
        }
    }
    if (collision)
        mMarkers[id] = left;
    else
        mMarkers.erase(id);
    if (paramId == mEditedParamId)
        mHighlightedKey = mValueIndexes[id];
    repaint();
}

bool KeyboardRuler::GroupLabelHidden(int group, int highlighted, float kw, float numberWidth)
{
    if (highlighted < 0)
        return false;
    const int s = 8 * group;
    if (highlighted >= s && highlighted < s + 8)
        return true;
    // The next group's label would run into the highlighted key's number.
    const int left = static_cast<int>(static_cast<float>(group) * 8.0f * kw);
    const int numberLeft = static_cast<int>(static_cast<float>(highlighted) * kw);
    return s > highlighted && static_cast<float>(left) < static_cast<float>(numberLeft) + numberWidth + 2.0f;
}

void KeyboardRuler::GlowColumns(float cx, float half, std::vector<std::pair<int, float>>& columns)
{
    columns.clear();
    if (half <= 0.0f)
        return;
    for (int x = static_cast<int>(cx - half + 1.0f); x < static_cast<int>(cx + half); ++x) {
        const float a = (half - std::fabs(static_cast<float>(x) - cx)) / half;
        columns.emplace_back(x, a * a);
    }
}

void KeyboardRuler::PaintComponent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float kw = static_cast<float>(w) / 128.0f;
    const int kh = static_cast<int>(static_cast<float>(h) * mKeyboardHeight);
    const int top = h - kh;
    const juce::Colour fg = mForegroundColour;
    if (!mBgColour.isTransparent()) {
        g.setColour(mBgColour);
        g.fillRect(0, 0, w, h);
    }
    g.setColour(juce::Colours::white);
    g.fillRect(0, top, w, kh);

    std::vector<std::pair<int, float>> columns;
    auto glow = [&](float cx) {
        GlowColumns(cx, kw / 2.0f, columns);
        for (const auto& [x, alpha] : columns) {
            const juce::Colour colour = fg.withAlpha(alpha);
            g.setColour(colour);
            g.fillRect(static_cast<float>(x), 0.5f, 1.0f, static_cast<float>(h) - 0.5f);
            g.setGradientFill(juce::ColourGradient(colour, 0.0f, 0.5f, colour.withAlpha(0.0f), 0.0f, 0.0f, false));
            g.fillRect(static_cast<float>(x), 0.0f, 1.0f, 0.5f);
        }
    };
    const int m = mHighlightedKey;
    if (mStyle == kKeyboard) {
        static constexpr bool kBlack[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
        for (int k = 0; k < 128; ++k) {
            g.setColour(kBlack[k % 12] ? juce::Colours::black : juce::Colours::white);
            g.fillRect(static_cast<int>(static_cast<float>(k) * kw), top, static_cast<int>(kw), kh);
        }
        if (m >= 0) {
            g.setColour(fg);
            g.fillRect(static_cast<int>(static_cast<float>(m) * kw), top, static_cast<int>(kw), kh);
        }
        for (int k = 0; k < 128; ++k)
            if (mKeyValues[static_cast<size_t>(k)] > 0.0f)
                glow(static_cast<float>(static_cast<int>(static_cast<float>(k) * kw + kw / 2.0f)));
    } else if (mStyle == kVelocity) {
        g.setColour(fg);
        g.setFont(juce::Font(10.0f, juce::Font::plain));
        const juce::Font font(10.0f, juce::Font::plain);
        const float numberWidth = m >= 0 ? font.getStringWidthFloat(juce::String(m)) : 0.0f;
        for (int group = 0; group < 16; ++group) {
            const int s = 8 * group;
            if (GroupLabelHidden(group, m, kw, numberWidth))
                continue;
            g.drawText(juce::String(s),
                       juce::Rectangle<int>(static_cast<int>(static_cast<float>(group) * 8.0f * kw), top,
                                            static_cast<int>(8.0f * kw), kh),
                       juce::Justification::bottomLeft, true);
        }
        if (m >= 0)
            g.drawText(juce::String(m),
                       juce::Rectangle<int>(static_cast<int>(static_cast<float>(m) * kw), top,
                                            static_cast<int>(8.0f * kw), kh),
                       juce::Justification::bottomLeft, true);
        for (const float v : mKeyValues) {
            const int n = static_cast<int>(v * 127.0f + 0.5f);
            if (n > 0)
                glow(static_cast<float>(static_cast<int>(static_cast<float>(n) * kw + kw / 2.0f)));
        }
    }
    if (h > 0)
        for (const auto& [id, onLeft] : mMarkers) {
            const auto index = mValueIndexes.find(id);
            const int32_t k = index != mValueIndexes.end() ? index->second : 0;
            const int x = static_cast<int>(static_cast<float>(k) * kw) + (onLeft ? 0 : static_cast<int>(kw));
            g.fillRect(x, 0, 1, h);
        }
}

} // namespace Norvane::Tyndal
