#pragma once
// A developer's view of the log ("logger_output"; never part of a shipped
// skin): while it exists it is the logger's one output view, and every line
// the logger emits is appended to a code editor, coloured by its level - the
// last of the level names "debug" .. "assert" found in the line; a line
// without one (the continuation of a multi-line record) keeps the colour of
// the line before.
//
// Threads: the logger calls Write on whichever thread logs. On the message
// thread the line is appended at once. Any other thread only queues the line
// and posts one drain to the message thread; it never waits for the message
// thread, so the audio and worker threads cannot stall on the interface.
// Queued lines are appended in order, before any later line of the message
// thread. Lines are dropped only when nothing can be posted (no message loop),
// or beyond kMaxQueuedLines while the loop does not run. The destructor leaves
// the logger first (no Write runs after that) and then stops the drains.
#include "DeclarativeUI/SmartComponent.h"

#include "CLog.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class LoggerOutputView : public DeclarativeUI::SmartComponent, public CLog::Output {
  public:
    static constexpr size_t kMaxQueuedLines = 100000;

    // One token per line, its type the level index 0 .. 6.
    class CodeTok : public juce::CodeTokeniser {
      public:
        int readNextToken(juce::CodeDocument::Iterator& source) override;
        juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
        // The level a line shows: the latest name of the level list found in
        // it, else previous.
        static int LineType(const juce::String& line, int previous);

      private:
        int mCurrentType = 0;
    };

    explicit LoggerOutputView(const std::string& name);
    ~LoggerOutputView() override;

    void Write(const std::string& line) override;
    void ResizeSmartComponent() override;

    juce::CodeDocument& GetDocument() { return mDocument; }
    juce::CodeEditorComponent& GetEditor() { return mEditor; }

  private:
    // What the logging threads share with the message thread; outlives the
    // view while a drain is posted.
    struct Inbox {
        std::mutex mMutex;
        std::vector<std::string> mLines;
        size_t mDropped = 0;
        bool mDrainPosted = false;
        LoggerOutputView* mView = nullptr;
    };

    // Message thread: appends every queued line.
    static void Drain(const std::shared_ptr<Inbox>& inbox);
    void Append(const std::string& text);

    CodeTok mTokeniser;
    juce::CodeDocument mDocument;
    juce::CodeEditorComponent mEditor;
    std::shared_ptr<Inbox> mInbox = std::make_shared<Inbox>();
};

} // namespace Norvane::JuceNorvaneLib
