#pragma once
// A bare X server (Xvfb, no window manager) lacks the atoms that a window
// manager defines, and JUCE, in a plug-in, reads and sets window properties
// with them unchecked: the X library's default error handler would end the
// program. While this lives they exist, interned before JUCE opens the
// display; its connection stays open, since a server resets, and forgets its
// atoms, when its last client leaves. Nothing without a display.
namespace Norvane::Test {

class ScopedWindowManagerAtoms {
  public:
    ScopedWindowManagerAtoms();
    ~ScopedWindowManagerAtoms();
    ScopedWindowManagerAtoms(const ScopedWindowManagerAtoms&) = delete;
    ScopedWindowManagerAtoms& operator=(const ScopedWindowManagerAtoms&) = delete;

  private:
    void* mConnection = nullptr;
};

} // namespace Norvane::Test
