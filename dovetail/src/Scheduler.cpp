/*
 * Turns the current patch into a run order for the module kinds, on a worker thread. Patch cables
 * become edges beside the fixed ones; OrderBuilder walks them backwards from three root kinds,
 * gathers feedback loops into groups and lists feeders before their consumers. UpdateParameters
 * publishes a routing and wakes the worker, WorkerLoop computes and publishes the order with that
 * routing, and the audio thread collects it with TakeResult. The two LatestValue buffers carry the
 * data across threads, so each of their ends must stay on its own thread.
 */
#include "Scheduler.h"

#include "ParameterSlots.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Norvane::DovetailEngine {

// The index here is also the parameter slot number and the index into Routing::source, so the rows
// must keep one order everywhere.
const RoutingInput kRoutingInputs[kRoutingInputCount] = {
    {"PulserPeriodIn", kPulser},
    {"ModOscFrequencyIn", kModulationOscillator},
    {"ModOscModulationIn", kModulatorPartOne},
    {"ComplexOscPitchIn", kComplexOscPartOne},
    {"ComplexOscTimbreIn", kComplexOscPartTwo},
    {"Gate1In", kGate1},
    {"Gate2In", kGate2},
    {"InverterIn", kInverter},
    {"PortamentoIn", kKeyboard},
    {"ArpeggioIn", kKeyboard},
};

const char* const kRoutingSourceNames[kRoutingSourceCount] = {"None",
                                                              "SequencerOut",
                                                              "EnvelopeOut",
                                                              "PulserOut",
                                                              "RandomVoltageOut1",
                                                              "RandomVoltageOut2",
                                                              "RandomVoltageOut3",
                                                              "RandomVoltageOut4",
                                                              "Pressure",
                                                              "Velocity",
                                                              "Wheel",
                                                              "KeyFollow",
                                                              "InverterOut",
                                                              "AuxEnvFollowerOut",
                                                              "ModCV",
                                                              "PresetVoltage",
                                                              "KeyboardPulse"};

// Runs parallel to kRoutingSourceNames. Several outputs of one module share a kind, because the
// order only cares which module has to run first: the four random voltages all give
// kRandomVoltage.
const int32_t kRoutingSourceKinds[kRoutingSourceCount] = {kNoModule,
                                                          kSequencer,
                                                          kEnvelope,
                                                          kPulser,
                                                          kRandomVoltage,
                                                          kRandomVoltage,
                                                          kRandomVoltage,
                                                          kRandomVoltage,
                                                          kKeyboard,
                                                          kKeyboard,
                                                          kKeyboard,
                                                          kKeyboard,
                                                          kInverter,
                                                          kAuxEnvelopeDetector,
                                                          kModulationOscillator,
                                                          kKeyboardPreset,
                                                          kKeyboard};

// Dependencies that hold whatever is patched: from runs before to. {14, 10} and {10, 14} already
// form a loop, so a walk that reaches either kind finds a group even with no cable patched.
const Edge kFixedEdges[kFixedEdgeCount] = {
    {2, 1},   {4, 1},   {3, 2},   {4, 3},   {5, 3},   {5, 4},   {17, 5},  {9, 5},   {8, 5},   {6, 5},
    {7, 6},   {8, 7},   {9, 8},   {17, 16}, {15, 7},  {15, 9},  {15, 10}, {14, 10}, {19, 10}, {15, 12},
    {10, 12}, {14, 12}, {15, 13}, {14, 13}, {10, 13}, {15, 14}, {10, 14}, {19, 14}, {18, 15}, {20, 17}};

int32_t RoutedInputSlot(int32_t kind)
{
    switch (kind) {
    case kPulser:
        return 3;
    case kComplexOscPartTwo:
        return 2;
    case kGate2:
    case kGate1:
    case kComplexOscPartOne:
    case kModulatorPartOne:
    case kModulationOscillator:
        return 1;
    case kInverter:
        return 0;
    // The keyboard also lands here although it is a routing target, since its inputs are per voice
    // and have no single slot.
    default:
        return -1;
    }
}

namespace {

// One computation: the graph walks of the worker.
class OrderBuilder {
  public:
    struct Entry {
        int32_t kind;
        int32_t count;
    };
    using Group = std::vector<Entry>;

