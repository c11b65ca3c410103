// Regions as sorted rectangle sets in y-x banded form: the set is cut into
// horizontal bands that do not overlap, each band holds disjoint, non-touching
// spans ordered by x, and vertically adjacent bands with the same spans are
// merged. Every point set has exactly one such form, so hit-testing is two
// binary searches and regions built in different batches compare equal.
#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform.h"

namespace orvane::platform {

namespace {

struct Region {
    std::vector<RECT> rects;  // banded: ordered by top, then left
};

struct RegionTable {
    std::unordered_map<HRGN, Region> regions;
    HRGN nextRegion = 1;
};

RegionTable table;

struct Span {
    int32_t left, right;
};

// The banded form of the union of arbitrary rectangles (empty ones ignored).
std::vector<RECT> Normalise(std::vector<RECT> in) {
    in.erase(std::remove_if(in.begin(), in.end(),
                            [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }),
             in.end());
    std::vector<RECT> out;
    if (in.empty()) return out;
    std::sort(in.begin(), in.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });

    std::vector<int32_t> edges;
    edges.reserve(in.size() * 2);
    for (const RECT& r : in) {
        edges.push_back(r.top);
        edges.push_back(r.bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<const RECT*> active;
    std::vector<Span> spans, previous;
    size_t next = 0;           // next rectangle (by top) not yet active
    size_t previousStart = 0;  // index in `out` of the last band emitted
    int32_t previousBottom = std::numeric_limits<int32_t>::min();
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int32_t y0 = edges[e], y1 = edges[e + 1];
        active.erase(std::remove_if(active.begin(), active.end(), [y0](const RECT* r) { return r->bottom <= y0; }),
                     active.end());
        while (next < in.size() && in[next].top <= y0) active.push_back(&in[next++]);
        spans.clear();
        for (const RECT* r : active) spans.push_back(Span{r->left, r->right});
        if (spans.empty()) {
            previous.clear();
            continue;
        }
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
        size_t n = 0;
        for (size_t i = 1; i < spans.size(); ++i) {
            if (spans[i].left <= spans[n].right) {
                spans[n].right = std::max(spans[n].right, spans[i].right);
            } else {
                spans[++n] = spans[i];
            }
        }
        spans.resize(n + 1);
        const bool same = previousBottom == y0 && spans.size() == previous.size() &&
                          std::equal(spans.begin(), spans.end(), previous.begin(), [](const Span& a, const Span& b) {
                              return a.left == b.left && a.right == b.right;
                          });
        if (same) {
            for (size_t i = previousStart; i < out.size(); ++i) out[i].bottom = y1;
        } else {
            previousStart = out.size();
            for (const Span& s : spans) out.push_back(RECT{s.left, y0, s.right, y1});
            previous = spans;
        }
        previousBottom = y1;
    }
    return out;
}

// Appends bands to a banded list, merging a band into the one above when it
// touches it and has the same spans.
struct BandWriter {
    std::vector<RECT> out;
    size_t lastStart = 0;
    int32_t lastBottom = std::numeric_limits<int32_t>::min();

