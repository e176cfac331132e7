// The product's controller makes the matrix synthesizer's builder for slots
// of "Ravelle Zorv2" (product 13) and the eight-voice synthesizer's for
// "Wendel Zorv3" (product 7), and the host product's builder for a label it
// has no builder class for.
#include "PolyvaultController.h"
#include "RavelleUIBuilder.h"
#include "WendelUIBuilder.h"

#include "GUI/JucedBaseView.h"
#include "LookAndFeel/GuiFramework.h"
#include "Product/ProductTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace WL = Norvane::WrapperLib;

class ChoosingController : public Norvane::Polyvault::PolyvaultController {
  public:
    using PolyvaultController::CreateUIBuilder;
    ~ChoosingController() override { ReleaseGui(); }
};

class BuilderChoice : public ::testing::Test {
  protected:
    void SetUp() override { Norvane::JuceNorvaneLib::StartGuiFramework(); }
    void TearDown() override { Norvane::JuceNorvaneLib::StopGuiFramework(); }
};

TEST_F(BuilderChoice, TheProductLabelsPickTheirBuilders)
{
    EXPECT_EQ(WL::GetProductLabel(13), Norvane::Ravelle::kRavelleLabel);
    EXPECT_EQ(WL::GetProductLabel(7), Norvane::Wendel::kWendelLabel);

    ChoosingController controller;
    WL::JucedViewComp adapter("Slot 1 View Comp");
    controller.CreateUIBuilder(1, WL::GetProductLabel(13), &adapter);
    auto* ravelle = dynamic_cast<Norvane::Ravelle::RavelleUIBuilder*>(controller.GetUIBuilder(1));
    ASSERT_NE(ravelle, nullptr);
    EXPECT_EQ(ravelle->GetSlot(), 1);
    EXPECT_EQ(ravelle->GetRootView(), &adapter);

    controller.CreateUIBuilder(2, WL::GetProductLabel(7), &adapter);
    EXPECT_NE(dynamic_cast<Norvane::Wendel::WendelUIBuilder*>(controller.GetUIBuilder(2)), nullptr);
    // The builder of slot 1 stays.
    EXPECT_EQ(controller.GetUIBuilder(1), ravelle);

    // Another instrument without a builder class of its own, and a label in other letter case.
    for (const std::string& label : {WL::GetProductLabel(6), std::string("ravelle zorv2")}) {
        controller.CreateUIBuilder(1, label, &adapter);
        WL::JucedUIBuilder* builder = controller.GetUIBuilder(1);
        ASSERT_NE(builder, nullptr) << label;
        EXPECT_EQ(dynamic_cast<Norvane::Ravelle::RavelleUIBuilder*>(builder), nullptr) << label;
        EXPECT_EQ(dynamic_cast<Norvane::Wendel::WendelUIBuilder*>(builder), nullptr) << label;
    }
}

} // namespace
