// A layout of 200 items against the same proportional placement written by
// hand over plain JUCE components, in the same process; and one tick of an
// animated layout of 200 items after the middle one is hidden, with the
// repaints counted on the items that move and on those that stay.
#include "BenchSummary.h"
#include "DeclarativeUI/AnimatedLayout.h"
#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/Layout.h"
#include "DeclarativeUI/SmartComponent.h"
#include "RepaintCounter.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Norvane::JuceNorvaneLib::AnimatedLayout;
using Norvane::JuceNorvaneLib::Layout;
using Norvane::JuceNorvaneLib::LayoutAttributes;
using Norvane::JuceNorvaneLib::LayoutItem;
using Norvane::JuceNorvaneLib::WatchedPointer;
using Norvane::JuceNorvaneLib::DeclarativeUI::SmartComponent;

constexpr int kItems = 200;
constexpr int kItemWidth = 10;

// The reference: each child takes its share of the width, with the rounding
// remainder carried to the next one.
void BM_PlainStack(benchmark::State& state)
{
    juce::Component root;
    root.setBounds(0, 0, kItems * kItemWidth, 30);
    std::vector<std::unique_ptr<juce::Component>> children;
    std::vector<float> lengths(kItems, static_cast<float>(kItemWidth));
    for (int i = 0; i < kItems; ++i) {
        children.push_back(std::make_unique<juce::Component>());
        children.back()->setBounds(i * kItemWidth, 0, kItemWidth, 30);
        root.addAndMakeVisible(*children.back());
    }
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        const float total = static_cast<float>(wide ? kItems * 13 : kItems * kItemWidth);
        float sum = 0.0f;
        for (const float length : lengths)
            sum += length;
        int pos = 0;
        float placed = 0.0f;
        for (int i = 0; i < kItems; ++i) {
            lengths[static_cast<size_t>(i)] *= total / sum;
            const int main = static_cast<int>(std::round(lengths[static_cast<size_t>(i)] + placed - pos));
            children[static_cast<size_t>(i)]->setBounds(pos, 0, main, 30);
            placed += lengths[static_cast<size_t>(i)];
            pos += main;
        }
        benchmark::DoNotOptimize(pos);
    }
    root.removeAllChildren();
}

struct Row {
    Row()
    {
        container.setBounds(0, 0, kItems * kItemWidth, 30);
        container.UpdateDrawablesBounds();
        for (int i = 0; i < kItems; ++i) {
            auto* item = new SmartComponent("item" + std::to_string(i));
            item->setBounds(i * kItemWidth, 0, kItemWidth, 30);
            container.addAndMakeVisible(item);
            container.AddChildComponent(item);
            LayoutItem entry;
            entry.mComponent = WatchedPointer<SmartComponent>(item);
            entry.mLength = static_cast<float>(kItemWidth);
            attributes.mItems.push_back(std::move(entry));
        }
        attributes.mComponent = &container;
        attributes.mHorizontal = true;
    }
    SmartComponent* Item(int i) const { return attributes.mItems[static_cast<size_t>(i)].Get(); }

    SmartComponent container{"row"};
    LayoutAttributes attributes;
};

void BM_UpdateLayout(benchmark::State& state)
{
    Row row;
    row.attributes.mFixedWidth = kItems * kItemWidth;
    Layout layout("bench", row.attributes);
    layout.InitAfterAllGUILoaded();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        // The container's resize runs UpdateLayout over every item.
        row.container.setSize(wide ? kItems * 13 : kItems * kItemWidth, 30);
    }
    state.counters["last_right"] = static_cast<double>(row.Item(kItems - 1)->getRight());
}

// One glide tick: the items after the hidden one move, the others must not repaint.
void BM_AnimationTick(benchmark::State& state)
{
    int64_t now = 1000;
    Norvane::JuceNorvaneLib::DeclarativeUI::SetSteadyClock([&now] { return now; });
    Row row;
    AnimatedLayout layout("bench", row.attributes);
    layout.SetTiming(1000000, 10);
    layout.InitAfterAllGUILoaded();
    std::vector<Norvane::Test::RepaintCounter*> counters;
    for (int i = 0; i < kItems; ++i)
        counters.push_back(&Norvane::Test::RepaintCounter::On(*row.Item(i)));
    row.Item(kItems / 2)->setVisible(false);
    for (Norvane::Test::RepaintCounter* counter : counters)
        counter->mCount = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        now += 1;
        layout.timerCallback();
        ++ticks;
    }
    int moved = 0;
    int still = 0;
    for (int i = 0; i < kItems; ++i)
        (i > kItems / 2 ? moved : still) += counters[static_cast<size_t>(i)]->mCount;
    state.counters["moved_repaints_per_tick"] = static_cast<double>(moved) / static_cast<double>(ticks);
    state.counters["still_repaints"] = static_cast<double>(still);
    layout.stopTimer();
    Norvane::JuceNorvaneLib::DeclarativeUI::SetSteadyClock({});
}

} // namespace

BENCHMARK(BM_PlainStack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationTick)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The layout's time as a multiple of the hand-written placement, and against
// its budget (2 ms for 200 items); the repaints of one glide tick.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_UpdateLayout", "BM_PlainStack");
        std::printf("BM_UpdateLayout: %.3f ms per layout of %d items (budget 2 ms)\n",
                    report.Seconds("BM_UpdateLayout") * 1e3, kItems);
        std::printf("BM_AnimationTick: %.1f repaints per tick on the %d moving items, %.0f on the others\n",
                    report.Counter("BM_AnimationTick", "moved_repaints_per_tick"), kItems / 2 - 1,
                    report.Counter("BM_AnimationTick", "still_repaints"));
    });
}
