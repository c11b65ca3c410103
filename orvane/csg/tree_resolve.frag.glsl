// Per pixel: the distinct counters met (CAP of them at most; more set the
// overflow flag) with their windings, every counter's inside state as a bit
// (WORDS words of them, by counter index), and the tree program evaluated on a stack of STACK
// values. Counters not met are outside everywhere on the ray.
// Fragments are read where they lie: on llvmpipe, copying them into a local
// array to sort them cost more than walking the list once per group.
// Compiled after "#version 430 compatibility" and the defines that
// MakeResolve writes for the tree and the room: CAP, DIRECT, STACK, WORDS,
// GROUP, WINDOW, STEP_BUDGET, INLINE_TREE, TREE_EXPRESSION, MASK_COUNT and
// MASK_WORDS.
layout(binding = 5) uniform usamplerBuffer frags;
layout(binding = 6) uniform usampler2D starts;  // each pixel's first slot, or its end (endsLeft)
layout(binding = 7) uniform usamplerBuffer rows;
layout(binding = 4) uniform usamplerBuffer code;
layout(r32ui, binding = 1) uniform writeonly uimage2D winner;
layout(std430, binding = 4) buffer Flags { uint overflow; };
layout(std430, binding = 6) buffer ShownLeaves { uint shownLeaves[]; };  // a bit for each leaf that shows somewhere
uniform ivec2 origin;
uniform ivec2 size;
uniform int band0;
// After the code: per leaf a flag (1 where its box reaches the near plane),
// per leaf its counter, per counter its threshold.
uniform int codeLength;
uniform int leafCount;
uniform float tie;  // window depths closer than this are one group (coplanar faces)
uniform bool anyNear;  // whether any leaf's box reaches the near plane
uniform int counterCount;
uniform bool endsLeft;  // the fill left each pixel's end in `starts`, not its first slot (the stencil fill)
uniform float belowAnyDepth = -1.0;  // the same inputs as the other passes (see the stencil count)

// Loop steps taken by this pixel. llvmpipe ends every loop of an invocation,
// silently, once all of them together have stepped 65535 times; counting
// them (every loop below steps here) turns that into an overflow the frame
// is drawn again for, with a wider window, or refused: never a wrong pixel.
uint spent = 0u;
void Spend(uint steps) {
    spent += steps;
    if (spent > STEP_BUDGET) {
        atomicOr(overflow, 4u);
        discard;
    }
}

uint ids[CAP];
int wind[CAP];
int threshold[CAP];
int distinct = 0;
uint inside[WORDS];
uint first, end;  // the pixel's fragments

// A fragment's second word: leaf * 2 + facing (1: back) below, its depth's
// change per pixel as a half float above.
uint Leaf(uint word) { return (word & 0xFFFFu) >> 1u; }
float Slope(uint word) { return unpackHalf2x16(word >> 16u).x; }

uvec2 Frag(uint f) { return texelFetch(frags, int(f)).xy; }

bool Near(uint leaf) { return texelFetch(code, codeLength + int(leaf)).x != 0u; }
uint CounterOf(uint leaf) { return texelFetch(code, codeLength + leafCount + int(leaf)).x; }

#if DIRECT
// Room for every counter of the tree: each has its own slot.
int Find(uint id) { return int(id); }
#else
int Find(uint id) {
    Spend(uint(distinct) + 1u);
    for (int i = 0; i < distinct; ++i)
        if (ids[i] == id) return i;
    return -1;
}
#endif

void SetInside(int s) {
    uint id = ids[s];
    if (wind[s] >= threshold[s]) inside[id >> 5u] |= 1u << (id & 31u);
    else inside[id >> 5u] &= ~(1u << (id & 31u));
}

