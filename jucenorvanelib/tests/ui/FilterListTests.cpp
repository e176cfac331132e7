// The browser's filter lists: attributes, the value pool and its layouts,
// selection by clicks and by the hardware hover, dimming and hiding of values
// that no remaining preset uses, the " + " item of the editable list, the
// deletion prompt, and the lists attached to a real browser controller over a
// small library.
#include "../database/BrowserFixture.h"

#include "ScriptedPresenter.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/Drawable.h"
#include "PresetBrowser/SmartFilledComponent.h"
#include "widgets/TextBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using Names = std::vector<std::string>;

// Builds the smallest set of attributes a list needs here. The item height of 20 and padding of 2
// are the base of the layout numbers checked below, so changing either one changes the expected
// positions and heights.
SmartFilledAttributes Attributes(const std::string& table = "Types", const std::string& column = "pi.type")
{
    SmartFilledAttributes a;
    a.mTable = table;
    a.mColumn = column;
    a.mDisplayName = table;
    a.mItemHeight = 20.0;
    a.mPadding = 2.0;
    return a;
}

// Sig has to be spelled out at the call, since it can't be deduced from a lambda passed as a
// std::function. It must match the signal's declared signature exactly: any_cast compares the
// stored pointer type and throws boost::bad_any_cast on a mismatch. The function returns void
// because ASSERT_TRUE requires it, and a failed assertion leaves this helper, not the calling
// test.
template <typename Sig> void Connect(UI::Signals& signals, const std::string& name, std::function<Sig> slot)
{
    UI::TypedEntry entry;
    ASSERT_TRUE(signals.GetSignal(name, entry)) << name;
    boost::any_cast<UI::Signal<Sig>*>(entry.mContent)->connect(slot);
}

// A click as the item button reports it: its toggle state already changed.
void Click(SmartFilledComponent& list, size_t index, juce::ModifierKeys mods = {})
{
    // The item is dereferenced unchecked, so the index must lie within the pool. The toggle flips
    // before the handler runs because the list reads the new state: on means the click selects,
    // off means it deselects.
    FilterItem& item = *list.GetItem(index);
    item.SetToggleState(!item.GetToggleState());
    list.onSmartComponentClicked(&item, MakeMouseEvent(item, {2, 2}, mods));
}

// The result follows the order of the items and not the order of the clicks: selecting "b" and
// then "a" still compares equal to {"a", "b"}.
Names Selected(const SmartFilledComponent& list)
{
    return list.GetSelectedItems();
}

const juce::ModifierKeys kCtrl(juce::ModifierKeys::ctrlModifier);

} // namespace

// Reads three elements: one without a height, one with half of the filter pair, and a complete
// one. The first two must throw with a message that leads the skin's author to the attribute.
TEST(FilterListAttributes, RequiredAndPairedAttributes)
{
    XmlFromString noHeight(R"(<smartfilledcomponent table="Types"/>)");
    // This element has no table either, yet the exact message expected below is the one about the
    // filter pair.
    XmlFromString unpaired(R"(<smartfilledcomponent item-h="10" filter-column="product"/>)");
    XmlFromString full(R"(<smartfilledcomponent item-h="8*2" table="Packs" not-matching="hide" last-element="1"
                           multiple-selection="0" filter-column="product" filter-value="3"/>)");
    // Reading needs a UI context, because numeric attributes may be expressions: "8*2" has to come
    // out as 16.
    TestUIBuilder builder;
    auto& context = builder.GetContext();
    EXPECT_NE(ThrownMessage([&] { ReadSmartFilledAttributes(noHeight.Root(), context); }).find("item-h"),
              std::string::npos);
    EXPECT_EQ(ThrownMessage([&] { ReadSmartFilledAttributes(unpaired.Root(), context); }),
              "SmartFilledComponent: attribute filter-value is required if attribute filter-column is present (and "
              "vice-versa)");
    const SmartFilledAttributes a = ReadSmartFilledAttributes(full.Root(), context);
    EXPECT_EQ(a.mItemHeight, 16.0);
    // No display name is given in the element, so the table name takes its place.
    EXPECT_EQ(a.mDisplayName, "Packs");
    EXPECT_EQ(a.mNotMatching, ENotMatching::kHide);
    EXPECT_TRUE(a.mLastElement);
    EXPECT_FALSE(a.mMultipleSelection);
    EXPECT_EQ(a.mFilterValue, "3");
}

