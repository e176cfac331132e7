#pragma once
// One module following the parameter changes of another: an intrusive singly
// linked list of observers, newest first. Either side unlinks the other when
// it is destroyed.
#include <cstdint>
#include <utility>

namespace Norvane::dsp {

class IModuleObserver {
  public:
    IModuleObserver() = default;
    IModuleObserver(const IModuleObserver&) = delete;
    IModuleObserver& operator=(const IModuleObserver&) = delete;
    virtual ~IModuleObserver() { Detach(); }

    virtual void OnParameterChanged(uint32_t index, float position) = 0;

    template <class Subject> void Attach(Subject& subject) { AttachToList(&subject.mObservers); }
    void Detach();
    bool IsAttached() const { return mSubjectLink != nullptr; }

  private:
    template <class T> friend class Observable;

    void AttachToList(IModuleObserver** head);

    IModuleObserver* mNextObserver = nullptr;
    IModuleObserver** mSubjectLink = nullptr;
};

inline void IModuleObserver::AttachToList(IModuleObserver** head)
{
    if (mSubjectLink == head)
        return;
    if (mSubjectLink)
        Detach();
    mNextObserver = *head;
    mSubjectLink = head;
    *head = this;
}

inline void IModuleObserver::Detach()
{
    if (mSubjectLink) {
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

// A module class whose parameter changes reach its observers.
template <class T> class Observable : public T {
  public:
    using T::T;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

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
