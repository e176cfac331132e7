#include "widgets/LoggerOutputView.h"

#include <array>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr std::array<const char*, 7> kLevelNames = {"debug", "info", "notice", "warning", "error", "except", "assert"};
constexpr std::array<juce::uint32, 7> kLevelColours = {0xFF0000FFu, 0xFF000000u, 0xFF000000u, 0xFFFFA500u,
                                                       0xFFFF0000u, 0xFF800080u, 0xFFFF0000u};

} // namespace

// ---------------------------------------------------------------------------
// Tokeniser

int LoggerOutputView::CodeTok::LineType(const juce::String& line, int previous)
{
    int type = previous;
    for (size_t i = 0; i < kLevelNames.size(); ++i)
        if (line.contains(kLevelNames[i]))
            type = static_cast<int>(i);
    return type;
}

int LoggerOutputView::CodeTok::readNextToken(juce::CodeDocument::Iterator& source)
{
    juce::String line;
    while (!source.isEOF()) {
        const juce::juce_wchar c = source.nextChar();
        line += c;
        if (c == '\n')
            break;
    }
    mCurrentType = LineType(line, mCurrentType);
    return mCurrentType;
}

juce::CodeEditorComponent::ColourScheme LoggerOutputView::CodeTok::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    for (size_t i = 0; i < kLevelNames.size(); ++i)
        scheme.set(kLevelNames[i], juce::Colour(kLevelColours[i]));
    return scheme;
}

// ---------------------------------------------------------------------------
// View

LoggerOutputView::LoggerOutputView(const std::string& name) : SmartComponent(name), mEditor(mDocument, &mTokeniser)
{
    mInbox->mView = this;
    mEditor.setColour(juce::CodeEditorComponent::backgroundColourId, juce::Colours::white);
    mEditor.setColour(juce::CodeEditorComponent::highlightColourId, juce::Colour(0x402060ff));
    mEditor.setColour(juce::CodeEditorComponent::lineNumberBackgroundId, juce::Colour(0xffeef1f4));
    mEditor.setLineNumbersShown(false);
    mEditor.setScrollbarThickness(10);
    mEditor.setBounds(getLocalBounds());
    addAndMakeVisible(mEditor);
}

LoggerOutputView::~LoggerOutputView()
{
    EndLife();
    CLog& log = CLog::GetInstance();
    if (log.GetOutput() == this)
        log.SetOutput(nullptr);
    std::lock_guard<std::mutex> lock(mInbox->mMutex);
    mInbox->mView = nullptr;
    mInbox->mLines.clear();
}

void LoggerOutputView::Write(const std::string& line)
{
    if (juce::MessageManager::existsAndIsCurrentThread()) {
        Drain(mInbox);
        Append(line);
        return;
    }
    std::lock_guard<std::mutex> lock(mInbox->mMutex);
    if (!mInbox->mView)
        return;
    if (mInbox->mLines.size() >= kMaxQueuedLines) {
        ++mInbox->mDropped;
        return;
    }
    mInbox->mLines.push_back(line);
    if (mInbox->mDrainPosted)
        return;
    std::shared_ptr<Inbox> inbox = mInbox;
    mInbox->mDrainPosted = juce::MessageManager::callAsync([inbox] { Drain(inbox); });
    if (!mInbox->mDrainPosted)
        mInbox->mLines.clear();
}

void LoggerOutputView::Drain(const std::shared_ptr<Inbox>& inbox)
{
    std::vector<std::string> lines;
    size_t dropped = 0;
    LoggerOutputView* view = nullptr;
    {
        std::lock_guard<std::mutex> lock(inbox->mMutex);
        lines.swap(inbox->mLines);
        dropped = inbox->mDropped;
        inbox->mDropped = 0;
        inbox->mDrainPosted = false;
        view = inbox->mView;
    }
    if (!view || (lines.empty() && dropped == 0))
        return;
    // One insertion for the whole batch: a busy thread can queue many lines.
    std::string text;
    for (const std::string& line : lines)
        text += line;
    if (dropped > 0)
        text += "[LOG] " + std::to_string(dropped) + " lines dropped while the interface was not running\n";
    view->Append(text);
}

void LoggerOutputView::Append(const std::string& text)
{
    const bool followsEnd = mEditor.getCaretPos().getPosition() >= mDocument.getNumCharacters();
    mDocument.insertText(mDocument.getNumCharacters(),
                         juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size())));
    if (followsEnd)
        mEditor.moveCaretToEnd(false);
}

void LoggerOutputView::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    mEditor.setBounds(getLocalBounds());
}

} // namespace Norvane::JuceNorvaneLib
