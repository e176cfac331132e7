#pragma once
#include <atomic>
#include <mutex>

// Lazy, mutex-guarded singleton holder. T derives from CSingleton<T>.
// The first test is lock-free (acquire load); creation and destruction take
// the holder's mutex, so two threads racing on the first use create one T.
template <typename T>
class CSingleton {
public:
    virtual ~CSingleton() = default;

    static T& GetInstance()
    {
        T* instance = sInstance.load(std::memory_order_acquire);
        if (instance)
            return *instance;
        std::lock_guard<std::mutex> lock(sMutex);
        instance = sInstance.load(std::memory_order_relaxed);
        if (!instance) {
            instance = new T();
            sInstance.store(instance, std::memory_order_release);
        }
        return *instance;
    }

    static bool HasInstance() { return sInstance.load(std::memory_order_acquire) != nullptr; }

    static void DestroyInstance()
    {
        std::lock_guard<std::mutex> lock(sMutex);
        T* instance = sInstance.exchange(nullptr, std::memory_order_acq_rel);
        delete instance;
    }

protected:
    CSingleton() = default;

private:
    inline static std::atomic<T*> sInstance{nullptr};
    inline static std::mutex sMutex;
};