    explicit OrderBuilder(const Routing& routing)
    {
        mEdges.assign(std::begin(kFixedEdges), std::end(kFixedEdges));
        for (uint32_t i = 0; i < kRoutingInputCount; ++i) {
            // The clamp keeps an out-of-range source from indexing past the kind table.
            const int32_t source = std::clamp<int32_t>(routing.source[i], 0, kRoutingSourceCount - 1);
            // An input set to "None" still adds an edge, from kNoModule; the walks ignore it.
            mEdges.push_back({kRoutingSourceKinds[source], kRoutingInputs[i].targetKind});
        }
    }

    ExecutionOrder Build()
    {
        std::vector<int32_t> working;
        // Each root gets its own group search and order. A kind keeps the place it got from the
        // first root that reached it, and later roots only append kinds that are new.
        for (int32_t root : {kEnvelope, kRandomVoltage, kGate2}) {
            FindGroups(root);
            OrderRoot(root);
            for (int32_t kind : mRootOrder)
                if (std::find(working.begin(), working.end(), kind) == working.end())
                    working.push_back(kind);
        }
        ExecutionOrder order;
        for (int32_t kind : working)
            if (order.count < static_cast<uint32_t>(kKindCount))
                order.kinds[order.count++] = kind;
        return order;
    }

  private:
    // Prepares everything OrderRoot reads for this root. The steps depend on each other: group
    // numbers are assigned after merging, because merging removes groups and shifts indices, and
    // counting needs those numbers, while OrderGroup needs the counts.
    void FindGroups(int32_t root)
    {
        mPath.clear();
        std::fill(std::begin(mVisited), std::end(mVisited), false);
        mGroups.clear();
        Visit(root);
        MergeGroups();
        std::fill(std::begin(mGroupOf), std::end(mGroupOf), -1);
        for (size_t g = 0; g < mGroups.size(); ++g)
            for (const Entry& e : mGroups[g])
                if (mGroupOf[e.kind] < 0)
                    mGroupOf[e.kind] = static_cast<int32_t>(g);
        CountConsumers();
        for (Group& group : mGroups)
            OrderGroup(group);
    }

    // Depth-first walk against the edges; a kind already on the path closes a
    // cycle, recorded as a group. Kinds are walked again along every path.
    void Visit(int32_t n)
    {
        if (n <= kNoModule || n >= kKindCount)
            return;
        mPath.push_back({n, 0});
        // Stays set after the walk leaves the kind. It does not prune the walk; CountConsumers
        // uses it to ignore consumers this root does not depend on.
        mVisited[n] = true;
        for (const Edge& edge : mEdges) {
            if (edge.to != n)
                continue;
            const auto onPath =
                std::find_if(mPath.begin(), mPath.end(), [&](const Entry& e) { return e.kind == edge.from; });
            if (onPath != mPath.end())
                mGroups.emplace_back(onPath, mPath.end());
            else
                Visit(edge.from);
        }
        // Leaves only the ancestors of the current kind on the path, so that two branches sharing
        // a feeder are not mistaken for a loop.
        mPath.pop_back();
    }

    static bool Contains(const Group& group, int32_t kind)
    {
        return std::any_of(group.begin(), group.end(), [&](const Entry& e) { return e.kind == kind; });
    }

    // Joins groups that share a kind. The same loop entered at another member is recorded again,
    // as {10, 14} and {14, 10}, and loops crossing at one kind have to be ordered together.
    void MergeGroups()
    {
        for (size_t i = 0; i < mGroups.size(); ++i) {
            for (size_t j = 0; j < mGroups.size(); ++j) {
                if (i == j || mGroups[i].empty() || mGroups[j].empty())
                    continue;
                const bool shared = std::any_of(mGroups[j].begin(), mGroups[j].end(),
                                                [&](const Entry& e) { return Contains(mGroups[i], e.kind); });
                if (!shared)
                    continue;
                for (const Entry& e : mGroups[j])
                    if (!Contains(mGroups[i], e.kind))
                        mGroups[i].push_back(e);
                // Emptied in place so the indices of both loops stay valid; the empty groups are
                // erased once the loops are done.
                mGroups[j].clear();
            }
        }
        mGroups.erase(std::remove_if(mGroups.begin(), mGroups.end(), [](const Group& g) { return g.empty(); }),
                      mGroups.end());
    }