// Follows one list through an empty fill, a fill of four and a refill of three, then checks the
// extra last element on a second list. Items are pooled: a shorter refill hides the surplus item
// and doesn't destroy it, so code that walks the pool has to stop at the used count.
TEST(FilterListBehaviour, FillRefillAndLastElement)
{
    SmartFilledComponent list("Types Filter", Attributes(), nullptr);
    list.setBounds(0, 0, 200, 20);
    std::vector<int> empties;
    // The signal carries 1 when a fill leaves the list empty and 0 once it has values. It is
    // connected before the first fill so that the empty one is recorded too.
    Connect<void(int)>(list, "IsEmpty", [&](int v) { empties.push_back(v); });

    list.SetItems({}, true, false);
    EXPECT_EQ(empties, std::vector<int>{1});
    list.UpdateHeightToFit();
    // A row takes its height plus one padding, and the list adds two more paddings: 20 + 2 + 2 * 2
    // = 26. The grid test below gets its height by the same sum.
    EXPECT_EQ(list.getHeight(), 26) << "flowing layout: one row of 20 with padding 2 around";

    list.SetItems({"Bass", "Keys", "Lead", "Pad"}, true, false);
    // "Lead" survives the next fill and "Pad" does not, which shows that the selection is carried
    // over value by value and neither kept nor cleared as a whole.
    list.SetSelectedItems({"Lead", "Pad"});
    list.SetItems({"Bass", "Keys", "Lead"}, true, false);
    EXPECT_EQ(list.GetPoolSize(), 4u) << "the pool keeps its items";
    EXPECT_EQ(list.GetUsedCount(), 3u);
    EXPECT_FALSE(list.GetItem(3)->isVisible());
    EXPECT_EQ(Selected(list), Names{"Lead"}) << "a value no longer shown leaves the selection";
    EXPECT_EQ(empties.back(), 0);

    SmartFilledAttributes withFake = Attributes();
    // The extra element counts as a used item, so two values give a used count of 3 and the extra
    // one sits at index 2.
    withFake.mLastElement = true;
    SmartFilledComponent fake("Packs Filter", withFake, nullptr);
    fake.SetItems({"A", "B"}, true, false);
    ASSERT_EQ(fake.GetUsedCount(), 3u);
    EXPECT_EQ(fake.GetItem(2)->GetText(), "Fake");
    // The item's name is built from the attributes, which say "Types", and not from the
    // component's own name, "Packs Filter".
    EXPECT_EQ(fake.GetItem(0)->getName(), "Types filters button 0");
}

// With a fixed number of columns the items share the width evenly, whatever their text. Two gaps
// of 2 leave 96 of the 100 pixels, so a column is 32 wide and the columns start at 0, 34 and 68.
TEST(FilterListBehaviour, GridOfThreeColumns)
{
    SmartFilledAttributes a = Attributes();
    a.mElemByRow = 3;
    SmartFilledComponent list("Grid", a, nullptr);
    // The width must be set before the layout, as the columns are computed from it. The height of
    // 20 is provisional and is replaced by UpdateHeightToFit.
    list.setBounds(0, 0, 100, 20);
    list.SetItems({"a", "b", "c", "d"}, true, false);
    list.UpdateHeightToFit();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetItem(i)->getWidth(), 32) << i;
    EXPECT_EQ(list.GetItem(1)->getX(), 34);
    EXPECT_EQ(list.GetItem(2)->getRight(), 100) << "the last column ends at the right edge";
    // The fourth value wraps to the first column of the second row, one item height and one
    // padding down: 20 + 2 = 22.
    EXPECT_EQ(list.GetItem(3)->getPosition(), juce::Point<int>(0, 22));
    EXPECT_EQ(list.getHeight(), 2 * 22 + 4);
    EXPECT_EQ(list.GetItemBounds(3), list.GetItem(3)->getBounds());
    // Index 4 is one past the last item. Asking for its bounds gives an empty rectangle and no
    // exception, unlike UpdateItem in the hover test.
    EXPECT_TRUE(list.GetItemBounds(4).isEmpty());
}