#if INLINE_TREE
// The tree written out as an expression (made for each tree shape): GLSL's
// && and || skip what cannot change the value. An operation over many
// leaves tests them a word of bits at a time against a mask (MASKS: MASK_COUNT
// masks of WORDS words).
#if MASK_COUNT > 0
const uint MASKS[MASK_COUNT * WORDS] = uint[](MASK_WORDS);
bool Any(int m) {
    Spend(uint(WORDS) + 1u);
    for (int w = 0; w < WORDS; ++w)
        if ((inside[w] & MASKS[m * WORDS + w]) != 0u) return true;
    return false;
}
bool All(int m) {
    Spend(uint(WORDS) + 1u);
    for (int w = 0; w < WORDS; ++w)
        if ((inside[w] & MASKS[m * WORDS + w]) != MASKS[m * WORDS + w]) return false;
    return true;
}
#endif
bool L(uint i) { return ((inside[i >> 5u] >> (i & 31u)) & 1u) != 0u; }
bool Tree() { return TREE_EXPRESSION; }
bool Evaluate(uint other, bool otherInside) {
    if (other == 0xFFFFFFFFu) return Tree();
    // The leaf taken as asked for the while.
    uint word = inside[other >> 5u];
    uint bit = 1u << (other & 31u);
    inside[other >> 5u] = otherInside ? word | bit : word & ~bit;
    bool v = Tree();
    inside[other >> 5u] = word;
    return v;
}
#else
// The tree's value with every leaf as it is, except leaf `other` taken as
// `otherInside`: its postfix program run on a stack.
bool Evaluate(uint other, bool otherInside) {
    bool stack[STACK];
    int top = 0;
    // The program's steps, its operations' loops over their children (as
    // many as the pushes) and their last tests.
    Spend(uint(3 * codeLength) + 1u);
    for (int i = 0; i < codeLength; ++i) {
        uint ins = texelFetch(code, i).x;
        uint op = ins >> 30u;
        uint arg = ins & 0x3FFFFFFFu;
        if (op == 0u) {
            stack[top++] = arg == other ? otherInside : ((inside[arg >> 5u] >> (arg & 31u)) & 1u) != 0u;
        } else {
            int n = int(arg);
            int base = top - n;
            bool v;
            if (op == 1u) {
                v = false;
                for (int k = base; k < top; ++k) v = v || stack[k];
            } else if (op == 2u) {
                v = true;
                for (int k = base; k < top; ++k) v = v && stack[k];
            } else {
                v = stack[base];
                for (int k = base + 1; k < top; ++k) v = v && !stack[k];
            }
            top = base;
            stack[top++] = v;
        }
    }
    return stack[0];
}
#endif

// The group shown, copied out of the list (GROUP fragments at most).
uvec2 group[GROUP];
int groupSize = 0;

// Whether the crossings of `leaf` in the group decide the result: with that
// leaf alone put back as it was before the group, the result is outside.
bool Responsible(uint leaf) {
    int delta = 0;
    Spend(uint(groupSize) + 1u);
    for (int i = 0; i < groupSize; ++i)
        if (Leaf(group[i].y) == leaf) delta += (group[i].y & 1u) == 0u ? 1 : -1;
    if (delta == 0) return false;
    int s = Find(CounterOf(leaf));
    return !Evaluate(ids[s], wind[s] - delta >= threshold[s]);
}

