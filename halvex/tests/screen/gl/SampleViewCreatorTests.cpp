// The sample views made from skin elements by their creators: parameters
// bound by role, the shared attributes, and a clear error for a bad skin.
#include "MarkersEditor.h"
#include "SampleViews.h"

#include "CException.h"
#include "UITestKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using Norvane::MarkersEditor;
using Norvane::PalmyreWaveformViewer;
using Norvane::Sample3DViewer;
using Norvane::SamplePortionPicker;

// Declares one parameter per role before each test, then lets the test build views from XML
// snippets. The views are locals of the test bodies, so they are gone before the builder they were
// made with.
class SampleViewCreators : public ::testing::Test {
  protected:
    SampleViewCreators()
    {
        // Ids follow the order of the list, from 500 for CurrentSegment through 502 for
        // SampleUpdate to 511 for LoopLengthTrim.
        int32_t id = 500;
        for (const char* name : {"CurrentSegment", "IsPlaying", "SampleUpdate", "SegStart", "LoopActive", "LoopStart",
                                 "LoopLength", "SampleLength", "StartTrim", "SampleLengthTrim", "LoopStartTrim",
                                 "LoopLengthTrim"}) {
            // SampleUpdate carries 8 bytes of data instead of a value, so it needs its own kind of
            // entry. The std::string makes this a comparison of text, not of pointers.
            if (std::string(name) == "SampleUpdate")
                mBuilder.AddData(id++, name, 8);
            else
                mBuilder.AddContinuous(id++, name);
        }
    }
    static std::string Params(std::initializer_list<const char*> names)
    {
        std::string text;
        // The name serves as both param and title, so a role here always equals the name of the
        // parameter bound to it.
        for (const char* name : names)
            text += std::string("<multiple_params param=\"") + name + "\" title=\"" + name + "\"/>";
        return text;
    }
    // Parses the snippet and takes ownership of the view that Create returns. Replacing mXml
    // destroys the previous document, so views made earlier in the same test live on without
    // theirs.
    template <typename View> std::unique_ptr<View> Make(const std::string& xml)
    {
        mXml = std::make_unique<XmlFromString>(xml);
        return std::unique_ptr<View>(View::Create(mBuilder, mXml->Root(), "view"));
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mXml;
};

TEST_F(SampleViewCreators, ReadTheSharedAttributes)
{
    auto viewer = Make<PalmyreWaveformViewer>(
        "<palmyre-waveform-viewer voice=\"2+1\" transfer-zoom-to=\"other\" curve-color=\"ff40e080\" "
        "show-only-current-segment=\"1\">" +
        Params({"CurrentSegment", "IsPlaying", "SampleUpdate"}) + "</palmyre-waveform-viewer>");
    // The voice attribute is evaluated as arithmetic: "2+1" gives 3.
    EXPECT_EQ(viewer->voice, 3);
    EXPECT_EQ(viewer->transferTargetName, "other");
    // Eight hex digits with alpha first: ff, then red 40, green e0, blue 80.
    EXPECT_EQ(viewer->curveColour, juce::Colour(0xFF40E080));
    EXPECT_TRUE(viewer->onlyCurrentSegment);
    EXPECT_TRUE(viewer->Zoom().follow && viewer->Zoom().followPage && viewer->Zoom().isPlaying);

    auto picker = Make<SamplePortionPicker>("<sample-portion-picker>" + Params({"CurrentSegment", "IsPlaying", "SampleUpdate"}) +
                                            "</sample-portion-picker>");
    // A missing voice reads as -1, which keeps it apart from voice 0, checked on the 3-D view
    // below.
    EXPECT_EQ(picker->voice, -1);
    EXPECT_TRUE(picker->transferTargetName.empty());

    auto stack = Make<Sample3DViewer>("<sample-3d-viewer voice=\"0\" curve-color=\"ff30a070\">" +
                                      Params({"CurrentSegment", "IsPlaying", "SampleUpdate", "SegStart", "LoopActive",
                                              "LoopStart", "LoopLength"}) +
                                      "</sample-3d-viewer>");
    EXPECT_EQ(stack->voice, 0);
    EXPECT_EQ(stack->curveColour, juce::Colour(0xFF30A070));

    // The editor takes every declared role except SampleUpdate.
    auto markers = Make<MarkersEditor>("<markers-editor darker-color=\"ffe8e0a0\">" +
                                       Params({"CurrentSegment", "IsPlaying", "LoopStart", "LoopLength", "SegStart",
                                               "SampleLength", "LoopActive", "StartTrim", "SampleLengthTrim",
                                               "LoopStartTrim", "LoopLengthTrim"}) +
                                       "</markers-editor>");
    EXPECT_EQ(markers->markerColour, juce::Colour(0xFFE8E0A0));
}

TEST_F(SampleViewCreators, BadSkinsFailWithAClearError)
{
    // `what` labels the case in a failure report; `text` is a fragment that the error message must
    // contain.
    struct Case {
        const char* what;
        std::string xml;
        const char* text;
    };
    // 2147483648 is one above the largest int32_t. That case binds SampleUpdate, the one role the
    // waveform view cannot do without, so the voice is what fails. StartTrim is declared in the
    // builder, so its case fails because the view has no such role.
    const Case cases[] = {
        {"no SampleUpdate", "<palmyre-waveform-viewer>" + Params({"CurrentSegment", "IsPlaying"}) + "</palmyre-waveform-viewer>",
         "view: Missing required parameter"},
        {"voice too big", "<palmyre-waveform-viewer voice=\"2147483648\">" + Params({"SampleUpdate"}) + "</palmyre-waveform-viewer>",
         "too big"},
        {"3-D view without its loop", "<sample-3d-viewer>" + Params({"CurrentSegment", "IsPlaying", "SampleUpdate"}) + "</sample-3d-viewer>",
         "view: Missing required parameter"},
        {"unknown role", "<sample-3d-viewer>" + Params({"StartTrim"}) + "</sample-3d-viewer>", "unsupported parameter StartTrim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mXml = std::make_unique<XmlFromString>(c.xml);
        try {
            // Built from pointer and length, so the name needs no terminating zero.
            const std::string element(mXml->Root()->name(), mXml->Root()->name_size());
            // Create is a static function of each view class, hence the branch. The delete frees a
            // view that was built against expectation.
            if (element == "palmyre-waveform-viewer")
                delete PalmyreWaveformViewer::Create(mBuilder, mXml->Root(), "view");
            else
                delete Sample3DViewer::Create(mBuilder, mXml->Root(), "view");
            // Reached when Create did not throw; the failure is recorded and the loop goes on to
            // the next case.
            ADD_FAILURE() << "built";
        } catch (const Norvane::CException& error) {
            EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
        }
    }
}

} // namespace
