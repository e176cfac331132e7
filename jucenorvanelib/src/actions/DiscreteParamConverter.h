#pragma once
// Discrete converters: an index becomes a text, a colour, an integer, or a
// text with an integer, through a table written in the skin, and is fired as
// a named signal.
//
//   DiscreteSignalConverter (discrete_signal_converter): the index arrives
//   through the slot Convert.
//   DiscreteParamConverter (discrete_param_converter): the index is the
//   current item of a discrete parameter; it fires when the parameter changes
//   and offers slots that set the parameter (SetParamValue, SetParamValue_<i>,
//   ConvertAndSignalParam).
//
// Table entries are the element's "child" children in document order. Signals
// are delivered synchronously. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class DiscreteSignalConverter : public DeclarativeUI::Signals,
                                public DeclarativeUI::Slots,
                                public DeclarativeUI::ISmartComponentListener {
  public:
    enum ConversionType : int32_t { kString = 0, kColor = 1, kInt = 2, kStringInt = 3 };

    struct Entry {
        std::string mText = {};
        // The colour as text, constants resolved.
        std::string mColour = {};
        int32_t mValue = 0;
        bool operator==(const Entry& other) const = default;
    };

    // Reads a "discrete_signal_converter" element; the caller owns the result.
    static DiscreteSignalConverter* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                           DeclarativeUI::UIBuilderContext& context);
    // Type and table of a converter element; the table is emptied first.
    // Errors are prefixed with the element's name in brackets.
    static void GetTypeAndChildrenInfo(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilderContext& context,
                                       int32_t& type, std::vector<Entry>& table);

    DiscreteSignalConverter(const std::string& name, int32_t type, std::vector<Entry> table);
    ~DiscreteSignalConverter() override;

    // StringChanged, ColorChanged, IntChanged or StringIntChanged.
    std::string GetSignalName() const;
    // Connects the output signal to the named slot of the destination.
    bool ConnectOutput(DeclarativeUI::Slots* destination, const std::string& slotName);
    // Fires the entry's signal; an index outside the table fires nothing.
    void Convert(int index);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}

    int32_t GetType() const { return mType; }
    const std::vector<Entry>& GetTable() const { return mTable; }

  protected:
    int32_t mType;
    std::vector<Entry> mTable;

  private:
    DeclarativeUI::Signal<void(const std::string&, int)> mStringIntChanged;
    DeclarativeUI::Signal<void(const std::string&)> mStringChanged;
    DeclarativeUI::Signal<void(const std::string&)> mColorChanged;
    DeclarativeUI::Signal<void(int)> mIntChanged;
};

class DiscreteParamConverter : public DeclarativeUI::IViewControlled, public DiscreteSignalConverter {
  public:
    // Reads a "discrete_param_converter" element; the caller owns the result.
    static DiscreteParamConverter* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                          DeclarativeUI::UIBuilderContext& context);

    // Throws CException when the parameter is not discrete or its number of
    // items differs from the table (an empty "int" table is filled with 0 .. n-1).
    DiscreteParamConverter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           int32_t paramId, int32_t type, std::vector<Entry> table);
    ~DiscreteParamConverter() override;

    void UpdateViewFromModel(int32_t paramId) override;
    // Sets the parameter to item index (clamped to the items), with notification.
    void SetParamValue(int index);
    using DeclarativeUI::IViewControlled::SetParamValue;
    // Fires the converted current item.
    void ConvertAndSignalParam();
    // The whole interface is built: receivers start with the current state.
    void InitAfterAllGUILoaded() override;

    void SetSignalOnParamChanged(bool signal) { mSignalOnParamChanged = signal; }
    bool SignalsOnParamChanged() const { return mSignalOnParamChanged; }

  private:
    bool mSignalOnParamChanged = true;
};

} // namespace Norvane::JuceNorvaneLib
