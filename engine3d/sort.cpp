// The depth sort: Hoare quicksort of the face order by depth key.
//
// Every frame hands the sort the order of the frame before, nearly sorted and full of equal
// keys: with the first key as pivot, each partition then scans almost its whole range to find
// one or two keys to exchange, and a frame costs some hundred such scans. The scans below skip
// blocks of keys that cannot stop them (kept as bounds per block of 16), which finds the same
// stopping positions, so the sort performs exactly the exchanges of the plain scans.
#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

#include "engine3d/object.h"

namespace engine3d {
namespace {

constexpr int kBlockShift = 4;
constexpr int kBlock = 1 << kBlockShift;

class DepthSort {
  public:
    DepthSort(std::span<P3dFace> faceOrder, std::span<std::int16_t> depthKey, int lo, int hi)
        : faces_(faceOrder),
          keys_(depthKey),
          lo_(lo),
          hi_(hi),
          min_((hi >> kBlockShift) + 1),
          max_((hi >> kBlockShift) + 1) {
        // Bounds of every block that the range touches. They stay bounds (the smallest key is
        // never above the block's min, the largest never below its max) while keys move.
        for (int b = lo >> kBlockShift; b <= hi >> kBlockShift; ++b) {
            const int first = std::max(lo, b << kBlockShift);
            const int last = std::min(hi, (b << kBlockShift) + kBlock - 1);
            const auto [mn, mx] =
                std::minmax_element(keys_.begin() + first, keys_.begin() + last + 1);
            min_[b] = *mn;
            max_[b] = *mx;
        }
    }

    // Sorts lo..hi, recursing into the smaller side of every partition and looping on the
    // larger: the two sides are disjoint, so the order in which they are sorted changes no
    // exchange, and the stack stays within log2(n) levels.
    void Sort(int lo, int hi) {
        while (lo < hi) {
            const int p = Partition(lo, hi);
            if (p - lo < hi - p) {
                Sort(lo, p);
                lo = p + 1;
            } else {
                Sort(p + 1, hi);
                hi = p;
            }
        }
    }

  private:
    // Hoare partition with the first key as pivot: returns j, lo <= j < hi, with every key of
    // lo..j at most every key of j+1..hi.
    int Partition(int lo, int hi) {
        const std::int16_t pivot = keys_[lo];
        int i = lo - 1;
        int j = hi + 1;
        for (;;) {
            i = NextNotBelow(i + 1, pivot);  // do i := i + 1 while key[i] < pivot
            j = PrevNotAbove(j - 1, pivot);  // do j := j - 1 while key[j] > pivot
            if (i >= j) return j;
            Exchange(i, j);
        }
    }

    // The first position from `i` on whose key is >= pivot (one exists within the range).
    int NextNotBelow(int i, std::int16_t pivot) const {
        for (;;) {
            if ((i & (kBlock - 1)) == 0 && i + kBlock - 1 <= hi_ &&
                max_[i >> kBlockShift] < pivot) {
                i += kBlock;
                continue;
            }
            if (keys_[i] >= pivot) return i;
            ++i;
        }
    }

    // The last position from `j` down whose key is <= pivot (one exists within the range).
    int PrevNotAbove(int j, std::int16_t pivot) const {
        for (;;) {
            if ((j & (kBlock - 1)) == kBlock - 1 && j - kBlock + 1 >= lo_ &&
                min_[j >> kBlockShift] > pivot) {
                j -= kBlock;
                continue;
            }
            if (keys_[j] <= pivot) return j;
            --j;
        }
    }

    void Exchange(int i, int j) {
        std::swap(keys_[i], keys_[j]);
        std::swap(faces_[i], faces_[j]);
        Widen(i);
        Widen(j);
    }
    void Widen(int k) {
        const int b = k >> kBlockShift;
        min_[b] = std::min(min_[b], keys_[k]);
        max_[b] = std::max(max_[b], keys_[k]);
    }

    std::span<P3dFace> faces_;
    std::span<std::int16_t> keys_;
    int lo_, hi_;  // the whole range: only blocks inside it are skipped
    std::vector<std::int16_t> min_, max_;
};

}  // namespace

void SortFaces(std::span<P3dFace> faceOrder, std::span<std::int16_t> depthKey, int lo, int hi) {
    if (lo >= hi) return;
    assert(lo >= 0 && static_cast<std::size_t>(hi) < faceOrder.size() &&
           static_cast<std::size_t>(hi) < depthKey.size() && "SortFaces: range outside the tables");
    DepthSort sort(faceOrder, depthKey, lo, hi);
    sort.Sort(lo, hi);
}

}  // namespace engine3d