    // A member's count: its consumers outside every group among the visited
    // kinds, plus the other groups it feeds.
    void CountConsumers()
    {
        for (size_t g = 0; g < mGroups.size(); ++g) {
            for (Entry& member : mGroups[g]) {
                int32_t count = 0;
                std::vector<int32_t> fedGroups;
                for (const Edge& edge : mEdges) {
                    if (edge.from != member.kind || edge.to <= kNoModule || edge.to >= kKindCount)
                        continue;
                    const int32_t target = mGroupOf[edge.to];
                    // Outside the groups each edge counts, so two cables to the same consumer add
                    // 2. A fed group adds 1 however many edges lead into it, and edges within the
                    // member's own group add nothing. From the fixed edges, 10 grouped with 14
                    // counts 2 when 12 and 13 are visited and ungrouped.
                    if (target < 0) {
                        if (mVisited[edge.to])
                            ++count;
                    } else if (target != static_cast<int32_t>(g) &&
                               std::find(fedGroups.begin(), fedGroups.end(), target) == fedGroups.end()) {
                        fedGroups.push_back(target);
                    }
                }
                member.count = count + static_cast<int32_t>(fedGroups.size());
            }
        }
    }

    static void SortMembers(Group& members)
    {
        std::stable_sort(members.begin(), members.end(), [](const Entry& a, const Entry& b) {
            // Highest count first; equal counts fall back to the lower kind, which makes the order
            // repeatable for a given routing.
            return a.count != b.count ? a.count > b.count : a.kind < b.kind;
        });
    }

    // The group's run order: its most consumed members first, then walking
    // back along the edges inside the group. Members never reached drop out.
    void OrderGroup(Group& group)
    {
        Group sorted = group;
        SortMembers(sorted);
        Group list;
        // Every member tied for the highest count starts the list. front() is valid because
        // MergeGroups has removed empty groups.
        for (const Entry& e : sorted)
            if (e.count == sorted.front().count)
                list.push_back(e);
        // Walks by index because the list grows inside the loop and inserting may move its
        // storage. Each pass adds the member's feeders from within the group, so the list runs
        // from consumers back to feeders.
        for (size_t i = 0; i < list.size(); ++i) {
            const int32_t member = list[i].kind;
            Group feeders;
            for (const Edge& edge : mEdges) {
                if (edge.to != member || edge.from == kNoModule)
                    continue;
                if (!Contains(group, edge.from) || Contains(list, edge.from) || Contains(feeders, edge.from))
                    continue;
                const auto it =
                    std::find_if(group.begin(), group.end(), [&](const Entry& e) { return e.kind == edge.from; });
                feeders.push_back(*it);
            }
            SortMembers(feeders);
            list.insert(list.end(), feeders.begin(), feeders.end());
        }
        group = std::move(list);
    }

    void OrderRoot(int32_t root)
    {
        mRootOrder.clear();
        mMarked.assign(mGroups.size(), false);
        std::fill(std::begin(mInProgress), std::end(mInProgress), false);
        Order(root);
    }

    // The first position wins: a kind already placed ahead of an earlier consumer must not move
    // behind it.
    void Append(int32_t kind)
    {
        if (std::find(mRootOrder.begin(), mRootOrder.end(), kind) == mRootOrder.end())
            mRootOrder.push_back(kind);
    }

    // Depth-first and feeders first: a kind is appended only after the kinds it reads from have
    // been handled. Relies on the groups FindGroups built for the same root.
    void Order(int32_t a)
    {
        // Stops a walk that comes back to a kind still being ordered, which would otherwise
        // recurse without end.
        if (a <= kNoModule || a >= kKindCount || mInProgress[a])
            return;
        mInProgress[a] = true;
        for (const Edge& edge : mEdges) {
            if (edge.to != a)
                continue;
            const int32_t f = edge.from;
            const int32_t g = (f > kNoModule && f < kKindCount) ? mGroupOf[f] : -1;
            if (g < 0) {
                Order(f);
                continue;
            }
            if (mMarked[g])
                continue;
            // Marked before recursing, so a feeder that leads back to this group does not expand
            // it a second time.
            mMarked[g] = true;
            const Group& group = mGroups[g];
            // Whatever feeds any member from outside has to run before the whole group, so these
            // kinds are ordered before a member is appended.
            for (const Entry& member : group)
                for (const Edge& in : mEdges)
                    if (in.to == member.kind && !Contains(group, in.from))
                        Order(in.from);
            // OrderGroup listed consumers first, so the reverse puts feeders first. Groupmates 10
            // and 14 with equal counts are listed as 10, 14 and run as 14, 10.
            for (auto it = group.rbegin(); it != group.rend(); ++it)
                Append(it->kind);
        }
        // Does nothing when a was already appended as a member of a group above.
        Append(a);
        mInProgress[a] = false;
    }

