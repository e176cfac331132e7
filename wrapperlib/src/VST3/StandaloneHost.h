#pragma once
// The three interfaces through which the standalone program and the plug-in
// talk outside VST3. The program implements IStandaloneHost; the plug-in's
// controller and view derive from StandaloneHostNotifier, and the controller
// from IStandaloneHostListener. The program finds them on the controller and
// the view by dynamic_cast across the library boundary, so the classes keep
// default visibility and this one definition serves both deliverables.
// Message thread only, in both directions; nothing here takes a lock.
#include <set>
#include <string>

#define NV_STANDALONE_API __attribute__((visibility("default")))

namespace Norvane::JuceNorvaneLib {

class NV_STANDALONE_API IStandaloneHostListener {
  public:
    virtual ~IStandaloneHostListener();
    virtual void OnStandaloneHostNotification(int code, const char* text) = 0;
};

class NV_STANDALONE_API IStandaloneHost {
  public:
    // Plug-in to program.
    enum Request : int {
        kRequestOpenAudioSettings = 0, // data: null
        kRequestEnableMidiInput = 1,   // data: the MIDI input device name
    };
    // Program to listeners.
    enum Notification : int {
        kNotificationMidiInputEnabled = 0, // text: the device the user enabled
    };

    virtual ~IStandaloneHost();
    // A listener already in the set stays in it once; the host does not own listeners.
    virtual void AddListener(IStandaloneHostListener* listener);
    virtual void RemoveListener(IStandaloneHostListener* listener);
    virtual void NotifyListeners(const std::string& text);
    virtual int HandleRequest(int code, const char* data) = 0;
    virtual void SendNotification(int code, const char* data);

    const std::set<IStandaloneHostListener*>& GetListeners() const { return mListeners; }

  protected:
    std::set<IStandaloneHostListener*> mListeners;
};

class NV_STANDALONE_API StandaloneHostNotifier {
  public:
    virtual ~StandaloneHostNotifier();
    virtual void SetStandaloneHost(IStandaloneHost* host) = 0;
    virtual void ClearStandaloneHost();
    // Hands the request to the host when one is set; its answer is dropped.
    virtual void RequestHost(int code, const char* data);

    IStandaloneHost* GetStandaloneHost() const { return mHost; }

  protected:
    IStandaloneHost* mHost = nullptr;
};

} // namespace Norvane::JuceNorvaneLib
