/*
 * Keeps the committed text mText and a parameter in step, in both directions. A committed text
 * arrives in OnTextChanged, which picks the byte or the item path by the kind of parameter; a
 * parameter change arrives in UpdateViewFromModel, which formats the value and compares it with
 * mText. Text that cannot be converted takes the second route too, so the rejected entry is
 * replaced by the parameter's value.
 */
#include "widgets/TextBoxControlled.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

bool StoresText(TextBoxDataType type)
{
    return type == TextBoxDataType::kString || type == TextBoxDataType::kFilename;
}

} // namespace

TextBoxControlled::TextBoxControlled(const std::string& name, const TextBoxAttributes& attributes, int32_t paramId,
                                     IParameterControllerGenerator* generator)
    : TextBox(name, attributes), IViewControlled(generator, paramId, this)
{
    IParameterController& controller = GetParameterController(-1);
    if (!controller.IsData()) {
        if (controller.GetItemCount() == 0)
            NV_THROW(name + ": TextBox parameter must be data or discrete.");
        if (mDataType != TextBoxDataType::kDec && mDataType != TextBoxDataType::kHex)
            NV_THROW(name + ": TextBox with discrete param must have data-type=\"dec\" or data-type=\"hex\".");
    }
    // Shows the parameter's value from the start; it has to follow the checks above, since the
    // formatting relies on a matching data type.
    UpdateViewFromModel(-1);
}

TextBoxControlled::~TextBoxControlled()
{
    EndLife();
}

// ---------------------------------------------------------------------------
// Encodings

std::optional<std::vector<uint8_t>> TextBoxControlled::EncodeText(const std::string& text, TextBoxDataType type)
{
    // No terminator is added here; 300 in a dec box, by contrast, becomes the bytes 2C 01 00 00.
    if (StoresText(type))
        return std::vector<uint8_t>(text.begin(), text.end());
    const bool hex = type == TextBoxDataType::kHex;
    uint32_t value = 0;
    switch (ParseUnsigned32(text, hex ? 16 : 10, value)) {
    case NumberParse::kNotANumber:
        NV_LOG_LOC("gui", kLogError, "the text entered in textbox is non ", hex ? "hexa" : "", "decimal : ", text);
        return std::nullopt;
    case NumberParse::kTooBig:
        NV_LOG("gui", kLogWarning, "the integer entered in textbox is too big : ", text, ".");
        // Unlike a text that is no number, this one is still stored, with the value the parse
        // left.
        break;
    case NumberParse::kOk:
        break;
    }
    return std::vector<uint8_t>{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

std::string TextBoxControlled::DecodeData(DataBlock data, TextBoxDataType type)
{
    const auto* bytes = static_cast<const uint8_t*>(data.mData);
    const size_t size = bytes && data.mSize > 0 ? static_cast<size_t>(data.mSize) : 0;
    if (StoresText(type)) {
        // Stops at the first zero byte, so the padding added by WriteData does not show up as
        // text; a block without one is read to its end.
        const auto* end = std::find(bytes, bytes + size, uint8_t{0});
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(end - bytes));
    }
    // The stored integer, little-endian; a value shorter than 4 bytes reads with zeros above.
    uint32_t value = 0;
    for (size_t i = 0; i < std::min<size_t>(4, size); ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return FormatUnsigned32(value, type == TextBoxDataType::kHex);
}

std::string TextBoxControlled::ParameterText()
{
    IParameterController& controller = GetParameterController(-1);
    if (controller.IsData())
        return DecodeData(controller.GetDataValue(), mDataType);
    const int32_t count = controller.GetItemCount();
    int64_t step = 0;
    if (count > 0) {
        // With 5 items, 0.5 gives 2.5 and so step 2, while 1.0 gives 5 and needs the clamp to
        // reach the last step, 4. An offset of 10 then shows 12 and 14.
        const double scaled = std::trunc(static_cast<double>(count) * controller.GetValue());
        step = std::clamp<int64_t>(static_cast<int64_t>(scaled), 0, count - 1);
    }
    const int64_t shown = step + mDiscreteOffset;
    if (mDataType == TextBoxDataType::kHex)
        return FormatUnsigned32(static_cast<uint32_t>(shown), true);
    return std::to_string(shown);
}

// ---------------------------------------------------------------------------
// Parameter -> text

void TextBoxControlled::UpdateViewFromModel(int32_t paramId)
{
    const std::string text = ParameterText();
    // Ends the round trip when the parameter already reads as the committed text: no signal fires
    // and the editor is left alone.
    if (text == mText)
        return;
    mText = text;
    // A slot may destroy this box, so members are touched after each signal only if the watch
    // still reports it alive.
    const LifeWatch self = TextBox::GetLifeWatch();
    Fire(mTextChangedSignal, text);
    if (!self.IsAlive())
        return;
    Fire(mTextChangedVoidSignal);
    if (!self.IsAlive())
        return;
    // Passing false keeps the editor from reporting this as a text change, which would send it
    // back towards the parameter. It reads mText, not the local copy, because a slot may have
    // committed another text meanwhile.
    mEditor.setText(juce::String::fromUTF8(mText.c_str(), static_cast<int>(mText.size())), false);
    repaint();
}

// ---------------------------------------------------------------------------
// Text -> parameter

void TextBoxControlled::OnTextChanged()
{
    const LifeWatch self = TextBox::GetLifeWatch();
    TextBox::OnTextChanged();
    if (!self.IsAlive())
        return;
    if (GetParameterController(-1).IsData())
        WriteData();
    else
        WriteDiscrete();
}

void TextBoxControlled::WriteData()
{
    IParameterController& controller = GetParameterController(-1);
    std::optional<std::vector<uint8_t>> bytes = EncodeText(mText, mDataType);
    if (!bytes) {
        UpdateViewFromModel(-1);
        return;
    }
    const DataBlock current = controller.GetDataValue();
    // The block keeps its current size: "a" in a 4-byte parameter is written as 61 00 00 00, and a
    // number in a 2-byte one keeps its two low bytes.
    bytes->resize(static_cast<size_t>(std::max(0, current.mSize)), 0);
    controller.BeginEdit();
    SetAllParamData(DataBlock{bytes->data(), static_cast<int32_t>(bytes->size())}, true);
    controller.EndEdit();
}

void TextBoxControlled::WriteDiscrete()
{
    // The limit counts characters, including a sign or a 0x prefix, so nine decimal digits still
    // fit a 32-bit long.
    if (mText.empty() || mText.size() > 9) {
        UpdateViewFromModel(-1);
        return;
    }
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(mText.c_str(), &end, mDataType == TextBoxDataType::kHex ? 16 : 10);
    if (end == mText.c_str() || errno == ERANGE) {
        UpdateViewFromModel(-1);
        return;
    }
    IParameterController& controller = GetParameterController(-1);
    const int64_t count = controller.GetItemCount();
    int64_t step = static_cast<int64_t>(number) - mDiscreteOffset;
    bool outOfRange = false;
    if (step >= count) {
        step = count - 1;
        outOfRange = true;
    }
    float value = 0.0f;
    if (step < 0)
        outOfRange = true;
    else if (count > 1)
        value = static_cast<float>(step) / static_cast<float>(count - 1);
    controller.BeginEdit();
    SetAllParamValues(value, outOfRange);
    controller.EndEdit();
}

} // namespace Norvane::JuceNorvaneLib
