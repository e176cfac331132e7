#pragma once
// Skins built end to end in tests: a builder with its own root view over the
// fake parameter layer, product hooks a test scripts by element name,
// components and actions that record the builder's calls, stand-ins for the
// shared managers, skin files written into a fresh folder of the running
// test, and the gallery skin that uses every row of the builder's tables.
#include "FixturePictures.h"
#include "UITestKit.h"

#include "DeclarativeUI/ElementTables.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/ViewComp.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Norvane::Test {

// The builder's calls on recording components and actions, in order:
// "update:<name>", "init:<name>", "async:<name>", "action:<name>",
// "deleted:<name>".
using CallLog = std::vector<std::string>;

class RecordingComponent : public UI::SmartComponent {
  public:
    RecordingComponent(const std::string& name, CallLog& log) : SmartComponent(name), mLog(log) {}
    void UpdateAfterChildrenLoading() override { mLog.push_back("update:" + getName().toStdString()); }
    void InitAfterAllGUILoaded(UI::SmartComponent* rootView) override
    {
        mLog.push_back("init:" + getName().toStdString());
        mRootSeen = rootView;
    }
    void InitAsynchronouslyAtTheEnd() override { mLog.push_back("async:" + getName().toStdString()); }

    UI::SmartComponent* mRootSeen = nullptr;

  private:
    CallLog& mLog;
};

// A switch: a recording component with the "ToggleOn" signal of a button.
class RecordingToggle : public RecordingComponent {
  public:
    RecordingToggle(const std::string& name, CallLog& log) : RecordingComponent(name, log)
    {
        RegisterSignal<void()>("ToggleOn", &mToggleOn);
    }
    ~RecordingToggle() override { EndLife(); }
    UI::Signal<void()> mToggleOn;
};

// An action with a signal "Fire" () and slots "Hit" (), "Take" (int) and
// "OpenComponentVoid" (), the last as components have it.
class RecordingAction : public UI::ISmartComponentListener, public UI::Signals, public UI::Slots {
  public:
    RecordingAction(const std::string& name, CallLog& log);
    ~RecordingAction() override
    {
        mLog.push_back("deleted:" + GetName());
        EndLife();
    }
    void onSmartComponentClicked(UI::SmartComponent*, const juce::MouseEvent&) override {}
    void InitAfterAllGUILoaded() override { mLog.push_back("action:" + GetName()); }

    UI::Signal<void()> mFire;
    int mHits = 0;
    int mOpens = 0;
    std::vector<int> mTaken;

  private:
    CallLog& mLog;
};

// The root view a builder fills; a base of the skin builder so that it
// outlives the builder's own teardown. The parameter table is a base before it,
// so the widgets the view still holds unregister from a live table.
struct SkinRootView {
    UI::ViewComp mView{"View Component"};
    CallLog mCalls;
};

// A test builder with its own root view and scripted product hooks. Its
// tables are the standard ones plus "recorder" (a RecordingComponent),
// "toggle" (a RecordingToggle) and "recording_action" (a RecordingAction).
class SkinTestBuilder : public virtual TestUIBuilderParts, public SkinRootView, public TestUIBuilder {
  public:
    explicit SkinTestBuilder(int32_t slot = 0, JuceNorvaneLib::IPresetManager* presetManager = nullptr);

    UI::SmartComponent* BuildProductComponent(UI::XmlNode* element, const std::string& title) override;
    UI::ISmartComponentListener* BuildProductAction(UI::XmlNode* element, const std::string& title) override;
    bool BuildProductSharedComponent(UI::XmlNode* element) override;

    // Product hooks by element name; a name without a hook makes nothing.
    std::map<std::string, std::function<UI::SmartComponent*(UI::XmlNode*, const std::string&)>> mProductComponents;
    std::map<std::string, std::function<UI::ISmartComponentListener*(UI::XmlNode*, const std::string&)>>
        mProductActions;
    // Shared element names the product refuses (the others are accepted).
    std::set<std::string> mRefusedShared;
    // Names the hooks were asked for, in order.
    std::vector<std::string> mProductRequests;

    RecordingAction* Action(const std::string& name) { return dynamic_cast<RecordingAction*>(FindAction(name)); }
};

// Skin files in a fresh folder of the running test.
class SkinFolder : public PictureTree {
  public:
    using PictureTree::PictureTree;
    // Writes the text, returns the full path.
    std::string Write(const std::string& relative, const std::string& text) const { return WriteBytes(relative, text); }
};

// The gallery: a skin using every row the standard tables can build, in the
// plug-in's own interface (main) and on an instrument screen (instrument,
// for the rows that only build there).
// Generated pictures of the gallery, in a folder of their own that the
// resource search looks in first while they live.
struct GalleryPictures {
    GalleryPictures();
    PictureTree mTree{"gallery_pictures/resources"};
    ScopedResourcesFolder mResources{mTree.Root()};
};
struct GallerySkin {
    std::string mMain;
    std::string mInstrument;
    std::shared_ptr<GalleryPictures> mPictures;
};
GallerySkin WriteGallerySkin(const SkinFolder& folder);
// The parameters the gallery's bound elements name, and the rows of its editor-base elements.
void AddGalleryParameters(TestUIBuilder& builder);
// The parameters of the instrument gallery's bound elements, in the builder's slot.
void AddInstrumentGalleryParameters(TestUIBuilder& builder, int32_t slot);

// The interface's message popup ("MessagePopup", 320 x 140, hidden) as one
// element of a test skin's components, with its title, message and buttons.
extern const char* const kMessagePopupElement;

// The names the used-elements list file holds.
std::set<std::string> ReadUsedElements(const std::string& path);

} // namespace Norvane::Test
