#pragma once
// A text box bound to one parameter ("textbox" or "data_message_textbox" with
// "param"). Two kinds of parameter:
//   - a data parameter (a block of bytes): "string" and "filename" boxes store
//     the text's bytes; "limited-string", "dec" and "hex" boxes store the text
//     read as an unsigned 32-bit number, 4 bytes little-endian; both padded
//     with zero bytes or cut to the parameter's data size;
//   - a discrete parameter of n items, with a "dec" or "hex" box: the number
//     minus "discrete-offset" selects the item, clamped to 0 .. n - 1.
// Every change of the committed text is written through the controller; every
// change of the parameter rewrites the text without writing back. A text that
// does not encode leaves the parameter as it is and shows it again.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "widgets/TextBox.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class TextBoxControlled : public TextBox, public DeclarativeUI::IViewControlled {
  public:
    // Throws CException for a parameter that is neither data nor discrete, and
    // for a discrete parameter with a box that is not "dec" or "hex".
    TextBoxControlled(const std::string& name, const TextBoxAttributes& attributes, int32_t paramId,
                      DeclarativeUI::IParameterControllerGenerator* generator);
    ~TextBoxControlled() override;

    void UpdateViewFromModel(int32_t paramId) override;

    // The bytes a data parameter receives for the text (before they are
    // brought to the data size); none when the text is not a number the box's
    // type reads (logged).
    static std::optional<std::vector<uint8_t>> EncodeText(const std::string& text, TextBoxDataType type);
    // The text a data parameter's bytes show in a box of that type.
    static std::string DecodeData(DataBlock data, TextBoxDataType type);

  protected:
    void OnTextChanged() override;

  private:
    // The text the parameter's current value shows.
    std::string ParameterText();
    void WriteData();
    void WriteDiscrete();
};

} // namespace Norvane::JuceNorvaneLib
