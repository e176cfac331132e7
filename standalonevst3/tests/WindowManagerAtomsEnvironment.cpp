// The window manager's atoms exist on the X server for the whole program, not
// only while one test's host runs: the plug-in's copy of JUCE looks its atoms
// up once per process, and a bare server that every client has left between
// two tests resets and forgets them, so a later window would be given a
// property with no atom (and the X library's default handler ends the
// program). The open connection also keeps the server from resetting.
#include "WindowManagerAtoms.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class WindowManagerAtomsEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { mAtoms = std::make_unique<Norvane::Test::ScopedWindowManagerAtoms>(); }
    void TearDown() override { mAtoms.reset(); }

  private:
    std::unique_ptr<Norvane::Test::ScopedWindowManagerAtoms> mAtoms;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new WindowManagerAtomsEnvironment);

} // namespace