TEST(FilterListBehaviour, SelectionsByClick)
{
    // Single selection: a second value replaces the first; the selected one again clears.
    SmartFilledAttributes single = Attributes();
    single.mMultipleSelection = false;
    SmartFilledComponent one("One", single, nullptr);
    one.SetItems({"a", "b", "c"}, true, false);
    std::vector<int> counts;
    std::vector<std::string> colours;
    // SelectionChanged passes the number of selected values, so clearing the selection reports 0.
    Connect<void(int)>(one, "SelectionChanged", [&](int n) { counts.push_back(n); });
    Connect<void(const std::string&)>(one, "UpdateListenersColor", [&](const std::string& c) { colours.push_back(c); });
    Click(one, 1);
    Click(one, 2);
    EXPECT_EQ(Selected(one), Names{"c"});
    // The list itself has to switch off the button of the value it replaces; the click touched the
    // toggle of item 2 alone.
    EXPECT_FALSE(one.GetItem(1)->GetToggleState());
    // Item 2 is already on, so the helper turns it off before the handler sees it, and the list
    // ends with nothing selected.
    Click(one, 2);
    EXPECT_TRUE(Selected(one).empty());
    EXPECT_EQ(counts.back(), 0);
    EXPECT_EQ(colours.back(), "00FFFFFF") << "no title colour: the list's own (unset) text colour";

    // Multiple through Ctrl: a plain click replaces, a Ctrl click adds or removes.
    SmartFilledComponent many("Many", Attributes(), nullptr);
    many.SetItems({"a", "b", "c"}, true, false);
    Click(many, 0);
    Click(many, 1);
    EXPECT_EQ(Selected(many), Names{"b"});
    Click(many, 0, kCtrl);
    EXPECT_EQ(Selected(many), (Names{"a", "b"}));
    // "b" is on at this point, so the same Ctrl click that added "a" now removes "b" and leaves
    // "a" alone.
    Click(many, 1, kCtrl);
    EXPECT_EQ(Selected(many), Names{"a"});
}

// Compares the two ways of treating values that don't match. Dimming disables an item but spares
// the selected ones; hiding removes the item from view and from the selection, even if it was
// selected.
TEST(FilterListBehaviour, ObscureAndHide)
{
    SmartFilledAttributes dimmed = Attributes();
    dimmed.mItemBgColour = juce::Colour(0xff1f2a36);
    dimmed.mItemDisableColour = juce::Colour(0xff151b22);
    SmartFilledComponent obscure("Obscure", dimmed, nullptr);
    obscure.mForegroundColour = juce::Colours::white;
    obscure.SetItems({"a", "b", "c"}, true, false);
    // "c" is selected before the matching set is applied and is missing from that set, which makes
    // it the case where selection outweighs matching.
    obscure.SetSelectedItems({"c"});
    obscure.SetMatchingItems({"a"});
    EXPECT_TRUE(obscure.GetItem(0)->isEnabled());
    EXPECT_FALSE(obscure.GetItem(1)->isEnabled()) << "not matching: not clickable";
    // The expected alpha is taken from a Colour too, so both sides go through the same rounding to
    // 8 bits.
    EXPECT_EQ(obscure.GetItem(1)->mTextColour.getFloatAlpha(), juce::Colours::white.withAlpha(0.4f).getFloatAlpha());
    // Its label shows dimmed on the disabled face, with nothing drawn over it.
    EXPECT_EQ(obscure.GetItem(1)->mBgColour, dimmed.mItemDisableColour);
    EXPECT_EQ(obscure.GetItem(0)->mBgColour, dimmed.mItemBgColour);
    EXPECT_EQ(obscure.GetItem(1)->mForegroundColour.getAlpha(), 0);
    EXPECT_TRUE(obscure.GetItem(2)->isEnabled()) << "selected values stay clickable";
    EXPECT_TRUE(obscure.GetItem(1)->isVisible());
    EXPECT_EQ(Selected(obscure), Names{"c"});

    SmartFilledAttributes a = Attributes();
    a.mNotMatching = ENotMatching::kHide;
    a.mItemBgColour = juce::Colour(0xff1f2a36);
    // The active colour differs from the plain background, so a face left over from the time "b"
    // was selected would show up in the last checks.
    a.mItemActiveColour = juce::Colour(0xff1f6f8b);
    SmartFilledComponent hide("Hide", a, nullptr);
    hide.SetItems({"a", "b", "c"}, true, false);
    hide.SetSelectedItems({"b"});
    hide.SetMatchingItems({"a", "c"});
    EXPECT_FALSE(hide.GetItem(1)->isVisible());
    EXPECT_TRUE(Selected(hide).empty()) << "a selected value that stops matching leaves the selection";
    // The indices are positions in the pool, so the hidden item leaves a gap: 0 and 2, not 0 and
    // 1.
    EXPECT_EQ(hide.GetMatchingIndices(), (std::vector<int>{0, 2}));
    // Shown again, it has the face of the others (not the pane's own background).
    hide.SetMatchingItems({"a", "b", "c"});
    EXPECT_TRUE(hide.GetItem(1)->isVisible());
    EXPECT_EQ(hide.GetItem(1)->mBgColour, a.mItemBgColour);
    EXPECT_EQ(hide.GetItem(2)->mBgColour, a.mItemBgColour);
}

