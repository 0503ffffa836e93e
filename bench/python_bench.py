#!/usr/bin/env python3
"""The Python package against numpy, in one run: ratios, interleaved repetitions, medians.

    PYTHONPATH=python KINEMA_HOST_LIBRARY=build/linux/bin/libkinema_host.so.1 \\
        python3 bench/python_bench.py [--repetitions N]

  distance_squared3 over 10^6 pairs     against numpy's ((a - b) ** 2).sum(-1) in float32
  ease_out_bounce_lerp over 10^6 values against a float32 numpy.where chain of the four arcs
  one scalar call from Python            distance_squared3((1, 2, 3), (4, 6, 3)), per call

Each repetition runs every contender once, in turn, so a slow moment of a shared machine falls
on all of them; the figures are medians over the repetitions. Timings on a busy 2-core machine
are noisy: read the ratios, not the absolute times.
"""

import argparse
import statistics
import time
import timeit

import numpy

import kinema

N = 10 ** 6
f32 = numpy.float32


def numpy_distance_squared(a, b):
    return ((a - b) ** 2).sum(-1)


def numpy_bounce(frm, to, t, scale):
    """The four arcs in float32 numpy.where form (the contender's own arithmetic)."""
    p = t * scale
    e = numpy.where(p < 0, f32(0), numpy.minimum(p, f32(1)))
    k = f32(7.5625)
    d2 = e - f32(6 / 11)
    d3 = e - f32(9 / 11)
    d4 = e - f32(21 / 22)
    b = numpy.where(e < f32(4 / 11), e * (e * k),
                    numpy.where(e < f32(8 / 11), d2 * (d2 * k) + f32(0.75),
                                numpy.where(e < f32(10 / 11), d3 * (d3 * k) + f32(0.9375),
                                            d4 * (d4 * k) + f32(0.984375))))
    return frm + (to - frm) * b


def timed(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repetitions", type=int, default=15)
    args = parser.parse_args()
    rng = numpy.random.default_rng(1)
    a = rng.normal(size=(N, 3)).astype(f32)
    b = rng.normal(size=(N, 3)).astype(f32)
    frm = rng.normal(size=N).astype(f32)
    to = rng.normal(size=N).astype(f32)
    t = rng.uniform(-0.1, 1.1, N).astype(f32)
    out = numpy.empty(N, f32)

    # The kernels give their own bits; the contenders are checked to compute the same thing.
    assert numpy.allclose(kinema.distance_squared3(a, b), numpy_distance_squared(a, b), rtol=1e-5)
    assert numpy.allclose(kinema.ease_out_bounce_lerp(frm, to, t, f32(1)), numpy_bounce(frm, to, t, f32(1)),
                          rtol=1e-4, atol=1e-5)

    contenders = {
        "kinema.distance_squared3": lambda: kinema.distance_squared3(a, b, out=out),
        "numpy ((a - b) ** 2).sum(-1)": lambda: numpy_distance_squared(a, b),
        "kinema.ease_out_bounce_lerp": lambda: kinema.ease_out_bounce_lerp(frm, to, t, f32(1), out=out),
        "numpy.where chain": lambda: numpy_bounce(frm, to, t, f32(1)),
    }
    times = {name: [] for name in contenders}
    for _ in range(args.repetitions):
        for name, function in contenders.items():
            times[name].append(timed(function))
    median = {name: statistics.median(values) for name, values in times.items()}
    for name, value in median.items():
        print("%-32s %8.2f ms  (%.2f ns per element)" % (name, value * 1e3, value * 1e9 / N))

    # The scalar call in wall time and in the process's CPU time: on a shared machine the wall
    # time also counts the moments other processes held the core.
    call = lambda: kinema.distance_squared3((1, 2, 3), (4, 6, 3))  # noqa: E731
    wall, cpu = [], []
    for _ in range(args.repetitions):
        wall.append(min(timeit.repeat(call, number=2000, repeat=3)) / 2000)
        cpu.append(min(timeit.repeat(call, number=2000, repeat=3, timer=time.process_time)) / 2000)
    single = statistics.median(cpu)
    print("%-32s %8.2f us per call (CPU time; %.2f us wall)" % ("one scalar call", single * 1e6,
                                                                 statistics.median(wall) * 1e6))

    ratio_distance = median["kinema.distance_squared3"] / median["numpy ((a - b) ** 2).sum(-1)"]
    ratio_bounce = median["kinema.ease_out_bounce_lerp"] / median["numpy.where chain"]
    print()
    print("distance_squared3 / numpy expression: %.2f (target: below 1)%s"
          % (ratio_distance, "" if ratio_distance < 1 else "  MISSED"))
    print("ease_out_bounce_lerp / numpy.where chain: %.2f (reported)" % ratio_bounce)
    print("one scalar call: %.2f us of CPU time (target: at most 5)%s" % (single * 1e6, "" if single <= 5e-6 else "  MISSED"))


if __name__ == "__main__":
    main()