// The face shown of the group: candidates are the fragments whose leaf alone,
// put back as it was, leaves the result outside (all, if none does); of them
// the front faces, if any. Of those within a tie of the nearest, the lowest
// leaf's nearest. Its leaf * 2 + facing, and its depth.
uvec2 Shown() {
    bool responsible[GROUP];
    bool anyResponsible = false, anyFront = false;
    Spend(uint(groupSize) + 1u);
    for (int i = 0; i < groupSize; ++i) {
        responsible[i] = Responsible(Leaf(group[i].y));
        anyResponsible = anyResponsible || responsible[i];
    }
    Spend(uint(groupSize) + 1u);
    for (int i = 0; i < groupSize; ++i) {
        responsible[i] = responsible[i] || !anyResponsible;
        anyFront = anyFront || (responsible[i] && (group[i].y & 1u) == 0u);
    }
    Spend(uint(groupSize) + 1u);
    for (int i = 0; i < groupSize; ++i) responsible[i] = responsible[i] && (!anyFront || (group[i].y & 1u) == 0u);
    float nearest = 1e30, nearestSlope = 0.0;
    uint nearestLeaf = 0xFFFFFFFFu;
    Spend(uint(groupSize) + 1u);
    for (int i = 0; i < groupSize; ++i) {
        if (!responsible[i]) continue;
        float d = uintBitsToFloat(group[i].x);
        uint leaf = Leaf(group[i].y);
        if (d < nearest || (d == nearest && leaf < nearestLeaf))
            nearest = d, nearestSlope = Slope(group[i].y), nearestLeaf = leaf;
    }
    uint best = 0xFFFFFFFFu;
    float bestDepth = 0.0;
    Spend(uint(groupSize) + 1u);
    for (int i = 0; i < groupSize; ++i) {
        if (!responsible[i]) continue;
        float d = uintBitsToFloat(group[i].x);
        if (d - nearest >= tie + max(Slope(group[i].y), nearestSlope) / 16.0) continue;
        uint face = group[i].y & 0xFFFFu;
        if (best == 0xFFFFFFFFu || Leaf(face) < Leaf(best) || (Leaf(face) == Leaf(best) && d < bestDepth)) {
            best = face;
            bestDepth = d;
        }
    }
    return uvec2(floatBitsToUint(bestDepth), best);
}

// The crossings counted into (or out of) the windings.
void Count(uint word, int sign) {
    int s = Find(CounterOf(Leaf(word)));
    wind[s] += (word & 1u) == 0u ? sign : -sign;
    SetInside(s);
}

// A window of the WINDOW nearest crossings not yet counted, sorted by depth,
// held in registers (every index is a constant once the loops are unrolled).
float wd[WINDOW];
uint ww[WINDOW];

// Without branches: the crossing carried down the window swaps with each
// farther one it meets (branching there made the whole resolve pass
// nearly twice as slow on llvmpipe; writing the steps out without a loop,
// 15 % slower).
void Insert(float d, uint word) {
    Spend(uint(WINDOW) + 1u);
    for (int i = 0; i < WINDOW; ++i) {
        bool nearer = d < wd[i];
        float keptDepth = wd[i];
        uint keptWord = ww[i];
        wd[i] = nearer ? d : keptDepth;
        ww[i] = nearer ? word : keptWord;
        d = nearer ? keptDepth : d;
        word = nearer ? keptWord : word;
    }
}

// Writes the face shown by the group now in `group`; false where that is at
// or beyond the far plane.
void Show(ivec2 p) {
    uvec2 shown = Shown();
    float depth = uintBitsToFloat(shown.x);
    if (depth >= 1.0) discard;
    gl_FragDepth = depth;
    imageStore(winner, p, uvec4(shown.y));
    uint leaf = Leaf(shown.y);
    atomicOr(shownLeaves[leaf >> 5u], 1u << (leaf & 31u));
}

// Counts the group that starts at `start`, the first crossing after
// `applied`, by walks of the list, each adding the next crossing within a tie
// of the last; `applied` and `last` become the group's last depth. `next` is
// the first crossing after it (1e30: none).
void WalkGroup(inout float applied, float start, float startSlope, out float last, out float next, out float nextSlope) {
    last = start;
    float lastSlope = startSlope;
    while (true) {
        Spend(1u);
        next = 1e30;
        nextSlope = 0.0;
        Spend(end - first + 1u);
        for (uint f = first; f < end; ++f) {
            uvec2 fr = Frag(f);
            float d = uintBitsToFloat(fr.x);
            if (d > applied && d <= last) {
                Count(fr.y, 1);
            } else if (d > last) {
                if (d < next) next = d, nextSlope = Slope(fr.y);
                else if (d == next) nextSlope = max(nextSlope, Slope(fr.y));
            }
        }
        applied = last;
        if (next >= 1e29 || next - last >= tie + max(nextSlope, lastSlope) / 16.0) return;
        last = next;
        lastSlope = nextSlope;
    }
}