// The hover is set by index, as a hardware controller would do it, without any mouse event.
// Toggling acts on the hovered item and goes through the same selection that clicks change.
TEST(FilterListBehaviour, HardwareHover)
{
    SmartFilledComponent list("Types", Attributes(), nullptr);
    list.SetItems({"a", "b"}, true, false);
    // Before a hover is set the item text is empty, but the label already names the list, so a
    // display has something to show.
    EXPECT_TRUE(list.GetHoveredItemInfo().mText.empty());
    EXPECT_EQ(list.GetHoveredItemInfo().mLabel, "Types");
    list.SetHoveredIndex(1);
    EXPECT_EQ(list.GetItem(1)->mBgColour, juce::Colour(0x66FFFFFF)) << "the default hover colour";
    list.ToggleHoveredItem();
    EXPECT_EQ(Selected(list), Names{"b"});
    EXPECT_TRUE(list.GetHoveredItemInfo().mSelected);
    list.SetHoveredIndex(7);
    // If index 7 had left the hover on item 1, this second toggle would have cleared "b".
    list.ToggleHoveredItem();
    EXPECT_EQ(Selected(list), Names{"b"}) << "a hover outside the items is ignored";
    // UpdateItem is stricter than the hover: an index beyond the pool throws instead of being
    // ignored.
    EXPECT_THROW(list.UpdateItem(5), std::out_of_range);
}

// Drives the new-value flow through the toggle state of the " + " item: switching it on starts
// editing, switching it off ends it, and the text held at that moment decides whether a value is
// added.
TEST(FilterListBehaviour, EditableNewItemFlow)
{
    SmartFilledAttributes a = Attributes("Playlists", "pl.key_id");
    a.mEditWidth = 120;
    EditableSmartFilledComponent list("Playlists Filter", a, nullptr);
    list.setBounds(0, 0, 300, 20);
    int added = 0;
    Connect<void()>(list, "NewComponentAdded", [&] { ++added; });
    list.SetItems({"Live"}, true, false);
    // The new-value item is not part of SetItems. It is appended after the fill and counts as
    // used, so one value gives a used count of 2.
    list.AppendNewItemButton();
    ASSERT_EQ(list.GetUsedCount(), 2u);
    FilterItem& plus = *list.GetItem(1);
    EXPECT_EQ(plus.GetText(), " + ");
    EXPECT_TRUE(plus.IsEditable());

    // Escape in an empty editor: the list is unchanged.
    plus.SetToggleState(true);
    // While it is being edited, the item takes the configured edit width instead of the width of
    // its short text.
    EXPECT_EQ(plus.getWidth(), 120);
    plus.SetText("");
    plus.SetToggleState(false);
    EXPECT_EQ(plus.GetText(), " + ");
    EXPECT_EQ(list.GetUsedCount(), 2u);

    // A typed name and Return.
    plus.SetToggleState(true);
    plus.SetText("Studio");
    plus.SetToggleState(false);
    EXPECT_EQ(added, 1);
    ASSERT_EQ(list.GetUsedCount(), 3u);
    EXPECT_EQ(list.GetItem(1)->GetText(), "Studio");
    // The named item takes the place of the old " + " and a new one follows it, so the flow can
    // start again at once.
    EXPECT_EQ(list.GetItem(2)->GetText(), " + ");
    EXPECT_EQ(Selected(list), Names{"Studio"});

    // No clearing of other values on click.
    Click(list, 0);
    // The base list would have replaced "Studio" on this plain click without Ctrl. The editable
    // list adds to the selection instead.
    EXPECT_EQ(Selected(list), (Names{"Live", "Studio"}));
}

