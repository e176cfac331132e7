#pragma once
// Reads the attributes of one skin element against its predefined style: the
// element's own attribute first, then the style's. The component attribute
// reader and the widget creators share it.
//
// Errors are the CException of the attribute parsers. Message thread only.
#include "DeclarativeUI/UIBuilderContext.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/AColour.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "xml_tools.h"

#include <string>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

struct ElementReader {
    const XmlNode* mNode;
    const XmlNode* mStyle;
    UIBuilderContext& mContext;

    // The style named by the element's "predefined-style", or null.
    static const XmlNode* StyleOf(const XmlNode* node, const UIBuilderContext& context)
    {
        return GetPredefinedStyle(node->first_attribute("predefined-style"), context.mPredefinedStyles,
                                  context.mConstants);
    }

    std::string ElementName() const { return DeclarativeUI::ElementName(mNode); }
    const XmlAttribute* Find(const char* name) const { return FindAttribute(name, mNode, mStyle); }
    bool Has(const char* name) const { return Find(name) != nullptr; }
    std::string Raw(const char* name) const { return XmlTools::AttributeValue(Find(name)); }
    std::string Resolved(const char* name) const { return ResolveConstant(Raw(name), mContext.mConstants); }
    double Number(const char* name) const
    {
        return ArithmeticExpression::evaluate(Raw(name), mContext.mNumericConstants);
    }
    // The expression's value; CException "Attribute (<name>) required not defined" when absent.
    double RequiredNumber(const char* name) const
    {
        if (!Has(name))
            NV_THROW(std::string("Attribute (") + name + ") required not defined");
        return Number(name);
    }
    // Exactly "0" or "1"; the default when the attribute is absent.
    bool Bool(const char* name, bool defaultValue) const
    {
        const XmlAttribute* attribute = Find(name);
        return attribute ? XmlTools::GetBoolAttribute(attribute, ElementName()) : defaultValue;
    }
    juce::Colour Colour(const char* name, juce::Colour defaultValue) const
    {
        const XmlAttribute* attribute = Find(name);
        return attribute ? AColour::GetColourAttribute(attribute, mContext) : defaultValue;
    }
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
