/*
 * Picks the key an arpeggio plays next, by stepping through pressing order, by searching for the
 * nearest key above or below the current one, or by walking a shuffled list. The searches scan the
 * whole list, so the held keys need no sorting. Direction and random number live in the caller's
 * state, which has to persist between calls for the up-and-down and random patterns to continue.
 */
#include "TyndalRepeat.h"

namespace Tyndal {

namespace {

int Above(int key, const int* held, int count)
{
    int best = -1;
    for (int i = 0; i < count; ++i)
        if (held[i] > key && (best < 0 || held[i] < best))
            best = held[i];
    return best;
}

int Below(int key, const int* held, int count)
{
    int best = -1;
    for (int i = 0; i < count; ++i)
        if (held[i] < key && (best < 0 || held[i] > best))
            best = held[i];
    return best;
}

int Lowest(const int* held, int count)
{
    // -1 lies below key 0, so key 0 can itself be found; Highest starts from 128 to admit key 127.
    return Above(-1, held, count);
}

int Highest(const int* held, int count)
{
    return Below(128, held, count);
}

} // namespace

int NextArpeggioKey(int pattern, int current, int* held, int count, TyndalArpeggioState& s,
                    const bool* played, bool* reshuffled)
{
    if (reshuffled != nullptr)
        *reshuffled = false;
    if (count <= 0)
        return -1;
    switch (pattern) {
    case 0: {
        // Pressing order: the key pressed after the current one, wrapping to the oldest.
        for (int i = 0; i < count; ++i)
            if (held[i] == current)
                return held[(i + 1) % count];
        return held[0];
    }
    case 1: {
        const int k = Above(current, held, count);
        return k >= 0 ? k : Lowest(held, count);
    }
    case 2: {
        const int k = Below(current, held, count);
        return k >= 0 ? k : Highest(held, count);
    }
    case 3:
    case 4: {
        // A lone key has no neighbour, so the turn of pattern 4 would yield -1.
        if (count == 1)
            return held[0];
        // With 60, 64 and 67 held, pattern 3 sounds the end keys twice (60 64 67 67 64 60 60) and
        // pattern 4 once (60 64 67 64 60 64).
        const bool repeatTurn = pattern == 3;
        if (!s.down) {
            const int k = Above(current, held, count);
            if (k >= 0)
                return k;
            s.down = true;
            return repeatTurn ? current : Below(current, held, count);
        }
        const int k = Below(current, held, count);
        if (k >= 0)
            return k;
        s.down = false;
        return repeatTurn ? current : Above(current, held, count);
    }
    default: {
        // Random: the held order is a shuffled cycle; a key already played in
        // this cycle starts a new shuffle.
        int at = -1;
        for (int i = 0; i < count; ++i)
            if (held[i] == current)
                at = i;
        int next = at + 1 < count ? at + 1 : 0;
        const bool again = played != nullptr && played[held[next]];
        if (at + 1 >= count || (again && count > 1)) {
            for (int i = 0; i < count; ++i) {
                s.random = s.random * 1664525u + 1013904223u;
                const int key = held[i];
                // Scales 20 random bits to 0..count-1: for count 4 and a draw of 786432 the slot
                // is 3.
                const int to = static_cast<int>((static_cast<uint64_t>(count) * ((s.random >> 8) & 0xFFFFFu)) >> 20);
                for (int j = i; j > to; --j)
                    held[j] = held[j - 1];
                for (int j = i; j < to; ++j)
                    held[j] = held[j + 1];
                held[to] = key;
            }
            if (reshuffled != nullptr)
                *reshuffled = true;
            next = 0;
            // From three keys up, a new cycle does not open with the key that has just sounded.
            if (count > 2 && held[0] == current)
                next = 1;
        }
        return held[next];
    }
    }
}

} // namespace Tyndal
