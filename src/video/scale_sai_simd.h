// The vector rules of 2xSaI, SuperEagle and Super2xSaI, written once for
// the AVX2 kernels (sixteen pixels a block) and the AVX-512 ones (32). Each
// kernel file brings an ops type of its own instruction set:
//   Idx    the palette indices of a block's pixels, one byte each;
//   Mask   one flag a pixel (byte vectors for AVX2, k-masks for AVX-512),
//          with eq(), both(), either(), but() (a and not b), no(), any(),
//          all(m, n) (the first n pixels), none();
//   Count  small signed counters a pixel: count0(), tally(), positive(),
//          negative();
//   Lane   a channel of a block's colours in 16-bit lanes: load(), add(),
//          shl<>(), shr<>(), either_lane(), sel(mask, a, b), pack565();
// and the stores put565(), put_xrgb(), fill565(), fill_xrgb() of n pixels.
// Everything lies in an unnamed namespace: each file builds its own copy.
//
// Neighbourhood of a source pixel A (see scale_sai.cc):
//   I E F J
//   G A B K
//   H C D L
//   M N O P
#pragma once

#include <cstdint>

#define QUARN_SAI_INLINE __attribute__((always_inline)) inline

namespace {
namespace sai {

enum class Kind {
    SaI,
    Eagle,
    Super
};

// A block's colours, one channel to a vector.
template <class Ops>
struct Rgb {
    typename Ops::Lane r, g, b;
};

template <class Ops>
QUARN_SAI_INLINE Rgb<Ops> mean2(const Rgb<Ops> &a, const Rgb<Ops> &b) {
    auto f = [](auto x, auto y) { return Ops::template shr<1>(Ops::add(x, y)); };
    return {f(a.r, b.r), f(a.g, b.g), f(a.b, b.b)};
}

// Three parts of a, one of b.
template <class Ops>
QUARN_SAI_INLINE Rgb<Ops> mix3(const Rgb<Ops> &a, const Rgb<Ops> &b) {
    auto f = [](auto x, auto y) {
        return Ops::template shr<2>(Ops::add(Ops::add(Ops::template shl<1>(x), x), y));
    };
    return {f(a.r, b.r), f(a.g, b.g), f(a.b, b.b)};
}

template <class Ops>
QUARN_SAI_INLINE Rgb<Ops> mean4(const Rgb<Ops> &a, const Rgb<Ops> &b, const Rgb<Ops> &c,
                                const Rgb<Ops> &d) {
    auto f = [](auto w, auto x, auto y, auto z) {
        return Ops::template shr<2>(Ops::add(Ops::add(w, x), Ops::add(y, z)));
    };
    return {f(a.r, b.r, c.r, d.r), f(a.g, b.g, c.g, d.g), f(a.b, b.b, c.b, d.b)};
}

// A row's colours from one column on: the channels and the packed pixels
// (565, or blue | green << 8 of the usual 32-bit layout).
struct Colour_row {
    uint16_t *r, *g, *b, *p;
};

template <class Ops>
QUARN_SAI_INLINE Rgb<Ops> colours_at(const Colour_row &row, int j) {
    return {Ops::load(row.r + j), Ops::load(row.g + j), Ops::load(row.b + j)};
}

// 565 pixels.
template <class Ops>
struct Out_565 {
    using Pixel = uint16_t;
    struct P {
        typename Ops::Lane v;
    };
    static constexpr int planes = 1;
    QUARN_SAI_INLINE static P pack(const Rgb<Ops> &c) { return {Ops::pack565(c.r, c.g, c.b)}; }
    QUARN_SAI_INLINE static P packed(const Colour_row &row, int j) {
        return {Ops::load(row.p + j)};
    }
    // The packed plane of a row from its colours.
    QUARN_SAI_INLINE static typename Ops::Lane plane(const P &p) { return p.v; }
    QUARN_SAI_INLINE static P sel(typename Ops::Mask m, const P &a, const P &b) {
        return {Ops::sel(m, a.v, b.v)};
    }
    // n left and n right pixels, side by side.
    QUARN_SAI_INLINE static void put(Pixel *to, const P &left, const P &right, int n) {
        Ops::put565(to, left.v, right.v, n);
    }
    // 2n pixels of a's colour, whose lanes are all alike.
    QUARN_SAI_INLINE static void fill(Pixel *to, const P &a, int n) { Ops::fill565(to, a.v, n); }
    // The vectors of p, as 16-bit planes.
    QUARN_SAI_INLINE static void split(const P &p, typename Ops::Lane (&to)[planes]) {
        to[0] = p.v;
    }
    QUARN_SAI_INLINE static P join(const typename Ops::Lane (&from)[planes]) { return {from[0]}; }
};

// The usual 32-bit layout: blue and green in one 16-bit lane, red in another.
template <class Ops>
struct Out_xrgb {
    using Pixel = uint32_t;
    struct P {
        typename Ops::Lane bg, r;
    };
    static constexpr int planes = 2;
    QUARN_SAI_INLINE static P pack(const Rgb<Ops> &c) {
        return {Ops::either_lane(c.b, Ops::template shl<8>(c.g)), c.r};
    }
    QUARN_SAI_INLINE static P packed(const Colour_row &row, int j) {
        return {Ops::load(row.p + j), Ops::load(row.r + j)};
    }
    QUARN_SAI_INLINE static typename Ops::Lane plane(const P &p) { return p.bg; }
    QUARN_SAI_INLINE static P sel(typename Ops::Mask m, const P &a, const P &b) {
        return {Ops::sel(m, a.bg, b.bg), Ops::sel(m, a.r, b.r)};
    }
    QUARN_SAI_INLINE static void put(Pixel *to, const P &left, const P &right, int n) {
        Ops::put_xrgb(to, left.bg, left.r, right.bg, right.r, n);
    }
    QUARN_SAI_INLINE static void fill(Pixel *to, const P &a, int n) {
        Ops::fill_xrgb(to, a.bg, a.r, n);
    }
    QUARN_SAI_INLINE static void split(const P &p, typename Ops::Lane (&to)[planes]) {
        to[0] = p.bg;
        to[1] = p.r;
    }
    QUARN_SAI_INLINE static P join(const typename Ops::Lane (&from)[planes]) {
        return {from[0], from[1]};
    }
};

// The tests every kind makes of a block's 4 x 4 neighbourhoods.
template <class Ops>
struct Tests {
    using Idx = typename Ops::Idx;
    using Mask = typename Ops::Mask;
    Idx I, E, F, J, G, A, B, K, H, C, D, L, M, N, O, P;
    Mask ab, ac, ad, bc, bd, cd, flat;
    // A = D only, B = C only, both, neither.
    Mask c1, c2, c3, c4;
    // Where both diagonals hold (and the pixel is not one colour), the vote
    // of the four neighbour pairs names the thin line: A or B.
    Mask line_a, line_b;
    // v: I E F J G A B K H C D L M N O P.
    QUARN_SAI_INLINE explicit Tests(const Idx (&v)[16])
        : I(v[0]), E(v[1]), F(v[2]), J(v[3]), G(v[4]), A(v[5]), B(v[6]), K(v[7]), H(v[8]), C(v[9]),
          D(v[10]), L(v[11]), M(v[12]), N(v[13]), O(v[14]), P(v[15]) {
        ab = Ops::eq(A, B), ac = Ops::eq(A, C), ad = Ops::eq(A, D);
        bc = Ops::eq(B, C), bd = Ops::eq(B, D), cd = Ops::eq(C, D);
        flat = Ops::both(Ops::both(ab, ac), ad);
        c1 = Ops::but(ad, bc), c2 = Ops::but(bc, ad), c3 = Ops::both(ad, bc);
        c4 = Ops::no(Ops::either(ad, bc));
        line_a = line_b = Ops::none();
        const Mask cross = Ops::but(c3, ab);
        if (Ops::any(cross)) {
            // Each pair of B's colour counts +1, each of A's -1.
            typename Ops::Count vote = Ops::count0();
            const Idx pairs[4][2] = {{G, E}, {K, F}, {H, N}, {L, O}};
            for (const auto &pr : pairs)
                vote = Ops::tally(vote, Ops::both(Ops::eq(B, pr[0]), Ops::eq(B, pr[1])),
                                  Ops::both(Ops::eq(A, pr[0]), Ops::eq(A, pr[1])));
            line_a = Ops::both(cross, Ops::positive(vote));
            line_b = Ops::both(cross, Ops::negative(vote));
        }
    }
};

// The four colours of a block and their packed pixels.
template <class Ops, class Out>
struct Quad {
    Rgb<Ops> a, b, c, d;
    typename Out::P pa, pb, pc;
};

// Each kind's rules: the colours of the top-left, top-right, bottom-left
// and bottom-right output pixels. A blend is made only where a lane takes
// it; rough: the pixels that are not one colour.
template <Kind kind, class Ops, class Out>
struct Rules;

template <class Ops, class Out>
struct Rules<Kind::SaI, Ops, Out> {
    using P = typename Out::P;
    using Mask = typename Ops::Mask;
    QUARN_SAI_INLINE static void colours(const Tests<Ops> &t, const Quad<Ops, Out> &q,
                                         P (&out)[4]) {
        using X = Ops;
        const Mask AF = X::eq(t.A, t.F), BE = X::eq(t.B, t.E), AH = X::eq(t.A, t.H),
                   CG = X::eq(t.C, t.G), AI = X::eq(t.A, t.I);
        const Mask x1 = X::both(X::eq(t.A, t.E), X::eq(t.B, t.L)),
                   y1 = X::but(X::both(X::both(t.ac, AF), X::eq(t.B, t.J)), BE);
        const Mask x2 = X::both(X::eq(t.B, t.F), AH),
                   y2 = X::but(X::both(X::both(BE, t.bd), AI), AF);
        const Mask x3 = X::both(X::eq(t.A, t.G), X::eq(t.C, t.O)),
                   y3 = X::but(X::both(X::both(t.ab, AH), X::eq(t.C, t.M)), CG);
        const Mask x4 = X::both(X::eq(t.C, t.H), AF),
                   y4 = X::but(X::both(X::both(CG, t.cd), AI), AH);
        const Mask tr_a = X::either(X::both(t.c1, X::either(x1, y1)), X::both(t.c4, y1));
        const Mask tr_b =
            X::either(X::both(t.c2, X::either(x2, y2)), X::but(X::both(t.c4, y2), y1));
        const Mask bl_a = X::either(X::both(t.c1, X::either(x3, y3)), X::both(t.c4, y3));
        const Mask bl_c =
            X::either(X::both(t.c2, X::either(x4, y4)), X::but(X::both(t.c4, y4), y3));
        const Mask br_a = X::either(t.c1, t.line_a), br_b = X::either(t.c2, t.line_b);
        const Mask rough = X::no(t.flat);
        out[0] = q.pa;
        out[1] = X::any(X::but(rough, X::either(tr_a, tr_b))) ? Out::pack(mean2(q.a, q.b)) : q.pa;
        out[1] = Out::sel(tr_a, q.pa, Out::sel(tr_b, q.pb, out[1]));
        out[2] = X::any(X::but(rough, X::either(bl_a, bl_c))) ? Out::pack(mean2(q.a, q.c)) : q.pa;
        out[2] = Out::sel(bl_a, q.pa, Out::sel(bl_c, q.pc, out[2]));
        out[3] = X::any(X::but(rough, X::either(br_a, br_b))) ? Out::pack(mean4(q.a, q.b, q.c, q.d))
                                                              : q.pa;
        out[3] = Out::sel(br_a, q.pa, Out::sel(br_b, q.pb, out[3]));
    }
};

template <class Ops, class Out>
struct Rules<Kind::Super, Ops, Out> {
    using P = typename Out::P;
    using Mask = typename Ops::Mask;
    QUARN_SAI_INLINE static void colours(const Tests<Ops> &t, const Quad<Ops, Out> &q,
                                         P (&out)[4]) {
        using X = Ops;
        const Mask tl_mean = X::either(
            X::but(X::both(t.c2, X::eq(t.H, t.C)), X::eq(t.C, t.F)),
            X::but(X::but(X::both(X::eq(t.G, t.C), t.cd), X::eq(t.H, t.A)), X::eq(t.C, t.I)));
        const Mask bl_mean = X::either(
            X::but(X::both(t.c1, X::eq(t.G, t.A)), X::eq(t.A, t.O)),
            X::but(X::but(X::both(X::eq(t.A, t.H), t.ab), X::eq(t.G, t.C)), X::eq(t.A, t.M)));
        out[0] = q.pa;
        out[2] = q.pc;
        if (X::any(X::either(tl_mean, bl_mean))) {
            const P ac = Out::pack(mean2(q.a, q.c));
            out[0] = Out::sel(tl_mean, ac, out[0]);
            out[2] = Out::sel(bl_mean, ac, out[2]);
        }
        // The right-hand pixels where A = D or B = C.
        const Mask r_a = X::either(t.c1, t.line_a), r_b = t.line_b, r_c = t.c2;
        P right = q.pa;
        if (X::any(X::but(X::no(t.flat), X::either(X::either(r_a, r_b), X::either(r_c, t.c4)))))
            right = Out::pack(mean2(q.a, q.b));
        right = Out::sel(r_b, q.pb, right);
        right = Out::sel(r_a, q.pa, right);
        out[1] = out[3] = Out::sel(r_c, q.pc, right);
        if (X::any(t.c4)) {
            const Mask AF = X::eq(t.A, t.F), BE = X::eq(t.B, t.E), CO = X::eq(t.C, t.O);
            const Mask ba = X::but(X::but(X::both(X::both(t.bd, BE), t.c4), AF), X::eq(t.B, t.I));
            const Mask ab = X::but(X::but(X::both(X::both(t.ac, AF), t.c4), BE), X::eq(t.A, t.J));
            const Mask dc =
                X::but(X::but(X::both(X::both(t.bd, X::eq(t.D, t.N)), t.c4), CO), X::eq(t.D, t.M));
            const Mask cd =
                X::but(X::but(X::both(X::both(t.ac, CO), t.c4), X::eq(t.N, t.D)), X::eq(t.C, t.P));
            P top = Out::pack(mean2(q.a, q.b));
            if (X::any(ab))
                top = Out::sel(ab, Out::pack(mix3(q.a, q.b)), top);
            if (X::any(ba))
                top = Out::sel(ba, Out::pack(mix3(q.b, q.a)), top);
            P below = Out::pack(mean2(q.c, q.d));
            if (X::any(cd))
                below = Out::sel(cd, Out::pack(mix3(q.c, q.d)), below);
            if (X::any(dc))
                below = Out::sel(dc, Out::pack(mix3(q.d, q.c)), below);
            out[1] = Out::sel(t.c4, top, out[1]);
            out[3] = Out::sel(t.c4, below, out[3]);
        }
    }
};

template <class Ops, class Out>
struct Rules<Kind::Eagle, Ops, Out> {
    using P = typename Out::P;
    using Mask = typename Ops::Mask;
    QUARN_SAI_INLINE static void colours(const Tests<Ops> &t, const Quad<Ops, Out> &q,
                                         P (&out)[4]) {
        using X = Ops;
        const Mask tl_ab = X::either(t.c2, t.line_b), tr_ab = X::either(t.c1, t.line_a);
        const Mask bl_ab = t.line_a, br_ab = t.line_b;
        out[0] = q.pa;
        out[1] = out[2] = q.pc;
        out[3] = q.pa;
        if (X::any(X::either(tl_ab, tr_ab))) {
            const P ab = Out::pack(mean2(q.a, q.b));
            out[0] = Out::sel(tl_ab, ab, out[0]);
            out[1] = Out::sel(tr_ab, ab, out[1]);
            out[2] = Out::sel(bl_ab, ab, out[2]);
            out[3] = Out::sel(br_ab, ab, out[3]);
        }
        if (X::any(X::either(t.c1, t.c2))) {
            const P cd = Out::pack(mean2(q.c, q.d));
            out[2] = Out::sel(t.c1, cd, out[2]);
            out[3] = Out::sel(t.c2, cd, out[3]);
            const Mask ca = X::both(t.c2, X::either(X::eq(t.H, t.C), X::eq(t.B, t.F)));
            const Mask ab3 = X::both(t.c1, X::either(X::eq(t.E, t.A), X::eq(t.D, t.L)));
            const Mask ac = X::both(t.c1, X::either(X::eq(t.D, t.O), X::eq(t.G, t.A)));
            const Mask cd3 = X::both(t.c2, X::either(X::eq(t.B, t.K), X::eq(t.C, t.N)));
            if (X::any(ca))
                out[0] = Out::sel(ca, Out::pack(mix3(q.c, q.a)), out[0]);
            if (X::any(ab3))
                out[1] = Out::sel(ab3, Out::pack(mix3(q.a, q.b)), out[1]);
            if (X::any(ac))
                out[2] = Out::sel(ac, Out::pack(mix3(q.a, q.c)), out[2]);
            if (X::any(cd3))
                out[3] = Out::sel(cd3, Out::pack(mix3(q.c, q.d)), out[3]);
        }
        if (X::any(t.c4)) {
            const Rgb<Ops> cb = mean2(q.c, q.b), ad = mean2(q.a, q.d);
            out[0] = Out::sel(t.c4, Out::pack(mix3(q.a, cb)), out[0]);
            out[1] = Out::sel(t.c4, Out::pack(mix3(q.b, ad)), out[1]);
            out[2] = Out::sel(t.c4, Out::pack(mix3(q.c, ad)), out[2]);
            out[3] = Out::sel(t.c4, Out::pack(mix3(q.d, cb)), out[3]);
        }
    }
};

// The n pixels (at most a block) from i of a row whose padded index rows
// are p and whose colour rows up and down, to to0 and to1.
template <Kind kind, class Ops, class Out>
QUARN_SAI_INLINE void block(const uint8_t *const (&p)[4], const Colour_row &up,
                            const Colour_row &down, int i, int n, typename Out::Pixel *to0,
                            typename Out::Pixel *to1) {
    typename Ops::Idx v[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            v[4 * r + c] = Ops::idx(p[r] + i + c);
    const Tests<Ops> t(v);
    if (Ops::all(t.flat, n)) {
        // A run of one colour.
        const typename Out::P a = Out::packed(up, i);
        Out::fill(to0, a, n);
        Out::fill(to1, a, n);
        return;
    }
    const Quad<Ops, Out> q{colours_at<Ops>(up, i),   colours_at<Ops>(up, i + 1),
                           colours_at<Ops>(down, i), colours_at<Ops>(down, i + 1),
                           Out::packed(up, i),       Out::packed(up, i + 1),
                           Out::packed(down, i)};
    typename Out::P out[4];
    Rules<kind, Ops, Out>::colours(t, q, out);
    Out::put(to0, out[0], out[1], n);
    Out::put(to1, out[2], out[3], n);
}

} // namespace sai
} // namespace