// The crossings of depths in (from, last] into `group`.
void CollectGroup(float from, float last) {
    Spend(end - first + 1u);
    for (uint f = first; f < end; ++f) {
        uvec2 fr = Frag(f);
        float d = uintBitsToFloat(fr.x);
        if (d <= from || d > last) continue;
        if (groupSize == GROUP) {
            // More coplanar faces than the room for them.
            atomicOr(overflow, 2u);
            discard;
        }
        group[groupSize++] = fr;
    }
}

// Counts the group that starts at `start` alone (WalkGroup) and collects it
// into `group` when the result is entered there: true then. `before` becomes
// the result after it; `next` is the first crossing after it.
bool WalkAndCollect(inout float applied, inout bool before, float start, float startSlope, out float next,
                    out float nextSlope) {
    float from = applied, last;
    WalkGroup(applied, start, startSlope, last, next, nextSlope);
    bool after = Evaluate(0xFFFFFFFFu, false);
    if (!before && after) {
        CollectGroup(from, last);
        return true;
    }
    before = after;
    return false;
}

void main() {
    if (gl_FrontFacing && gl_FragCoord.z < belowAnyDepth) discard;
    ivec2 p = ivec2(gl_FragCoord.xy) - origin;
    int y = p.y - band0;
    if (endsLeft) {
        // The image holds each pixel's end; a list starts where the one before ends.
        end = texelFetch(starts, p, 0).x;
        first = p.x > 0 ? texelFetch(starts, p - ivec2(1, 0), 0).x : texelFetch(rows, y).x;
    } else {
        // A pixel's list ends where the next one's starts.
        first = texelFetch(starts, p, 0).x;
        end = p.x + 1 < size.x ? texelFetch(starts, p + ivec2(1, 0), 0).x : texelFetch(rows, y + 1).x;
    }
    if (end <= first) discard;
    Spend(uint(WORDS) + 1u);
    for (int w = 0; w < WORDS; ++w) inside[w] = 0u;
    Spend(uint(WINDOW) + 1u);
    for (int k = 0; k < WINDOW; ++k) wd[k] = 1e30;
    // Windings at the near plane: minus the sum of each leaf's crossings.
    // A leaf whose box lies wholly beyond the near plane cannot hold it: its
    // winding there is 0 whatever its crossings sum to, which keeps a leaf
    // that is not closed (a cone without its base) right as seen from outside.
    // And the first window.
#if DIRECT
    Spend(uint(counterCount) + 1u);
    for (int s = 0; s < counterCount; ++s) {
        ids[s] = uint(s);
        wind[s] = 0;
        threshold[s] = int(texelFetch(code, codeLength + 2 * leafCount + s).x);
    }
    distinct = counterCount;
#endif
    Spend(end - first + 1u);
    for (uint f = first; f < end; ++f) {
        uvec2 fr = Frag(f);
#if DIRECT
        if (anyNear) {
            uint leaf = Leaf(fr.y);
            if (Near(leaf)) wind[CounterOf(leaf)] -= (fr.y & 1u) == 0u ? 1 : -1;
        }
#else
        uint leaf = Leaf(fr.y);
        uint id = CounterOf(leaf);
        int s = Find(id);
        if (s < 0) {
            if (distinct == CAP) {
                atomicOr(overflow, 1u);
                discard;
            }
            s = distinct++;
            ids[s] = id;
            wind[s] = 0;
            threshold[s] = int(texelFetch(code, codeLength + 2 * leafCount + int(id)).x);
        }
        if (anyNear && Near(leaf)) wind[s] -= (fr.y & 1u) == 0u ? 1 : -1;
#endif
        float d = uintBitsToFloat(fr.x);
        if (d < wd[WINDOW - 1]) Insert(d, fr.y);
    }
    Spend(uint(distinct) + 1u);
    for (int s = 0; s < distinct; ++s) SetInside(s);

    bool before = Evaluate(0xFFFFFFFFu, false);
    // Groups in depth order: a group runs from the nearest crossing not yet
    // counted, each next one closer to the one before than a tie (plus a
    // sixteenth of the steeper one's depth change per pixel) joining it
    // (coplanar faces). The window's groups are settled from it; the list is
    // walked again for the next window, so a pixel pays for the crossings in
    // front of its surface, about a walk per WINDOW of them.
    float applied = -1.0;  // crossings at or before this depth are counted
    // llvmpipe runs every branch of a shader, masked, whichever pixels take
    // it: the group found is shown once, after the walk, not in each place
    // that finds one (a third off the pass where lists are long).
    bool found = false;  // `group` holds the group to show
#if WINDOW == 1
    // Lists this short are cheaper to walk once per group.
    float start = wd[0], startSlope = Slope(ww[0]);
    while (start < 1e29) {
        Spend(1u);
        if (WalkAndCollect(applied, before, start, startSlope, start, startSlope)) {
            found = true;
            break;
        }
    }
#else
    // (Not compiled for a window of 1: llvmpipe would run it, lanes masked,
    // after the discard above.)
    while (wd[0] < 1e29) {
        Spend(1u);
        bool full = wd[WINDOW - 1] < 1e29;  // more may lie beyond the window
        int groupStart = 0;
        float lastSlope = Slope(ww[0]);
        Count(ww[0], 1);
        int groupEnd = WINDOW;  // the group shown is [groupStart, groupEnd) of the window
        Spend(uint(WINDOW));
        for (int i = 1; i < WINDOW; ++i) {
            if (wd[i] >= 1e29) break;
            if (wd[i] - wd[i - 1] >= tie + max(Slope(ww[i]), lastSlope) / 16.0) {
                bool after = Evaluate(0xFFFFFFFFu, false);
                if (!before && after) {
                    groupEnd = i;
                    found = true;
                    break;
                }
                before = after;
                applied = wd[i - 1];
                groupStart = i;
                lastSlope = Slope(ww[i]);
            } else {
                lastSlope = wd[i] == wd[i - 1] ? max(lastSlope, Slope(ww[i])) : Slope(ww[i]);
            }
            Count(ww[i], 1);
        }
        // Nothing lies beyond the window: its last group is whole.
        if (!found && !full) found = !before && Evaluate(0xFFFFFFFFu, false);
        if (found) {
            // Copied here, once, not where the loop above (unrolled) finds it.
            Spend(uint(WINDOW) + 1u);
            for (int k = 0; k < WINDOW; ++k)
                if (k >= groupStart && k < groupEnd && wd[k] < 1e29)
                    group[groupSize++] = uvec2(floatBitsToUint(wd[k]), ww[k]);
            break;
        }
        if (!full) break;
        // The last group may go on beyond the window: it is taken back.
        Spend(uint(WINDOW) + 1u);
        for (int k = 0; k < WINDOW; ++k)
            if (k >= groupStart) Count(ww[k], -1);
        if (groupStart == 0) {
            // One group fills the window: it is walked alone.
            float next, nextSlope;
            if (WalkAndCollect(applied, before, wd[0], Slope(ww[0]), next, nextSlope)) {
                found = true;
                break;
            }
        }
        Spend(uint(WINDOW) + 1u);
        for (int k = 0; k < WINDOW; ++k) wd[k] = 1e30;
        Spend(end - first + 1u);
        for (uint f = first; f < end; ++f) {
            uvec2 fr = Frag(f);
            float d = uintBitsToFloat(fr.x);
            if (d > applied && d < wd[WINDOW - 1]) Insert(d, fr.y);
        }
    }
#endif
    if (!found) discard;
    Show(p);
}