// The " + " item is a filter item: its own editor opens on the click, and
// Return or Escape in it end the new-value flow.
TEST(FilterListBehaviour, NewValueTypedInTheItemsEditor)
{
    EditableSmartFilledComponent list("Playlists Filter", Attributes("Playlists", "pl.key_id"), nullptr);
    list.setBounds(0, 0, 300, 20);
    // The restriction is set before the " + " item is appended, so it must also reach items that
    // join the list later.
    list.RestrictEditableItems(8, "abcdefghijklmnopqrstuvwxyzS");
    int added = 0;
    Connect<void()>(list, "NewComponentAdded", [&] { ++added; });
    list.SetItems({"Live"}, true, false);
    list.AppendNewItemButton();
    FilterItem& plus = *list.GetItem(1);
    TextBox& box = plus.GetTextBox();
    // No pointer hovers over the item in a test, so the flag is set before the press and release
    // are sent to it.
    plus.mForceHover = true;
    const auto click = [&] {
        plus.mouseDown(MakeMouseEvent(plus, {2, 2}));
        plus.mouseUp(MakeMouseEvent(plus, {2, 2}));
    };

    // No query names the new-value item: dimming lists leave it clickable.
    list.SetMatchingItems({});
    EXPECT_TRUE(plus.isEnabled());
    click();
    ASSERT_TRUE(plus.IsEditorOpen());
    EXPECT_EQ(plus.getWidth(), 100) << "the default edit width";
    // Emptying the editor first leaves the full limit of eight characters to the inserted text.
    // The false argument suppresses the change notification.
    box.GetEditor().setText("", false);
    // insertTextAtCaret runs the input filter. The spaces and the "1" are not in the allowed set,
    // which leaves "Studioandmore", and the limit of eight cuts that to "Studioan".
    box.GetEditor().insertTextAtCaret("Studio 1 and more");
    EXPECT_EQ(box.GetEditor().getText(), "Studioan") << "the list's restriction reaches the item's editor";
    // The editor still holds "Studioan" here, so the name is dropped because of the Escape key and
    // not because the text is empty.
    box.textEditorEscapeKeyPressed(box.GetEditor());
    EXPECT_EQ(list.GetUsedCount(), 2u) << "Escape adds nothing";
    EXPECT_EQ(list.GetItem(1)->GetText(), " + ");
    EXPECT_EQ(added, 0);

    click();
    box.GetEditor().setText("Studio", false);
    box.textEditorReturnKeyPressed(box.GetEditor());
    EXPECT_EQ(added, 1);
    ASSERT_EQ(list.GetUsedCount(), 3u);
    EXPECT_EQ(list.GetItem(1)->GetText(), "Studio");
    EXPECT_EQ(list.GetItem(2)->GetText(), " + ");
    EXPECT_FALSE(list.GetItem(1)->IsEditable()) << "only the new-value item opens an editor";
    EXPECT_EQ(Selected(list), Names{"Studio"});
}

// A list whose skin element declares a decoration that every item copies.
class DecoratedList : public SmartFilledComponent {
  public:
    using SmartFilledComponent::SmartFilledComponent;
    // Call this before SetItems, as the test below does, so that the decoration exists when the
    // items are made.
    void Decorate() { mDecorations.push_back(std::make_unique<ADrawable>("dot")); }
};

