#pragma once
// The host's part of the process-wide Xlib set-up. The window systems of
// plug-ins (and the host's own JUCE copy, which is not a standalone
// application) install no X error handler: the host does, so an X error
// (an atom a bare X server without window manager lacks) is reported
// instead of ending the process. Called once, before the first window.
namespace PvHost {

void PrepareX11();
// A host that leaves Xlib's default error handler in place, which ends the
// process on any X error (as many hosts do): PrepareX11 then installs none.
// Called before the first PrepareX11.
void KeepXlibErrorHandler();

// A plain top-level X11 window of the host's own (Xlib, no toolkit), as a
// VST2 host offers a plug-in for its editor. Main thread only.
class HostWindow {
  public:
    HostWindow() = default;
    ~HostWindow() { Close(); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Opens and maps the window at the screen position; false without an X server.
    bool Open(int x, int y, int width, int height);
    void Resize(int width, int height);
    void Close();
    // The window's id, 0 when closed.
    unsigned long Id() const { return mWindow; }
    // Handles what the server sent the window's connection.
    void Pump();

  private:
    void* mDisplay = nullptr;
    unsigned long mWindow = 0;
};
// Gives the window the keyboard focus, as a host takes it for one of its
// windows; returns once the server has done it.
void FocusWindow(unsigned long window);
// The window a window is transient for (WM_TRANSIENT_FOR), 0 when none.
unsigned long TransientForOf(unsigned long window);
// X errors reported since the start.
int X11ErrorCount();

} // namespace PvHost
