/*
 * Attach puts an observer at the head of a subject's list and remembers the address of that head
 * pointer, which serves both as the list's identity and as the way back for Detach. A change
 * travels from SetParameter or Notify along the links to each OnParameterChanged. The lists own
 * nothing and take no lock, so callers must keep attaching, detaching and notifying from
 * overlapping.
 */
#pragma once
// One module following the parameter changes of another: an intrusive singly
// linked list of observers, newest first. Either side unlinks the other when
// it is destroyed.
#include <cstdint>
#include <utility>

namespace Norvane::dsp {

class ObserverList;

class IModuleObserver {
  public:
    IModuleObserver() = default;
    // A copy would carry links to a list that does not contain it, so copying is ruled out.
    IModuleObserver(const IModuleObserver&) = delete;
    IModuleObserver& operator=(const IModuleObserver&) = delete;
    virtual ~IModuleObserver() { Detach(); }

    virtual void OnParameterChanged(uint32_t index, float position) = 0;

    template <class Subject> void Attach(Subject& subject) { AttachToList(&subject.mObservers); }
    void Attach(ObserverList& list);
    void Detach();
    bool IsAttached() const { return mSubjectLink != nullptr; }
    bool IsAttachedTo(const ObserverList& list) const;
    IModuleObserver* GetNextObserver() const { return mNextObserver; }

  private:
    template <class T> friend class Observable;
    friend class ObserverList;

    void AttachToList(IModuleObserver** head);

    IModuleObserver* mNextObserver = nullptr;
    // Address of the subject's head pointer, not of the previous observer's link; null while
    // detached.
    IModuleObserver** mSubjectLink = nullptr;
};

inline void IModuleObserver::AttachToList(IModuleObserver** head)
{
    // Attaching again to the same subject keeps the observer's place and avoids linking it to
    // itself.
    if (mSubjectLink == head)
        return;
    // There is one next link per observer, so it can be in one list at a time and must leave the
    // old one first.
    if (mSubjectLink)
        Detach();
    mNextObserver = *head;
    mSubjectLink = head;
    *head = this;
}

inline void IModuleObserver::Detach()
{
    if (mSubjectLink) {
        // Walks the links rather than the nodes, so the head needs no special case: in A, B, C,
        // removing B makes A's next link point to C.
        for (IModuleObserver** link = mSubjectLink; *link; link = &(*link)->mNextObserver) {
            if (*link == this) {
                *link = mNextObserver;
                break;
            }
        }
    }
    mNextObserver = nullptr;
    mSubjectLink = nullptr;
}

// The observers of a subject that is not a module (parameter sets): the head
// of the list, the notification walk, and unlinking every observer at once.
class ObserverList {
  public:
    ObserverList() = default;
    // Observers hold the address of mHead, so the list must stay where it was built.
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;
    ~ObserverList() { DetachAll(); }

    void Notify(uint32_t index, float position) const
    {
        // The next link is read after the callback, so the walk counts on OnParameterChanged
        // leaving the list as it is.
        for (IModuleObserver* o = mHead; o; o = o->mNextObserver)
            o->OnParameterChanged(index, position);
    }
    // Each observer's link and subject become none.
    void DetachAll()
    {
        IModuleObserver* observer = mHead;
        while (observer) {
            // Taken first, because the observer's own link is cleared before the step.
            IModuleObserver* next = observer->mNextObserver;
            observer->mSubjectLink = nullptr;
            observer->mNextObserver = nullptr;
            observer = next;
        }
        mHead = nullptr;
    }
    IModuleObserver* GetFirst() const { return mHead; }
    bool IsEmpty() const { return mHead == nullptr; }

  private:
    friend class IModuleObserver;
    IModuleObserver* mHead = nullptr;
};

inline void IModuleObserver::Attach(ObserverList& list)
{
    AttachToList(&list.mHead);
}

inline bool IModuleObserver::IsAttachedTo(const ObserverList& list) const
{
    return mSubjectLink == &list.mHead;
}

// A module class whose parameter changes reach its observers.
template <class T> class Observable : public T {
  public:
    using T::T;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    // Runs before T's destructor. Clearing each mSubjectLink means an observer that outlives the
    // subject finds nothing to unlink in its own Detach.
    ~Observable() override
    {
        IModuleObserver* observer = mObservers;
        while (observer) {
            IModuleObserver* next = observer->mNextObserver;
            observer->mSubjectLink = nullptr;
            observer->mNextObserver = nullptr;
            observer = next;
        }
        mObservers = nullptr;
    }

    bool SetParameter(uint32_t index, float position) override
    {
        // A change that T refuses reaches no observer; an accepted one is passed on with the
        // caller's position, not a value read back from T.
        if (!T::SetParameter(index, position))
            return false;
        for (IModuleObserver* o = mObservers; o; o = o->mNextObserver)
            o->OnParameterChanged(index, position);
        return true;
    }

    IModuleObserver* GetFirstObserver() const { return mObservers; }

  private:
    friend class IModuleObserver;
    IModuleObserver* mObservers = nullptr;
};

} // namespace Norvane::dsp
