// The cubic evaluation four parameters at a time: lane k of CubicBezierAt(controls, t) is
// CubicBezierAt(controls, t[k]) bit for bit, because each lane runs the scalar formula's
// operations (bezier.cpp) in its order with its operand order. Kept beside nothing else, so
// that the two can be read against each other line by line.
#pragma once

#include "core/lanes.h"
#include "kernels/paths/paths.h"

namespace kinema
{

// The four controls, each coordinate in all four lanes.
struct CubicControlLanes
{
    Float3Lanes p0, p1, p2, p3;
};

inline CubicControlLanes Broadcast(const CubicControls& c)
{
    return {Broadcast(c.p0), Broadcast(c.p1), Broadcast(c.p2), Broadcast(c.p3)};
}

inline Float3Lanes CubicBezierAt(const CubicControlLanes& c, Lanes t)
{
    const Lanes three = Broadcast(3.0f);
    const Lanes u = Sub(Broadcast(1.0f), t);
    const Lanes uu = Mul(u, u);
    const Lanes uuu = Mul(u, uu);
    const Lanes tt = Mul(t, t);
    const Lanes ttt = Mul(t, tt);
    const Lanes w0 = uuu;
    const Lanes w1 = Mul(t, Mul(uu, three));
    const Lanes w2 = Mul(tt, Mul(u, three));
    const Lanes w3 = ttt;
    return Add(Add(Add(Mul(w0, c.p0), Mul(w1, c.p1)), Mul(w2, c.p2)), Mul(w3, c.p3));
}

} // namespace kinema