// Fills two lists that differ only in the decoration, so any difference in width comes from it.
// The width of 600 leaves room for both values on one row.
TEST(FilterListBehaviour, DecorationsTakeOneFontHeightInTheFlow)
{
    SmartFilledComponent plain("Packs Filter", Attributes("Packs", "pi.pack"), nullptr);
    DecoratedList decorated("Packs Filter", Attributes("Packs", "pi.pack"), nullptr);
    decorated.Decorate();
    // The cast gives both entries of the braced list the same type; without it the loop can't
    // deduce one.
    for (SmartFilledComponent* list : {&plain, static_cast<SmartFilledComponent*>(&decorated)}) {
        list->setBounds(0, 0, 600, 20);
        list->SetItems({"Night Drive", "Mine"}, true, false);
        list->UpdateHeightToFit();
    }
    const int fontHeight = static_cast<int>(plain.GetItem(0)->GetFont().getHeight());
    // With a font height of 0 the width comparison below would hold even if decorations took no
    // room.
    ASSERT_GT(fontHeight, 0);
    EXPECT_EQ(decorated.GetItem(0)->getWidth(), plain.GetItem(0)->getWidth() + fontHeight);
    EXPECT_EQ(decorated.GetItem(1)->getX(), decorated.GetItem(0)->getRight() + 2);
}

// Covers three parents: none, a frame holding just this list, and a column shared with another
// list. What gets hidden is the frame if the list has it to itself, otherwise the list.
TEST(FilterListBehaviour, TheContainerFrameIsShownOrHidden)
{
    SmartFilledComponent alone("Variations Filter", Attributes("Variations", "pi.variation"), nullptr);
    alone.SetContainerVisible(false);
    EXPECT_FALSE(alone.isVisible()) << "without a frame the list itself";
    juce::Component frame;
    SmartFilledComponent list("Types Filter", Attributes(), nullptr);
    frame.addAndMakeVisible(list);
    // A JUCE component starts out invisible, and adding a child doesn't show the parent. Without
    // this line the check that the frame was hidden would pass by itself.
    frame.setVisible(true);
    list.SetContainerVisible(false);
    EXPECT_FALSE(frame.isVisible());
    EXPECT_TRUE(list.isVisible()) << "the list stays as it is inside its frame";
    list.SetContainerVisible(true);
    EXPECT_TRUE(frame.isVisible());
    // A parent shared with another pane stays: the list alone goes.
    juce::Component column;
    SmartFilledComponent packs("Packs Filter", Attributes("Packs", "pi.pack"), nullptr);
    SmartFilledComponent types("Types Filter", Attributes(), nullptr);
    column.addAndMakeVisible(packs);
    column.addAndMakeVisible(types);
    column.setVisible(true);
    types.SetContainerVisible(false);
    EXPECT_TRUE(column.isVisible());
    EXPECT_TRUE(packs.isVisible());
    EXPECT_FALSE(types.isVisible());
}

// A right click on a value opens a menu with a delete entry. The presenter records the menus, so
// the test can read them without showing one.
TEST(FilterListBehaviour, DeletionPrompt)
{
    ScriptedPresenter presenter;
    ScopedPresenter scope(presenter);
    SmartFilledAttributes a = Attributes("Packs", "pi.pack");
    a.mDisplayName = "Banks";
    a.mDeleteItem = true;
    SmartFilledComponent list("Packs Filter", a, nullptr);
    list.SetItems({"Factory", "Mine"}, true, false);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    // The handler is called directly and not through Click, because a right click must not flip
    // the item's toggle state.
    list.onSmartComponentClicked(list.GetItem(0), MakeMouseEvent(*list.GetItem(0), {1, 1}, right));
    EXPECT_TRUE(presenter.mMenus.empty()) << "\"Factory\" is never offered for deletion";
    list.onSmartComponentClicked(list.GetItem(1), MakeMouseEvent(*list.GetItem(1), {1, 1}, right));
    ASSERT_EQ(presenter.mMenus.size(), 1u);
    juce::PopupMenu::MenuItemIterator entries(presenter.mMenus[0]);
    // A menu iterator has to be advanced once before its first item can be read.
    ASSERT_TRUE(entries.next());
    EXPECT_EQ(entries.getItem().text, "Delete Bank Mine");
    EXPECT_TRUE(Selected(list).empty()) << "a right click selects nothing";
    // The wording drops the final "s" of the display name, "Banks" to "Bank" and "Types" to
    // "Type". The question for a pack also warns that its presets go with it.
    EXPECT_EQ(list.GetDeletionQuestion("Mine"), "Are you sure you want to delete Bank Mine ? This will delete any "
                                                "presets it contains. This process cannot be undone.");
    SmartFilledAttributes types = Attributes();
    EXPECT_EQ(SmartFilledComponent("T", types, nullptr).GetDeletionQuestion("Lead"),
              "Are you sure you want to delete Type Lead ?");
}

