// The depth sort: Hoare quicksort of the face order by depth key.
//
// Every frame hands the sort the order of the frame before, nearly sorted and full of equal
// keys: with the first key as pivot, most scans stop at once, and some run almost across the
// whole range. The scans below test the next key, then compare eight or sixteen keys at a time,
// and stop where the plain scans stop; ranges of two keys and of equal keys are sorted by the
// exchanges the scans would make there. So the sort performs exactly the plain scans'
// exchanges, and in the textbook's order.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <utility>
#include <vector>

#include "engine3d/depth_sort.h"
#include "engine3d/object.h"

namespace engine3d {
namespace {

constexpr int kLanes = 8;          // 16-bit keys per vector
constexpr int kInlineKeys = 1024;  // the face tables' capacity: no allocation up to here

inline __m128i Load(const std::int16_t* v) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
}
// The eight values from v on that are >= pivot (or <= pivot), as two mask bits per lane.
inline unsigned NotBelow(const std::int16_t* v, __m128i pivot) {
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(pivot, Load(v)))) & 0xFFFFu;
}
inline unsigned NotAbove(const std::int16_t* v, __m128i pivot) {
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(Load(v), pivot))) & 0xFFFFu;
}
inline int FirstLane(unsigned mask) {
    return __builtin_ctz(mask) >> 1;
}
inline int LastLane(unsigned mask) {
    return (31 - __builtin_clz(mask)) >> 1;
}

inline void SwapFaces(P3dFace* a, P3dFace* b) {
    std::uint64_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    std::memcpy(a, &y, sizeof y);
    std::memcpy(b, &x, sizeof x);
}

template <bool kLog>
class DepthSort {
  public:
    DepthSort(P3dFace* faces, std::int16_t* keys, int first, int count,
              std::vector<SortExchange>* log)
        : faces_(faces + first), keys_(keys + first), log_(log), first_(first), count_(count) {
        // The keys with room for sixteen on either side: the scans read whole vectors around
        // their position, and the partition's guarantee keeps their answers inside the range.
        const int total = count + 4 * kLanes;
        std::int16_t* base = inline_.data();
        if (total > static_cast<int>(inline_.size())) {
            heap_.resize(static_cast<std::size_t>(total));
            base = heap_.data();
        }
        std::fill(base, base + 2 * kLanes, std::int16_t{0});
        k_ = base + 2 * kLanes;
        std::copy_n(keys_, count, k_);
        std::fill(k_ + count, k_ + count + 2 * kLanes, std::int16_t{0});
        if (count > kInlineKeys) {
            heapStack_.resize(static_cast<std::size_t>(count));
            stack_ = heapStack_.data();
        } else {
            stack_ = inlineStack_.data();
        }
    }

    // Sorts 0..count-1 in the textbook's order: partition, then the lower range, then the
    // upper one. The upper ranges wait on a stack of their own instead of the call stack,
    // whose depth the nearly sorted input would drive towards the number of keys; ranges of
    // one key are never put there, as sorting them exchanges nothing. Two kinds of range are
    // sorted without scans, by the exchanges the scans would lead to: two keys, and keys that
    // are all equal (every frame has long runs of faces at one depth).
    void Sort() {
        int pending = 0;
        int lo = 0, hi = count_ - 1;
        for (;;) {
            while (lo < hi) {
                if (hi - lo == 1) {
                    SortTwo(lo);
                    break;
                }
                if (AllEqual(lo, hi)) {
                    SortEqual(lo, hi);
                    break;
                }
                const int p = Partition(lo, hi);
                const bool lower = p > lo;
                stack_[pending] = {p + 1, hi};
                pending += static_cast<int>(lower & (p + 1 < hi));
                lo = lower ? lo : p + 1;
                hi = lower ? p : hi;
            }
            if (pending == 0) break;
            --pending;
            lo = stack_[pending].lo;
            hi = stack_[pending].hi;
        }
        std::copy_n(k_, count_, keys_);
    }

  private:
    struct Range {
        int lo, hi;
    };

    // Hoare partition with the first key as pivot: returns j, lo <= j < hi, with every key of
    // lo..j at most every key of j+1..hi. The first forward scan stops on the pivot itself.
    int Partition(int lo, int hi) {
        const std::int16_t pivot = k_[lo];
        const __m128i p = _mm_set1_epi16(pivot);
        int i = lo;
        int j = PrevNotAbove(hi, p);
        while (i < j) {
            Exchange(i, j);
            // do i := i + 1 while key[i] < pivot; do j := j - 1 while key[j] > pivot
            i = NextNotBelow(i + 1, p);
            j = PrevNotAbove(j - 1, p);
        }
        return j;
    }