    void Emit(int32_t top, int32_t bottom, const std::vector<Span>& spans) {
        if (spans.empty() || bottom <= top) return;
        const size_t lastCount = out.size() - lastStart;
        bool same = lastBottom == top && lastCount == spans.size();
        for (size_t i = 0; same && i < spans.size(); ++i)
            same = out[lastStart + i].left == spans[i].left && out[lastStart + i].right == spans[i].right;
        if (same) {
            for (size_t i = lastStart; i < out.size(); ++i) out[i].bottom = bottom;
        } else {
            lastStart = out.size();
            for (const Span& sp : spans) out.push_back(RECT{sp.left, top, sp.right, bottom});
        }
        lastBottom = bottom;
    }
};

size_t BandEnd(const std::vector<RECT>& r, size_t i) {
    size_t j = i;
    while (j < r.size() && r[j].top == r[i].top) ++j;
    return j;
}

// Spans of r[begin, end) and, when given, of q[qBegin, qEnd), merged and joined where they touch.
void MergeSpans(const std::vector<RECT>& r, size_t begin, size_t end, const std::vector<RECT>* q, size_t qBegin,
                size_t qEnd, std::vector<Span>* spans) {
    spans->clear();
    size_t i = begin, j = q ? qBegin : 0;
    const size_t je = q ? qEnd : 0;
    while (i < end || j < je) {
        const RECT& next = (j >= je || (i < end && r[i].left <= (*q)[j].left)) ? r[i++] : (*q)[j++];
        if (!spans->empty() && next.left <= spans->back().right) {
            spans->back().right = std::max(spans->back().right, next.right);
        } else {
            spans->push_back(Span{next.left, next.right});
        }
    }
}

// The union of two banded lists, appended to w, in one pass over their bands.
void UnionBandedInto(BandWriter& w, const std::vector<RECT>& a, const std::vector<RECT>& b) {
    std::vector<Span> spans;
    size_t ia = 0, ib = 0;
    int32_t y = std::numeric_limits<int32_t>::min();  // everything above y is written
    while (ia < a.size() || ib < b.size()) {
        const size_t ea = ia < a.size() ? BandEnd(a, ia) : ia;
        const size_t eb = ib < b.size() ? BandEnd(b, ib) : ib;
        const int32_t at = ia < a.size() ? std::max(a[ia].top, y) : std::numeric_limits<int32_t>::max();
        const int32_t bt = ib < b.size() ? std::max(b[ib].top, y) : std::numeric_limits<int32_t>::max();
        int32_t bottom;
        if (at < bt) {
            bottom = std::min(a[ia].bottom, bt);
            MergeSpans(a, ia, ea, nullptr, 0, 0, &spans);
            w.Emit(at, bottom, spans);
        } else if (bt < at) {
            bottom = std::min(b[ib].bottom, at);
            MergeSpans(b, ib, eb, nullptr, 0, 0, &spans);
            w.Emit(bt, bottom, spans);
        } else {
            bottom = std::min(a[ia].bottom, b[ib].bottom);
            MergeSpans(a, ia, ea, &b, ib, eb, &spans);
            w.Emit(at, bottom, spans);
        }
        y = bottom;
        if (ia < a.size() && a[ia].bottom <= y) ia = ea;
        if (ib < b.size() && b[ib].bottom <= y) ib = eb;
    }
}

std::vector<RECT> UnionBanded(const std::vector<RECT>& a, const std::vector<RECT>& b) {
    BandWriter w;
    w.out.reserve(a.size() + b.size());
    UnionBandedInto(w, a, b);
    return std::move(w.out);
}

// a := a OR b in place. The bands of a that end above b's first band are kept as
// they are; only the rest is merged. A region built from the top down (each
// batch starting at or below the last row of the one before) so costs the size
// of the batch and of a's last band, not of all of a.
void UnionInPlace(std::vector<RECT>& a, const std::vector<RECT>& b) {
    if (b.empty()) return;
    // Bands are ordered and do not overlap, so bottoms never decrease along the
    // list, and the first rectangle reaching below b's top starts a band.
    const size_t keep = static_cast<size_t>(
        std::partition_point(a.begin(), a.end(), [&](const RECT& r) { return r.bottom <= b.front().top; }) -
        a.begin());
    const std::vector<RECT> tail(a.begin() + static_cast<std::ptrdiff_t>(keep), a.end());
    a.resize(keep);
    BandWriter w;
    w.out = std::move(a);
    if (!w.out.empty()) {
        // Continue after the last kept band, so that a merged band equal to it
        // and touching it joins it.
        w.lastBottom = w.out.back().bottom;
        w.lastStart = w.out.size() - 1;
        while (w.lastStart > 0 && w.out[w.lastStart - 1].top == w.out.back().top) --w.lastStart;
    }
    UnionBandedInto(w, tail, b);
    a = std::move(w.out);
}

int Complexity(const std::vector<RECT>& rects) {
    if (rects.empty()) return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HRGN Store(std::vector<RECT> banded) {
    HRGN h = table.nextRegion++;
    table.regions[h].rects = std::move(banded);
    return h;
}

}  // namespace

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    std::vector<RECT> r;
    if (right > left && bottom > top) r.push_back(RECT{left, top, right, bottom});
    return Store(std::move(r));
}

HRGN ExtCreateRegion(const std::vector<RECT>& rects) { return Store(Normalise(rects)); }

HRGN ExtCreateRegion(const void* xform, uint32_t size, const RGNDATA* data) {
    // Transforms are not offered; the data must be a rectangle list whose
    // stated count fits inside the stated size.
    if (xform || !data || size < sizeof(RGNDATAHEADER)) return 0;
    const RGNDATAHEADER& h = data->rdh;
    if (h.dwSize != sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES) return 0;
    if (h.nCount > (size - sizeof(RGNDATAHEADER)) / sizeof(RECT)) return 0;
    std::vector<RECT> rects(h.nCount);
    if (h.nCount)
        std::memcpy(rects.data(), reinterpret_cast<const uint8_t*>(data) + sizeof(RGNDATAHEADER),
                    h.nCount * sizeof(RECT));
    return Store(Normalise(std::move(rects)));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto d = table.regions.find(dest);
    auto a = table.regions.find(src1);
    if (d == table.regions.end() || a == table.regions.end()) return RGN_ERROR;
    if (mode == RGN_COPY) {
        d->second.rects = a->second.rects;
        return Complexity(d->second.rects);
    }
    auto b = table.regions.find(src2);
    if (b == table.regions.end() || mode != RGN_OR) return RGN_ERROR;
    if (dest == src1 && dest != src2) {
        UnionInPlace(d->second.rects, b->second.rects);
    } else if (dest == src2 && dest != src1) {
        UnionInPlace(d->second.rects, a->second.rects);
    } else {
        d->second.rects = UnionBanded(a->second.rects, b->second.rects);
    }
    return Complexity(d->second.rects);
}

bool PtInRegion(HRGN rgn, int32_t x, int32_t y) {
    auto it = table.regions.find(rgn);
    if (it == table.regions.end()) return false;
    const std::vector<RECT>& r = it->second.rects;
    // The band holding y: the last rectangle whose top is at or above y.
    auto bandEnd = std::upper_bound(r.begin(), r.end(), y, [](int32_t v, const RECT& q) { return v < q.top; });
    if (bandEnd == r.begin()) return false;
    const RECT& last = *(bandEnd - 1);
    if (y >= last.bottom) return false;
    auto bandBegin =
        std::lower_bound(r.begin(), bandEnd, last.top, [](const RECT& q, int32_t v) { return q.top < v; });
    auto span = std::upper_bound(bandBegin, bandEnd, x, [](int32_t v, const RECT& q) { return v < q.left; });
    return span != bandBegin && x < (span - 1)->right;
}

int GetRgnBox(HRGN rgn, RECT* out) {
    auto it = table.regions.find(rgn);
    if (it == table.regions.end() || !out) return RGN_ERROR;
    const std::vector<RECT>& r = it->second.rects;
    *out = RECT{};
    if (r.empty()) return NULLREGION;
    RECT box{r.front().left, r.front().top, r.front().right, r.back().bottom};
    for (const RECT& q : r) {
        box.left = std::min(box.left, q.left);
        box.right = std::max(box.right, q.right);
    }
    *out = box;
    return Complexity(r);
}

bool DeleteObjectRgn(HRGN rgn) { return table.regions.erase(rgn) > 0; }
bool IsRegion(HRGN rgn) { return table.regions.count(rgn) > 0; }
size_t RegionCount() { return table.regions.size(); }

const std::vector<RECT>* RegionRects(HRGN rgn) {
    auto it = table.regions.find(rgn);
    return it == table.regions.end() ? nullptr : &it->second.rects;
}

}  // namespace orvane::platform