// ---------------------------------------------------------------------------
// On a real controller

namespace {

class FilterListController : public DbTest::BrowserFixture {
  protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        mView = std::make_unique<DbTest::FakeView>(Controller());
        for (size_t i = 0; i < size_t(EFilterPane::kCount); ++i)
            if (EFilterPane(i) != EFilterPane::kPlaylists)
                Controller().AttachFilterView(EFilterPane(i), &mPanes[i]);
        Controller().AttachPlaylistsFilter(&mPlaylists);
        // These three calls must follow the loop, which has already attached a plain pane in the
        // same slots; in the reverse order the loop would displace the real lists.
        Controller().AttachFilterView(EFilterPane::kTypes, &mTypes);
        Controller().AttachFilterView(EFilterPane::kPacks, &mPacks);
        Controller().AttachFilterView(EFilterPane::kCharacteristics, &mCharacteristics);
        for (SmartFilledComponent* list : {static_cast<SmartFilledComponent*>(&mTypes),
                                           static_cast<SmartFilledComponent*>(&mPacks),
                                           static_cast<SmartFilledComponent*>(&mCharacteristics)})
        {
            list->setBounds(0, 0, 300, 20);
            list->SetBrowserController(&Controller());
        }
    }
    void TearDown() override
    {
        // The view was built on the controller, so it goes before the base fixture is torn down.
        mView.reset();
        BrowserFixture::TearDown();
    }
    static Names Labels(const SmartFilledComponent& list)
    {
        Names names;
        // Stops at the used count, since the pool may hold hidden items from an earlier, longer
        // fill.
        for (size_t i = 0; i < list.GetUsedCount(); ++i)
            names.push_back(list.GetItem(i)->GetText());
        return names;
    }

    std::unique_ptr<DbTest::FakeView> mView;
    SmartFilledComponent mTypes{"Types Filter", Attributes("Types", "pi.type"), nullptr};
    SmartFilledBank mPacks{"Packs Filter", Attributes("Packs", "pi.pack"), nullptr};
    FilterCharacteristicsHolder mCharacteristics{"Characteristics Filter", Attributes("Characteristics", "c0.name"),
                                                 nullptr};
};

} // namespace