    // The first position from t on whose key is >= pivot. The partition guarantees one within
    // its range, so no scan runs past the keys.
    int NextNotBelow(int t, __m128i pivot) const {
        // Most scans stop at once: that test is a predicted branch, not a chain of loads.
        if (k_[t] >= static_cast<std::int16_t>(_mm_cvtsi128_si32(pivot))) return t;
        const unsigned near = NotBelow(k_ + t, pivot);
        if (near != 0) return t + FirstLane(near);
        for (t += kLanes;; t += 2 * kLanes) {
            const unsigned low = NotBelow(k_ + t, pivot);
            const unsigned high = NotBelow(k_ + t + kLanes, pivot);
            if ((low | high) != 0) {
                return low != 0 ? t + FirstLane(low) : t + kLanes + FirstLane(high);
            }
        }
    }

    // The last position from t down whose key is <= pivot (one exists within the range).
    int PrevNotAbove(int t, __m128i pivot) const {
        if (k_[t] <= static_cast<std::int16_t>(_mm_cvtsi128_si32(pivot))) return t;
        t -= kLanes - 1;
        const unsigned near = NotAbove(k_ + t, pivot);
        if (near != 0) return t + LastLane(near);
        for (t -= 2 * kLanes;; t -= 2 * kLanes) {
            const unsigned low = NotAbove(k_ + t, pivot);
            const unsigned high = NotAbove(k_ + t + kLanes, pivot);
            if ((low | high) != 0) {
                return high != 0 ? t + kLanes + LastLane(high) : t + LastLane(low);
            }
        }
    }

    // Two keys: the scan from the upper one stops there exactly when it is not above the
    // pivot, the lower key, and then the two change places; otherwise nothing moves.
    void SortTwo(int lo) {
        const std::int16_t a = k_[lo], b = k_[lo + 1];
        if constexpr (kLog) {
            if (a >= b) Exchange(lo, lo + 1);
        } else {
            const bool swap = a >= b;
            std::uint64_t x, y;
            std::memcpy(&x, faces_ + lo, sizeof x);
            std::memcpy(&y, faces_ + lo + 1, sizeof y);
            k_[lo] = std::min(a, b);
            k_[lo + 1] = std::max(a, b);
            const std::uint64_t first = swap ? y : x, second = swap ? x : y;
            std::memcpy(faces_ + lo, &first, sizeof first);
            std::memcpy(faces_ + lo + 1, &second, sizeof second);
        }
    }

    // Whether every key of lo..hi equals the first.
    bool AllEqual(int lo, int hi) const {
        const __m128i first = _mm_set1_epi16(k_[lo]);
        int t = lo;
        for (; t + kLanes <= hi + 1; t += kLanes) {
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(Load(k_ + t), first)) != 0xFFFF) return false;
        }
        const unsigned tail = (1u << (2 * (hi + 1 - t))) - 1;  // the lanes up to hi
        return (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(Load(k_ + t), first))) &
                tail) == tail;
    }

    // Equal keys: every scan stops at once, so a partition reverses its range, pair by pair
    // from the ends, and splits it in the middle; the keys themselves do not change.
    void SortEqual(int lo, int hi) {
        while (lo < hi) {
            for (int i = lo, j = hi; i < j; ++i, --j) {
                SwapFaces(faces_ + i, faces_ + j);
                if constexpr (kLog) log_->push_back({first_ + i, first_ + j});
            }
            const int mid = lo + (hi - lo) / 2;
            SortEqual(lo, mid);
            lo = mid + 1;
        }
    }

    void Exchange(int i, int j) {
        const std::int16_t high = k_[i], low = k_[j];
        k_[i] = low;
        k_[j] = high;
        SwapFaces(faces_ + i, faces_ + j);
        if constexpr (kLog) log_->push_back({first_ + i, first_ + j});
    }

    P3dFace* faces_;
    std::int16_t* keys_;
    std::vector<SortExchange>* log_;
    int first_;  // the position of key 0 in the caller's tables
    int count_;
    std::int16_t* k_ = nullptr;  // the keys while they are sorted
    Range* stack_ = nullptr;
    std::array<std::int16_t, kInlineKeys + 4 * kLanes> inline_;
    std::vector<std::int16_t> heap_;
    std::array<Range, kInlineKeys> inlineStack_;
    std::vector<Range> heapStack_;
};

template <bool kLog>
void Sort(std::span<P3dFace> faceOrder, std::span<std::int16_t> depthKey, int lo, int hi,
          std::vector<SortExchange>* log) {
    if (lo >= hi) return;
    assert(lo >= 0 && static_cast<std::size_t>(hi) < faceOrder.size() &&
           static_cast<std::size_t>(hi) < depthKey.size() && "SortFaces: range outside the tables");
    DepthSort<kLog> sort(faceOrder.data(), depthKey.data(), lo, hi - lo + 1, log);
    sort.Sort();
}

}  // namespace

void SortFaces(std::span<P3dFace> faceOrder, std::span<std::int16_t> depthKey, int lo, int hi) {
    Sort<false>(faceOrder, depthKey, lo, hi, nullptr);
}

void SortFaces(std::span<P3dFace> faceOrder, std::span<std::int16_t> depthKey, int lo, int hi,
               std::vector<SortExchange>& exchanges) {
    Sort<true>(faceOrder, depthKey, lo, hi, &exchanges);
}

}  // namespace engine3d
