/*
 * Turns a timbre's modulator settings into linked route lists and bit masks, and hands them from a
 * worker to the render without locks. A finished set passes through the pending slot to the
 * render, comes back through the previous slot, and is recycled by a later build. The free lists
 * of sets and nodes are touched by building and teardown but not by the handover calls, so the
 * render neither allocates nor frees here.
 */
#include "TyndalRoutingSet.h"

#include "TyndalValueMap.h"

#include <cmath>
#include <new>

namespace Tyndal {

namespace {

void Fence()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

template <typename T>
T* Exchange(T*& p, T* v)
{
    // Reading and clearing in one atomic step means a set in a shared slot can be claimed by one
    // side only.
    return std::atomic_ref<T*>(p).exchange(v, std::memory_order_seq_cst);
}

// Takes the shared value by reference: a copy made to pass it would read it
// without the atomic load.
int Code(const float& x, float scale)
{
    // Rounds to the nearest code: a stored 0.046875 times 64 gives 3, and 0.5 times 2 gives 1.
    return static_cast<int>(std::floor(LoadValue(x) * scale + 0.5f));
}

} // namespace

// Several destinations share one bit, so a mask tells which group is affected, not which member; 0
// and 1 both map to 0x80. An index out of range gives 0, which leaves a mask unchanged.
uint32_t DestinationBit(int d)
{
    static constexpr uint32_t kBits[kDestinations] = {
        0x80,   0x80,   0x100,  0x200,  0x200,  0x200,  0x4000, 0x10000, 0x8000, 0x400,  0x400,
        0x400,  0x400,  0x400,  0x400,  0x800,  0x800,  0x800,  0x800,   0x800,  0x800,  0x1000,
        0x1000, 0x1000, 0x2000, 0x2000, 0x2000, 0x2000, 0,      0x10,    0x20};
    return d >= 0 && d < kDestinations ? kBits[d] : 0;
}

// Flattens a list into an array for evaluation. The caller's array needs room for kModulators
// entries. Amounts are passed on as pointers, so their current values are read later, during
// evaluation.
int RoutingSet::Routes(const TyndalRouteList& list, TyndalRoute* out)
{
    int n = 0;
    for (const RouteNode* r = list.head; r != nullptr && n < kModulators; r = r->nextLink) {
        out[n].source = r->source;
        out[n].curve = r->curve;
        out[n].style = r->style;
        out[n].amount = r->amount;
        ++n;
    }
    return n;
}

TyndalRoutingSets::~TyndalRoutingSets()
{
    // Nothing else may be using the sets by now, as the release reads the shared slots without
    // atomics.
    ReleaseAllRoutingSets();
}

// Recycled nodes are reset to defaults so that no old link or setting survives. The result is null
// when the free list is empty and allocation fails, which callers have to check.
RouteNode* TyndalRoutingSets::TakeNode()
{
    RouteNode* n = mFreeNodes;
    if (n != nullptr) {
        mFreeNodes = n->nextLink;
        *n = RouteNode{};
        return n;
    }
    return new (std::nothrow) RouteNode();
}

// Adding at the tail keeps routes in modulator order.
void TyndalRoutingSets::Append(TyndalRouteList& list, RouteNode* n)
{
    n->prevLink = list.tail;
    n->nextLink = nullptr;
    if (list.tail != nullptr)
        list.tail->nextLink = n;
    else
        list.head = n;
    list.tail = n;
    ++list.count;
}

// Moves the nodes to the free list instead of deleting them, so that rebuilding a set seldom needs
// new memory. Masks and flags are cleared along with the lists because the build only ever adds to
// them.
void TyndalRoutingSets::ClearSet(RoutingSet& s)
{
    auto release = [&](TyndalRouteList& list) {
        while (list.head != nullptr) {
            RouteNode* n = list.head;
            list.head = n->nextLink;
            n->nextLink = mFreeNodes;
            mFreeNodes = n;
        }
        list = TyndalRouteList{};
    };
    for (TyndalRouteList& l : s.global)
        release(l);
    for (auto& lists : s.partial)
        for (TyndalRouteList& l : lists)
            release(l);
    s.globalMask = 0;
    for (uint32_t& m : s.partialMasks)
        m = 0;
    for (uint32_t& m : s.sourceMasks)
        m = 0;
    for (int p = 0; p < kPartials; ++p)
        for (int d = 0; d < kDestinations; ++d)
            s.hasRoute[p][d] = s.styleIsOne[p][d] = false;
    for (int d = 0; d < kDestinations; ++d)
        s.anyRoute[d] = s.anyStyleIsOne[d] = false;
}

bool TyndalRoutingSets::BuildRoutingSet(const TyndalTimbre& t, std::atomic<bool>& routingFlag, std::atomic<bool>& pendingWork)
{
    const int32_t req = requested.load();
    // An untaken pending set blocks the build, since storing over it would lose it. The request
    // stays open because done is not yet changed.
    if (req == done.load() || std::atomic_ref<RoutingSet*>(mPending).load() != nullptr)
        return false;
    // Marked done before the settings are read, so a request that arrives during the build still
    // differs from done and causes another one.
    done.store(req);
    Fence();
    // Sets the render has returned become reusable here, before a new one is published.
    for (RoutingSet* back = Exchange(mPrevious, static_cast<RoutingSet*>(nullptr)); back != nullptr;) {
        RoutingSet* next = back->nextLink;
        back->nextLink = mFreeSets;
        mFreeSets = back;
        back = next;
    }
    RoutingSet* s = mFreeSets;
    if (s != nullptr) {
        mFreeSets = s->nextLink;
        s->nextLink = nullptr;
    } else {
        s = new (std::nothrow) RoutingSet();
        if (s == nullptr) {
            // Makes done differ from the request again. The call returns true although no set was
            // published.
            done.fetch_sub(1); // try again at the next step
            return true;
        }
    }
    ClearSet(*s);
    // Read from the stored values: the setters may be deriving beside us.
    const float* tv = t.values;
    const bool repeatOrArpeggio = LoadValue(tv[40]) == 1.0f || LoadValue(tv[41]) == 1.0f;
    if (repeatOrArpeggio && LoadValue(tv[42]) == 1.0f) {
        s->globalMask |= 0x10;
        // Slot 50 lies past the modulator sources 0..49 and collects what is active without a
        // modulator.
        s->sourceMasks[50] |= 0x10;
    }
    const ValueCurves& curves = Curves();
    for (int p = 0; p < kPartials; ++p) {
        const float* pv = t.partials[p].values;
        // An LFO is on when it has a depth.
        const bool vibrato = curves.depth[NearestIndex(LoadValue(pv[33]), 1250)] != 0.0f ||
                             curves.depth[NearestIndex(LoadValue(pv[34]), 1250)] != 0.0f;
        const bool tremolo = curves.percent[NearestIndex(LoadValue(pv[45]), 250)] != 0.0f;
        if (vibrato) {
            s->partialMasks[p] |= 0x1000;
            // Bits from 0x100000 up name the partial, clear of the destination bits below: partial
            // 2 sets 0x400000.
            s->sourceMasks[50] |= 0x1000u | (0x100000u << p);
        }
        if (tremolo) {
            s->partialMasks[p] |= 0x2000;
            s->sourceMasks[50] |= 0x2000u | (0x100000u << p);
        }
    }
    for (int m = 0; m < kModulators; ++m) {
        const TyndalModulator& mod = t.modulators[m];
        if (LoadValue(mod.source) == 0.0f || LoadValue(mod.destination) == 0.0f)
            continue;
        // Stored codes count from 1, with 0 meaning unassigned, so a stored 3/64 becomes source 2.
        const int source = Code(mod.source, 64.0f) - 1;
        const int dest = Code(mod.destination, 64.0f) - 1;
        if (source < 0 || source >= 50 || dest < 0 || dest >= kDestinations)
            continue;
        if (dest < kPartialDestinations) {
            int curve = Code(mod.curve, 2.0f);
            int style = Code(mod.style, 2.0f);
            // These destinations ignore the stored curve and style: the first three always get a
            // linear offset, the frame tune linear scaling.
            if (dest == kDestPan || dest == kDestTune || dest == kDestCrossfade) {
                curve = 0;
                style = 1;
            } else if (dest == kDestFrameTune) {
                curve = 0;
                style = 0;
            }
            for (int p = 0; p < kPartials; ++p) {
                // 0.5 means zero depth. A scaling or multiplying route listed with it would force
                // the destination to 0 instead of leaving its base value.
                if (LoadValue(mod.amounts[p]) == 0.5f)
                    continue;
                RouteNode* n = TakeNode();
                if (n == nullptr)
                    continue;
                n->source = source;
                n->curve = curve;
                n->style = style;
                // Points at the live setting, so later amount changes act without a rebuild, and
                // the timbre has to outlive the set.
                n->amount = &mod.amounts[p];
                Append(s->partial[p][dest], n);
                // Masks are updated only once a node is linked, so a route dropped for lack of
                // memory leaves no bit behind.
                s->partialMasks[p] |= DestinationBit(dest);
                s->sourceMasks[source] |= DestinationBit(dest) | (0x100000u << p);
                s->hasRoute[p][dest] = s->anyRoute[dest] = true;
                if (style == 1)
                    s->styleIsOne[p][dest] = s->anyStyleIsOne[dest] = true;
            }
        } else {
            // Sources 0 and 1 depend on a partial voice, so they cannot drive a global
            // destination; sustain also refuses velocity, release and both pressures.
            if (source <= 1 || (dest == kDestSustain && source <= 5))
                continue;
            RouteNode* n = TakeNode();
            if (n == nullptr)
                continue;
            n->source = source;
            if (dest == kDestSustain) {
                n->curve = 0;
                n->style = 1;
                // Sustain takes its depth from a shared constant, not from the modulator's amount.
                n->amount = &mOne;
            } else {
                n->curve = Code(mod.curve, 2.0f);
                n->style = Code(mod.style, 2.0f);
                n->amount = &mod.amounts[0];
            }
            Append(s->global[dest], n);
            s->globalMask |= DestinationBit(dest);
            s->sourceMasks[source] |= DestinationBit(dest);
            s->anyRoute[dest] = true;
            if (n->style == 1)
                s->anyStyleIsOne[dest] = true;
        }
    }
    // The set is complete before its pointer is stored, and the flags follow the pointer, so a
    // render that sees a flag can find the set. From here on the builder must leave it alone.
    std::atomic_ref<RoutingSet*>(mPending).store(s, std::memory_order_seq_cst);
    Fence();
    routingFlag.store(true);
    Fence();
    pendingWork.store(true);
    Fence();
    return true;
}

RoutingSet* TyndalRoutingSets::TakePending()
{
    // Gives null when nothing is waiting; otherwise the caller now holds the set and returns it
    // through GiveBack.
    return Exchange(mPending, static_cast<RoutingSet*>(nullptr));
}

void TyndalRoutingSets::GiveBack(RoutingSet* s)
{
    if (s == nullptr)
        return;
    // The worker empties the previous slot before it publishes a new pending
    // set, so the slot is free whenever the render installs one.
    s->nextLink = nullptr;
    std::atomic_ref<RoutingSet*>(mPrevious).store(s, std::memory_order_seq_cst);
}

void TyndalRoutingSets::ReleaseAllRoutingSets()
{
    // Every set is gathered on the free list first, so one loop can dismantle them all.
    for (RoutingSet* s : {current, mPending}) {
        if (s != nullptr) {
            s->nextLink = mFreeSets;
            mFreeSets = s;
        }
    }
    current = nullptr;
    mPending = nullptr;
    for (RoutingSet* s = mPrevious; s != nullptr;) {
        RoutingSet* next = s->nextLink;
        s->nextLink = mFreeSets;
        mFreeSets = s;
        s = next;
    }
    mPrevious = nullptr;
    while (mFreeSets != nullptr) {
        RoutingSet* s = mFreeSets;
        mFreeSets = s->nextLink;
        // Clearing moves the set's nodes to the free list, where the last loop deletes them;
        // deleting the set first would leak them.
        ClearSet(*s);
        delete s;
    }
    while (mFreeNodes != nullptr) {
        RouteNode* n = mFreeNodes;
        mFreeNodes = n->nextLink;
        delete n;
    }
}

} // namespace Tyndal
