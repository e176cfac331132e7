// Routing sets: the timbre's 21 modulators turned, on the worker thread, into
// per-partial and global route lists with the change masks the render uses,
// then handed to the render, which installs one at a block start and hands the
// previous one back.
#pragma once

#include "TyndalRoutes.h"
#include "TyndalState.h"

#include <atomic>
#include <cstdint>

namespace Tyndal {

constexpr int kDestinations = 31;
constexpr int kPartialDestinations = 28;
constexpr int kSourceMaskEntries = 51;

// Destination indices (destination code - 1).
enum : int {
    kDestVolume = 0,
    kDestPan = 1,
    kDestMod = 2,
    kDestTune = 3,
    kDestChorus = 4,
    kDestFMRatio = 5,
    kDestCrossfade = 6,
    kDestFrameSpeed = 7,
    kDestFrameTune = 8,
    kDestVibAttack = 21,
    kDestVibRate = 22,
    kDestVibDepth = 23,
    kDestTremAttack = 24,
    kDestTremRate = 25,
    kDestTremDepth = 26,
    kDestTremPhase = 27,
    kDestPortRate = 28,
    kDestRepeatRate = 29,
    kDestSustain = 30,
};

// The change bit each destination raises.
uint32_t DestinationBit(int destination);

struct RouteNode {
    RouteNode* prevLink = nullptr;
    RouteNode* nextLink = nullptr;
    int32_t source = 0;
    int32_t curve = 0;
    int32_t style = 0;
    const float* amount = nullptr;
};

struct TyndalRouteList {
    RouteNode* head = nullptr;
    RouteNode* tail = nullptr;
    int count = 0;
};

struct RoutingSet {
    RoutingSet* nextLink = nullptr;
    uint32_t globalMask = 0;
    uint32_t partialMasks[kPartials] = {};
    uint32_t sourceMasks[kSourceMaskEntries] = {};
    TyndalRouteList global[kDestinations];
    TyndalRouteList partial[kPartials][kDestinations];
    bool hasRoute[kPartials][kDestinations] = {};
    bool styleIsOne[kPartials][kDestinations] = {};
    bool anyRoute[kDestinations] = {};
    bool anyStyleIsOne[kDestinations] = {};

    // Copies the routes of a list into `out` (at most kModulators); returns the count.
    static int Routes(const TyndalRouteList& list, TyndalRoute* out);
};

class TyndalRoutingSets {
public:
    TyndalRoutingSets() = default;
    TyndalRoutingSets(const TyndalRoutingSets&) = delete;
    TyndalRoutingSets& operator=(const TyndalRoutingSets&) = delete;
    ~TyndalRoutingSets();

    // Worker thread: builds a set when one was asked for and none is pending;
    // true when it built one.
    bool BuildRoutingSet(const TyndalTimbre& timbre, std::atomic<bool>& routingFlag, std::atomic<bool>& pendingWork);
    // Worker thread, engine not rendering: every set and node goes.
    void ReleaseAllRoutingSets();
    void Request() { requested.fetch_add(1, std::memory_order_seq_cst); }

    // Render side of the hand-over.
    RoutingSet* TakePending();
    void GiveBack(RoutingSet* s);
    RoutingSet* current = nullptr; // render thread

    std::atomic<int32_t> requested{0};
    std::atomic<int32_t> done{0};

private:
    RouteNode* TakeNode();
    void ClearSet(RoutingSet& s);
    void Append(TyndalRouteList& list, RouteNode* n);

    RoutingSet* mPending = nullptr;
    RoutingSet* mPrevious = nullptr;
    RoutingSet* mFreeSets = nullptr;
    RouteNode* mFreeNodes = nullptr;
    const float mOne = 1.0f;
};

} // namespace Tyndal
