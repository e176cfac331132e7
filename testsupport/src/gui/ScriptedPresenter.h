/*
 * Stands in for the presenter with first-in, first-out queues: for menus, message boxes and
 * choosers, one queue holds answers given ahead and another the completions still waiting. Modal
 * components go through a map of sessions instead, and EndModal, hiding and deletion all lead to
 * Finish, which closes the session and posts its completion. Answers to the other requests run
 * their completion directly, inside the call that supplies or consumes the answer.
 */
#pragma once
// A presenter for tests: nothing appears on screen but the components that
// the code shows itself, and every answer comes from the test. A request is
// answered at once with the next queued answer of its kind, else it waits
// until the test answers it (AnswerMenu, AnswerMessageBox, AnswerChooser).
// A modal state ends with the code's own EndModal, or with 0 when its
// component is hidden or deleted, as JUCE's modal state does; its completion
// always arrives from the message loop, never inside EndModal.
// Installed while it lives.
#include "dialogs/Presenter.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Norvane::Test {

class ScriptedPresenter : public JuceNorvaneLib::IPresenter, private juce::ComponentListener {
  public:
    // Keeps the presenter it replaces, so nested instances must be destroyed in the reverse order
    // of their creation.
    ScriptedPresenter() : mPrevious(JuceNorvaneLib::SetPresenter(this)) {}
    ~ScriptedPresenter() override
    {
        // Completions already posted to the message loop see the cleared flag and do nothing.
        // Sessions still open and requests still waiting are dropped without a call.
        JuceNorvaneLib::SetPresenter(mPrevious);
        *mAlive = false;
        for (auto& [component, session] : mSessions)
            if (session.mComponent)
                session.mComponent->removeComponentListener(this);
    }
    // A copy would put the same previous presenter back a second time.
    ScriptedPresenter(const ScriptedPresenter&) = delete;
    ScriptedPresenter& operator=(const ScriptedPresenter&) = delete;

    // ------------------------------------------------------------ script
    void QueueMenuAnswer(int result) { mMenuAnswers.push_back(result); }
    // A queued answer serves later requests only; a box that is already waiting needs
    // AnswerMessageBox.
    void QueueMessageBoxAnswer(int index) { mBoxAnswers.push_back(index); }
    void QueueChooserAnswer(std::optional<std::string> path) { mChooserAnswers.push_back(std::move(path)); }

    // Answers the oldest waiting request of the kind; false when none waits.
    bool AnswerMenu(int result) { return AnswerOldest(mPendingMenus, result); }
    bool AnswerMessageBox(int index) { return AnswerOldest(mPendingBoxes, index); }
    bool AnswerChooser(std::optional<std::string> path)
    {
        if (mPendingChoosers.empty())
            return false;
        // Taken off the queue before it is called, so that a completion which opens another
        // chooser finds the queue in a consistent state.
        PathCompletion done = std::move(mPendingChoosers.front());
        mPendingChoosers.pop_front();
        if (done)
            done(std::move(path));
        return true;
    }

    // ------------------------------------------------------------ what was asked
    std::vector<juce::PopupMenu> mMenus;
    std::vector<JuceNorvaneLib::MessageBoxRequest> mMessageBoxes;
    std::vector<JuceNorvaneLib::FileChooserRequest> mChoosers;
    // Counts the calls of EnterModal and does not go down when a state ends.
    int mModalCount = 0;
    size_t PendingChoosers() const { return mPendingChoosers.size(); }

    // ------------------------------------------------------------ IPresenter
    void ShowMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options&, Completion done) override
    {
        mMenus.push_back(menu);
        AnswerOrWait(mMenuAnswers, mPendingMenus, std::move(done));
    }
    void EnterModal(juce::Component& component, Completion done) override
    {
        ++mModalCount;
        // One session per component address: a second call while it is still modal replaces the
        // stored completion.
        Session& session = mSessions[&component];
        session.mComponent = &component;
        session.mDone = std::move(done);
        component.addComponentListener(this);
        component.setVisible(true);
    }
    void EndModal(juce::Component& component, int result) override { Finish(&component, result); }
    bool IsModal(const juce::Component& component) const override
    {
        // False as soon as Finish has run, even though the completion may still wait in the
        // message loop. The cast only serves the lookup by key.
        return mSessions.count(const_cast<juce::Component*>(&component)) != 0;
    }
    void ShowMessageBox(const JuceNorvaneLib::MessageBoxRequest& request, Completion done) override
    {
        mMessageBoxes.push_back(request);
        AnswerOrWait(mBoxAnswers, mPendingBoxes, std::move(done));
    }
    void ChooseFile(const JuceNorvaneLib::FileChooserRequest& request, PathCompletion done) override
    {
        mChoosers.push_back(request);
        if (!mChooserAnswers.empty()) {
            std::optional<std::string> answer = std::move(mChooserAnswers.front());
            mChooserAnswers.pop_front();
            if (done)
                done(std::move(answer));
            return;
        }
        mPendingChoosers.push_back(std::move(done));
    }
    bool TakesKeyboardFocus() const override { return false; }

  private:
    struct Session {
        juce::Component* mComponent = nullptr;
        Completion mDone;
    };

    void componentVisibilityChanged(juce::Component& component) override
    {
        // Showing the component, as EnterModal does itself, also arrives here and must not end the
        // session.
        if (!component.isVisible())
            Finish(&component, 0);
    }
    void componentBeingDeleted(juce::Component& component) override { Finish(&component, 0); }

    void Finish(juce::Component* component, int result)
    {
        const auto found = mSessions.find(component);
        // The first ending wins: after EndModal with 5, hiding the component finds no session and
        // the posted result stays 5.
        if (found == mSessions.end())
            return;
        // Moved out first, since erasing the session destroys what is left in it. With the session
        // gone before the message is posted, the component can become modal again at once.
        Completion done = std::move(found->second.mDone);
        component->removeComponentListener(this);
        mSessions.erase(found);
        // The message holds its own share of the flag and not the presenter, so it can run after
        // the presenter is gone.
        std::shared_ptr<bool> alive = mAlive;
        juce::MessageManager::callAsync([alive, done = std::move(done), result] {
            if (*alive && done)
                done(result);
        });
    }

    static void AnswerOrWait(std::deque<int>& answers, std::deque<Completion>& pending, Completion done)
    {
        if (answers.empty()) {
            pending.push_back(std::move(done));
            return;
        }
        // Removed before the completion runs, so that a request made inside it takes the next
        // answer: with 3 and 7 queued, a menu opened by the first menu's completion gets 7.
        const int answer = answers.front();
        answers.pop_front();
        if (done)
            done(answer);
    }
    // True means that a request was waiting, even one with an empty completion.
    static bool AnswerOldest(std::deque<Completion>& pending, int answer)
    {
        if (pending.empty())
            return false;
        Completion done = std::move(pending.front());
        pending.pop_front();
        if (done)
            done(answer);
        return true;
    }

    JuceNorvaneLib::IPresenter* mPrevious;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    std::map<juce::Component*, Session> mSessions;
    std::deque<int> mMenuAnswers;
    std::deque<int> mBoxAnswers;
    std::deque<std::optional<std::string>> mChooserAnswers;
    std::deque<Completion> mPendingMenus;
    std::deque<Completion> mPendingBoxes;
    std::deque<PathCompletion> mPendingChoosers;
};

} // namespace Norvane::Test