    std::vector<Edge> mEdges;
    std::vector<Entry> mPath;
    bool mVisited[kKindCount] = {};
    bool mInProgress[kKindCount] = {};
    int32_t mGroupOf[kKindCount] = {};
    std::vector<Group> mGroups;
    std::vector<bool> mMarked;
    std::vector<int32_t> mRootOrder;
};

Slots MakeSlots()
{
    Slots slots;
    // One slot per input in table order, which makes slot i input i. A stored value is the source
    // number: a normalised 0.5 gives floor(17 * 0.5) = 8, "Pressure".
    for (const RoutingInput& input : kRoutingInputs)
        slots.push_back(SteppedSlot(input.name, kRoutingSourceCount));
    return slots;
}

} // namespace

ExecutionOrder ComputeExecutionOrder(const Routing& routing)
{
    return OrderBuilder(routing).Build();
}

Scheduler::Scheduler() : DovetailUnitModule("Scheduler", 0, 0, MakeSlots())
{
    mWorker = std::thread([this] { WorkerLoop(); });
}

Scheduler::~Scheduler()
{
    // A std::thread destroyed while still joinable terminates the program, so the worker is joined
    // here.
    Stop();
}

void Scheduler::Stop()
{
    // The flag is cleared before the wake so that a woken worker finds it false and leaves its
    // loop. A computation or task call already under way finishes first, and the join waits for
    // it.
    mRunning.store(false, std::memory_order_release);
    mWake.Wake();
    // Lets Stop be called again, as the destructor does after an explicit Stop.
    if (mWorker.joinable())
        mWorker.join();
}

bool Scheduler::UpdateParameters(dsp::BlockContext&)
{
    bool changed = false;
    for (uint32_t i = 0; i < kRoutingInputCount; ++i) {
        if (!IsChanged(i))
            continue;
        mPending.source[i] = static_cast<int32_t>(mParameters[i].value);
        changed = true;
    }
    if (changed) {
        // The whole routing is copied, not just the changed inputs, because the back slot may hold
        // an older snapshot. A request the worker has not taken yet is replaced, so it sees only
        // the latest patch.
        mRequests.Back() = mPending;
        mRequests.Publish();
    }
    WorkerTask* task = mTask.load(std::memory_order_acquire);
    // On a routing change the task is not asked, since the worker is woken anyway and runs the
    // task on each pass.
    if (changed || (task && task->TakeWorkerCall()))
        mWake.Wake();
    return true;
}

Routing Scheduler::GetParameterRouting() const
{
    Routing routing;
    for (uint32_t i = 0; i < kRoutingInputCount; ++i)
        routing.source[i] = static_cast<int32_t>(mParameters[i].value);
    return routing;
}

void Scheduler::WorkerLoop()
{
    while (mRunning.load(std::memory_order_acquire)) {
        bool worked = false;
        // Runs outside the try block below, so a task must not let an exception escape: leaving
        // the thread function that way would terminate the program.
        if (WorkerTask* task = mTask.load(std::memory_order_acquire))
            worked = task->RunOnWorker();
        if (!mRequests.Take()) {
            // Sleeps only when neither the task nor a request gave it work. Otherwise it loops at
            // once, checking mRunning again on the way.
            if (!worked)
                mWake.Wait();
            continue;
        }
        const Routing routing = mRequests.Front();
        try {
            Result& result = mResults.Back();
            // Order and routing are filled into one slot before Publish, so the audio thread never
            // pairs an order with another patch. If the computation throws, nothing is published
            // and the taken request is not tried again until the routing changes.
            result.order = ComputeExecutionOrder(routing);
            result.routing = routing;
            mResults.Publish();
            // Raised after Publish, so a thread that sees the new count knows the result has been
            // handed over.
            mComputations.fetch_add(1, std::memory_order_acq_rel);
        } catch (...) {
            // Out of memory: the engine keeps its current order.
        }
    }
}

void Scheduler::OnPrepare(float, uint32_t) {}

void Scheduler::OnReset() {}

// No audio is produced here; the block's work is done in UpdateParameters.
bool Scheduler::OnProcess(dsp::BlockContext&)
{
    return true;
}

} // namespace Norvane::DovetailEngine
