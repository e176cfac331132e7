#pragma once
// A zone that takes files or folders dragged from the desktop
// ("filedroptarget"). It wants a drag when every offered path is of an
// accepted kind, the count is allowed and, with a filter, the whole path
// matches it (case-insensitive). While an accepted drag hovers, its
// foreground colour and text change; a drop puts them back and emits:
//   "FileDropped" (text)           once per path, in the order given
//   "FileDroppedVoid"              once
//   "MultipleFilesDropped" (text)  once, every path joined by ";"
// It paints over its children, so it can lie over other widgets.
//
// Attributes: "accept-file", "accept-folder", "accept-multiple" (0/1),
// "wildcard" (* and ?, alternatives separated by ";") or "regex" (not both),
// "fg-color-drag", "drag-text". Message thread only.
#include "DeclarativeUI/MouseEnterGroup.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <regex>
#include <string>

namespace Norvane::JuceNorvaneLib {

struct FileDropTargetAttributes {
    bool mAcceptFile = true;
    bool mAcceptFolder = false;
    bool mAcceptMultiple = false;
    std::regex mFilter;
    bool mHasFilter = false;
    juce::Colour mDragForegroundColour{0x00000000u};
    std::string mDragText;

    // Throws CException for both a wildcard and a regex, or one that does not compile.
    static FileDropTargetAttributes ReadFromXml(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder,
                                                bool acceptFileDefault);
    // The wildcard as a regular expression: ";" separates alternatives, "*"
    // and "?" match any run and any one character, the other special
    // characters stand for themselves.
    static std::string WildcardToRegex(const std::string& wildcard);
};

class FileDropTarget : public DeclarativeUI::SmartComponentOver,
                       public FileDropTargetAttributes,
                       public juce::FileDragAndDropTarget {
  public:
    FileDropTarget(const std::string& name, FileDropTargetAttributes attributes);
    ~FileDropTarget() override;

    static FileDropTarget* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                  DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // Whether one path passes the kind and filter rules.
    bool IsAcceptedPath(const std::string& path) const;

  private:
    void RestoreLook();

    juce::Colour mSavedForegroundColour{0x00000000u};
    std::string mSavedText;
    DeclarativeUI::Signal<void(const std::string&)> mFileDropped;
    DeclarativeUI::Signal<void()> mFileDroppedVoid;
    DeclarativeUI::Signal<void(const std::string&)> mMultipleFilesDropped;
};

} // namespace Norvane::JuceNorvaneLib
