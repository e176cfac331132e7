// The multi-component listener built from skins: the index of the first
// visible panel on each visibility change, silence when none is visible, an
// array element's items in order, a panel destroyed, and the element's checks.
#include "SkinTestKit.h"

#include "DeclarativeUI/UIBuilder.h"
#include "actions/MultiComponentListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// P0 starts hidden, so P1 is the first visible panel. P2 sits inside Box, which no listener here
// watches, so its own flag can be tested apart from its parent's. NUM is the text that an array
// element replaces.
std::string Skin(const std::string& listener)
{
    return R"(<rootnode><constants><string name="NUM" value="0"/></constants>
        <components x="0" y="0" w="300" h="100">
        <smartcomponent title="P0" x="0" y="0" w="100" h="100" hide="1"/>
        <smartcomponent title="P1" x="100" y="0" w="100" h="100"/>
        <smartcomponent title="Box" x="200" y="0" w="100" h="100">
          <smartcomponent title="P2" x="0" y="0" w="100" h="100"/>
        </smartcomponent>
        </components><actions>)" +
           listener + "</actions></rootnode>";
}

const std::string kThree = R"(<multicomponentlistener title="L"><smartcomponent title="P0"/>
    <smartcomponent title="P1"/><smartcomponent title="P2"/></multicomponentlistener>)";

class MultiListenerTest : public ::testing::Test {
  protected:
    // Throws when the listener is missing, since a reference must be returned. The handler is
    // connected after the build, so mSent holds what is sent from then on.
    MultiComponentListener& Build(const std::string& listener)
    {
        EXPECT_TRUE(mBuilder.BuildUI(mFolder.Write("main_gui.xml", Skin(listener)), "", false))
            << mBuilder.GetErrorText();
        auto* built = dynamic_cast<MultiComponentListener*>(mBuilder.FindAction("L"));
        if (!built)
            throw std::runtime_error("no listener: " + mBuilder.GetErrorText());
        TypedEntry entry;
        EXPECT_TRUE(built->GetSignal("sendfirstvisible", entry));
        // The any_cast below needs exactly this signature and throws on another one; the check
        // makes such a mismatch readable in the report.
        EXPECT_EQ(entry.mType, e_void_int);
        mConnection =
            boost::any_cast<Signal<void(int)>*>(entry.mContent)->connect([this](int index) { mSent.push_back(index); });
        return *built;
    }
    std::string BuildError(const std::string& listener)
    {
        SkinTestBuilder builder;
        EXPECT_FALSE(builder.BuildUI(mFolder.Write("main_gui.xml", Skin(listener)), "", false));
        return builder.GetErrorText();
    }
    SmartComponent& Panel(const char* name) { return *mBuilder.FindComponent(name); }

    SkinFolder mFolder;
    SkinTestBuilder mBuilder;
    // Declared after the builder, so the connection is cut before the builder and its panels go. A
    // signal sent during their destruction would otherwise write to mSent, which is already
    // destroyed by then.
    boost::signals2::scoped_connection mConnection;
    std::vector<int> mSent;
};

TEST_F(MultiListenerTest, SendsTheFirstVisiblePanelOnEachChange)
{
    MultiComponentListener& listener = Build(kThree);
    EXPECT_EQ(listener.GetComponentCount(), 3u);
    EXPECT_TRUE(mSent.empty()) << "nothing at construction";
    // The value sent is the position in the list of the first visible panel, not of the one that
    // changed: hiding P2 sends 1 for P1.
    Panel("P2").setVisible(false);
    EXPECT_EQ(mSent, std::vector<int>{1});
    Panel("P1").setVisible(false);
    EXPECT_EQ(mSent, std::vector<int>{1}) << "none visible: nothing";
    Panel("P1").setVisible(true);
    Panel("P0").setVisible(true);
    // Showing P1 sends 1 again, although 1 was also the last value sent: repeated values are not
    // filtered. Showing P0 then sends 0.
    EXPECT_EQ(mSent, (std::vector<int>{1, 1, 0}));
    // The panel's own flag counts, whatever its parents.
    Panel("P0").setVisible(false);
    Panel("P1").setVisible(false);
    Panel("Box").setVisible(false);
    // P2 becomes visible inside the hidden Box and so cannot be seen on screen, but it still
    // counts and gives 2.
    Panel("P2").setVisible(true);
    EXPECT_EQ(mSent.back(), 2);
}

TEST_F(MultiListenerTest, AnArrayElementWatchesItsItemsInOrder)
{
    // The range runs downwards, so PNUM becomes P2, P1 and P0 in that order, and the indices sent
    // follow this list rather than the panel names.
    MultiComponentListener& listener = Build(R"(<multicomponentlistener title="L">
        <replace src="NUM" from="2" to="0"/><smartcomponent title="PNUM"/></multicomponentlistener>)");
    ASSERT_EQ(listener.GetComponentCount(), 3u);
    EXPECT_EQ(listener.GetComponent(0), &Panel("P2"));
    EXPECT_EQ(listener.GetComponent(2), &Panel("P0"));
    Panel("P0").setVisible(true);
    // P0 is shown, but P2 is visible and has index 0, so 0 is sent. P0 itself would have been 2.
    EXPECT_EQ(mSent, std::vector<int>{0}) << "P2 comes first";
}

TEST_F(MultiListenerTest, OneDeletedPanelSilencesItForGood)
{
    MultiComponentListener& listener = Build(kThree);
    // One panel lost empties the whole list, since the remaining indices would no longer mean the
    // same panels. The listener also unregisters from P0 and P1, so their later changes send
    // nothing.
    delete &Panel("P2");
    EXPECT_EQ(listener.GetComponentCount(), 0u);
    Panel("P0").setVisible(true);
    Panel("P1").setVisible(false);
    EXPECT_TRUE(mSent.empty());
    EXPECT_FALSE(Panel("P0").HasListener(&listener)) << "it left the others too";
}

TEST_F(MultiListenerTest, TheElementIsChecked)
{
    // An unknown tag, a missing title and a title that matches no component each make the whole
    // build fail, and the reason is read from the builder's error text.
    EXPECT_NE(BuildError(R"(<multicomponentlistener title="L"><component title="P0"/></multicomponentlistener>)")
                  .find("[MultiComponentListener] Unknown node component"),
              std::string::npos);
    EXPECT_NE(BuildError(R"(<multicomponentlistener title="L"><smartcomponent/></multicomponentlistener>)")
                  .find("Attribute (title) required not defined"),
              std::string::npos);
    EXPECT_NE(BuildError(R"(<multicomponentlistener title="L"><smartcomponent title="P9"/></multicomponentlistener>)")
                  .find("The component P9 has not been found."),
              std::string::npos);
}

} // namespace
