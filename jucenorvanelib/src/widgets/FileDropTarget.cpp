/*
 * Decides whether dragged paths are welcome, changes the look while they hover and announces them
 * when dropped. ReadFromXml turns the skin's wildcard or regex into one compiled filter, which
 * IsAcceptedPath applies after testing the kind of entry. UpdateAfterChildrenLoading must run
 * before the first drag, because it saves the look that RestoreLook puts back. Handlers of the
 * drop signals may destroy the target, so the drop code checks that it is still alive between
 * emissions.
 */
#include "widgets/FileDropTarget.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/AColour.h"
#include "Params/XmlDocument.h"
#include "widgets/ElementReader.h"

#include "CException.h"

#include <filesystem>
#include <utility>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Compiles without regard to case. On failure the message quotes source, the text the skin gave,
// because the expression built from a wildcard would be unfamiliar to the skin's author.
std::regex CompileFilter(const std::string& expression, const std::string& source, const char* what)
{
    try {
        return std::regex(expression, std::regex::ECMAScript | std::regex::icase);
    } catch (const std::regex_error& error) {
        NV_THROW(std::string("Bad ") + what + " in filedroptarget: \"" + source + "\" : " + error.what());
    }
}

} // namespace

// Translates one character at a time, so "*.wav;*.ai?" becomes ".*\.wav|.*\.ai.". The filter has
// to match the whole path, and the leading "*" is what takes in the folders, since ".*" runs
// across separators. A wildcard of "kick.wav" would therefore not match "/kits/kick.wav".
std::string FileDropTargetAttributes::WildcardToRegex(const std::string& wildcard)
{
    static const std::string kSpecial = "\\^.$()[]*+?/;";
    std::string expression;
    // Each character yields at most two, so the string does not grow again.
    expression.reserve(wildcard.size() * 2);
    for (const char c : wildcard) {
        if (kSpecial.find(c) == std::string::npos)
            expression += c;
        else if (c == ';')
            expression += '|';
        else if (c == '*')
            expression += ".*";
        else if (c == '?')
            expression += '.';
        else
            (expression += '\\') += c;
    }
    return expression;
}

FileDropTargetAttributes FileDropTargetAttributes::ReadFromXml(const XmlNode* node, UIBuilder& builder,
                                                               bool acceptFileDefault)
{
    UIBuilderContext& context = builder.GetContext();
    const XmlNode* style = ElementReader::StyleOf(node, context);
    const std::string nodeName = ElementName(node);
    // Leaves the value untouched when the attribute is absent, so the defaults set beforehand
    // stand.
    const auto readBool = [&](const char* name, bool& value) {
        if (const XmlAttribute* attribute = FindAttribute(name, node, style))
            value = XmlTools::ReadBoolAttribute(attribute, nodeName, &context.mConstants);
    };
    FileDropTargetAttributes attributes;
    attributes.mAcceptFile = acceptFileDefault;
    readBool("accept-file", attributes.mAcceptFile);
    readBool("accept-folder", attributes.mAcceptFolder);
    readBool("accept-multiple", attributes.mAcceptMultiple);
    const std::string wildcard = GetStringAttribute("wildcard", node, style, std::string(), context.mConstants);
    const std::string regex = GetStringAttribute("regex", node, style, std::string(), context.mConstants);
    if (!wildcard.empty() && !regex.empty())
        NV_THROW("filedroptarget: pattern and regex are mutually exclusive.");
    if (!regex.empty()) {
        attributes.mFilter = CompileFilter(regex, regex, "regex");
        attributes.mHasFilter = true;
    } else if (!wildcard.empty()) {
        attributes.mFilter = CompileFilter(WildcardToRegex(wildcard), wildcard, "wildcard");
        attributes.mHasFilter = true;
    }
    attributes.mDragForegroundColour = AColour::GetOptionalColourAttribute(
        "fg-color-drag", node, style, attributes.mDragForegroundColour, context.mConstants);
    attributes.mDragText = GetStringAttribute("drag-text", node, style, std::string(), context.mConstants);
    return attributes;
}

FileDropTarget::FileDropTarget(const std::string& name, FileDropTargetAttributes attributes)
    : SmartComponentOver(name), FileDropTargetAttributes(std::move(attributes))
{
    RegisterSignal<void(const std::string&)>("FileDropped", &mFileDropped);
    RegisterSignal<void()>("FileDroppedVoid", &mFileDroppedVoid);
    RegisterSignal<void(const std::string&)>("MultipleFilesDropped", &mMultipleFilesDropped);
}

FileDropTarget::~FileDropTarget()
{
    EndLife();
}

FileDropTarget* FileDropTarget::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return new FileDropTarget(name, ReadFromXml(node, builder, true));
}

// Taken once, after the skin has set the look. A colour or text given to the target later is
// replaced by these copies at the next drag exit or drop.
void FileDropTarget::UpdateAfterChildrenLoading()
{
    mSavedForegroundColour = mForegroundColour;
    mSavedText = GetText();
}

bool FileDropTarget::IsAcceptedPath(const std::string& path) const
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The status follows links, so a link is judged by its target. The overload with an error code
    // reports an unreadable entry through its type instead of throwing.
    const fs::file_type type = fs::status(fs::u8path(path), error).type();
    // With one kind accepted the type must be exactly that kind, which also refuses a missing
    // path. With both accepted neither of these two tests applies and the list below decides.
    if (mAcceptFile && !mAcceptFolder && type != fs::file_type::regular)
        return false;
    if (mAcceptFolder && !mAcceptFile && type != fs::file_type::directory)
        return false;
    // Devices, pipes, sockets and entries whose status cannot be read are never taken.
    if (type != fs::file_type::regular && type != fs::file_type::directory && type != fs::file_type::symlink &&
        type != fs::file_type::not_found)
        return false;
    return !mHasFilter || std::regex_match(path, mFilter);
}

bool FileDropTarget::isInterestedInFileDrag(const juce::StringArray& files)
{
    if ((!mAcceptFile && !mAcceptFolder) || (files.size() > 1 && !mAcceptMultiple))
        return false;
    // One unsuitable path refuses the whole drag; there is no partial drop.
    for (const juce::String& file : files)
        if (!IsAcceptedPath(file.toStdString()))
            return false;
    return true;
}

void FileDropTarget::fileDragEnter(const juce::StringArray&, int, int)
{
    mForegroundColour = mDragForegroundColour;
    SetText(mDragText);
    repaint();
}

void FileDropTarget::RestoreLook()
{
    mForegroundColour = mSavedForegroundColour;
    SetText(mSavedText);
    repaint();
}

void FileDropTarget::fileDragExit(const juce::StringArray&)
{
    RestoreLook();
}

void FileDropTarget::filesDropped(const juce::StringArray& files, int, int)
{
    // Taken before anything is emitted, as it must outlive the target if a handler destroys it.
    const LifeWatch self = GetLifeWatch();
    RestoreLook();
    // The list is joined before the loop into a local string. Dropping "/a/x.wav" and "/a/y.wav"
    // emits each path, then the plain signal, then "/a/x.wav;/a/y.wav".
    const std::string joined = files.joinIntoString(";").toStdString();
    for (const juce::String& file : files) {
        if (!self.IsAlive())
            return;
        mFileDropped(file.toStdString());
    }
    if (!self.IsAlive())
        return;
    mFileDroppedVoid();
    if (self.IsAlive())
        mMultipleFilesDropped(joined);
}

} // namespace Norvane::JuceNorvaneLib