// Saves three presets and follows them from the filled lists through the SQL conditions to the
// rows that remain. Text and bound values are checked separately, because the names never belong
// in the SQL text.
TEST_F(FilterListController, RefillNarrowAndConditions)
{
    Save({.mName = "Alpha", .mPack = "Factory", .mFactory = true, .mType = "Bass", .mCharacteristics = {"Warm"}});
    Save({.mName = "Beta", .mPack = "Zest", .mFactory = true, .mType = "Lead", .mCharacteristics = {"Bright"}});
    Save({.mName = "Gamma", .mPack = "Mine", .mType = "Pad", .mCharacteristics = {"Warm", "Wide"}});
    Controller().Refilter(true);
    EXPECT_EQ(Labels(mTypes), (Names{"Bass", "Lead", "Pad"}));
    EXPECT_EQ(Labels(mPacks), (Names{"Factory", "Zest", "Mine"})) << "\"Factory\", factory packs, user packs";
    EXPECT_EQ(Labels(mCharacteristics), (Names{"Bright", "Warm", "Wide"}));

    // Two types give a key condition with the keys bound.
    mTypes.SetSelectedItems({"Lead", "Pad"});
    SqlFragment joins;
    const SqlFragment condition = mTypes.GetConditionOr(joins);
    EXPECT_EQ(condition.mText, "(pi.type=? OR pi.type=?)");
    // Presets refer to their type by key, so the expected values are looked up in the Types table.
    // Value returns text, hence the conversion to a number.
    const auto key = [&](const std::string& name) -> SqlValue {
        return std::stoll(DbTest::Value(Db(), "SELECT key_id FROM Types WHERE name = ?", {name}));
    };
    EXPECT_EQ(condition.mValues, (SqlValues{key("Lead"), key("Pad")}));
    Filter();
    EXPECT_EQ(RowNames(), (Names{"Beta", "Gamma"}));
    // Beta is in "Zest" and Gamma in "Mine". Alpha, the one preset in "Factory", is a "Bass" and
    // has dropped out.
    EXPECT_EQ(mPacks.GetMatchingSet(), (std::set<std::string>{"Mine", "Zest"}));
    EXPECT_FALSE(mPacks.GetItem(0)->isEnabled()) << "\"Factory\" holds no remaining preset";

    // Two characteristics: presets with either of them.
    mTypes.ClearSelection();
    mCharacteristics.SetSelectedItems({"Bright", "Wide"});
    SqlFragment characteristicJoins;
    // Despite its name this joins the selected names with IN, so one match is enough: Beta has
    // "Bright", Gamma has "Wide", and Alpha, with "Warm" alone, is left out.
    const SqlFragment either = mCharacteristics.GetConditionAnd(characteristicJoins);
    EXPECT_EQ(either.mText, "c0.name IN (?, ?)");
    EXPECT_EQ(characteristicJoins.mText, FilterQueries::kCharacteristicsJoins);
    // The joins must stand before WHERE, because they bring in the alias c0 that the condition
    // uses. DISTINCT keeps a preset that has both characteristics to a single row.
    const SqlFragment query =
        SqlFragment("SELECT DISTINCT pi.name FROM Preset_Id pi") + characteristicJoins + " WHERE " + either +
        " ORDER BY pi.name";
    Names withEither;
    query.Execute(Db(), &Database::AppendAllValues, &withEither);
    EXPECT_EQ(withEither, (Names{"Beta", "Gamma"}));

    mCharacteristics.ClearSelection();
    SqlFragment none;
    EXPECT_TRUE(mTypes.GetConditionOr(none).IsEmpty()) << "an empty selection gives an empty condition";
    EXPECT_TRUE(mCharacteristics.GetConditionAnd(none).IsEmpty());
    // An empty selection must not add joins either, so the fragment passed to both calls is still
    // empty.
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(FilterListController, NamesWithSqlCharactersSelectOnlyTheirOwn)
{
    const Names tricky{"It's", "100%", "a;b", "x--y"};
    // Each decoy is what its partner becomes if the special character is stripped or cuts the name
    // short: "x--y" ends at "x" if "--" starts a comment. "100%" used as a LIKE pattern would also
    // match "100".
    const Names decoys{"Its", "100", "ab", "x"};
    for (size_t i = 0; i < tricky.size(); ++i) {
        Save({.mName = "T" + std::to_string(i), .mType = tricky[i], .mCharacteristics = {tricky[i]}});
        Save({.mName = "D" + std::to_string(i), .mType = decoys[i], .mCharacteristics = {decoys[i]}});
    }
    Controller().Refilter(true);
    for (size_t i = 0; i < tricky.size(); ++i) {
        SCOPED_TRACE(tricky[i]);
        mTypes.SetSelectedItems({tricky[i]});
        Filter();
        EXPECT_EQ(RowNames(), Names{"T" + std::to_string(i)});
        // Cleared so that the next query tests the characteristic alone. With the type still
        // selected, a wrong match among the characteristics could be masked.
        mTypes.ClearSelection();
        mCharacteristics.SetSelectedItems({tricky[i]});
        Filter();
        EXPECT_EQ(RowNames(), Names{"T" + std::to_string(i)});
        mCharacteristics.ClearSelection();
    }
}
