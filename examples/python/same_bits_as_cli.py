#!/usr/bin/env python3
"""A few kernels called from Python, each beside the same call made with the command-line tool:
the bits Python gets are the bits `kinema call` prints.

    python3 examples/python/same_bits_as_cli.py PATH/TO/kinema [MODULE]

MODULE defaults to the module beside the tool (build/linux/bin/libkinema_kernels.so); Python
opens the same file.
"""

import os
import re
import subprocess
import sys

import numpy

import kinema

f32 = numpy.float32


def bits(values):
    return ["0x%08X" % b for b in numpy.atleast_1d(numpy.asarray(values, f32)).reshape(-1).view(numpy.uint32)]


def cli(tool, module, line):
    """`kinema call` on one line of arguments: {name: [bits]} of everything it printed."""
    text = subprocess.run([tool, "call", module] + line.split(), capture_output=True, text=True).stdout
    return {m.group(1): m.group(2).split(",") for m in re.finditer(r"^(\w+(?:\[\d+\])?) = .*\[([0-9A-Fx,]+)\]", text, re.M)}


def main():
    tool = sys.argv[1]
    module_path = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(tool), "libkinema_kernels.so")
    m = kinema.Module(module_path)
    payload = numpy.uint32([0x7FC12345]).view(f32)[0]  # a quiet NaN with a payload
    points = numpy.zeros((5, 3), f32)
    m.sample_directed_curve(5, 0.5, (0, 0, 0), (0, 1, 0), (4, 0, 0), points)
    batch = m.distance_squared3(numpy.float32([[1, 2, 3], [0, 0, 0], [1e30, 0, 0], [payload, 0, 0]]), (4, 6, 3))
    rows = [
        ("distance_squared3((1, 2, 3), (4, 6, 3))", {"result": m.distance_squared3((1, 2, 3), (4, 6, 3))},
         "DistanceSquared3 1,2,3 4,6,3"),
        ("direction_and_distance3((0, 0, 0), (3, 4, 0))",
         dict(zip(("direction", "sqrDistance", "distance"), m.direction_and_distance3((0, 0, 0), (3, 4, 0)))),
         "DirectionAndDistance3 0,0,0 3,4,0 - - -"),
        ("ease_out_bounce_lerp(0, 1, 0.8, 1)", {"result": m.ease_out_bounce_lerp(0, 1, 0.8, 1)},
         "EaseOutBounceLerp 0 1 0.8 1"),
        ("angle_between_degrees3((1, 0, 0), (0, 0, 0))", {"angle": m.angle_between_degrees3((1, 0, 0), (0, 0, 0))},
         "AngleBetweenDegrees3 1,0,0 0,0,0 -"),
        ("sample_directed_curve(5, 0.5, ..., points)", {"points[%d]" % i: points[i] for i in range(5)},
         "SampleDirectedCurve 5 0.5 0,0,0 0,1,0 4,0,0 zeros:5"),
    ] + [
        ("distance_squared3(batch, (4, 6, 3))[%d]" % i, {"result": batch[i]}, "DistanceSquared3 %s 4,6,3" % cli_record)
        for i, cli_record in enumerate(["1,2,3", "0,0,0", "1e30,0,0", "0x7FC12345,0,0"])
    ]
    different = 0
    for expression, python, line in rows:
        printed = cli(tool, module_path, line)
        for name, value in python.items():
            ours, theirs = bits(value), printed.get(name)
            same = ours == theirs
            different += not same
            print("%-46s %-10s %-36s kinema call: %s" % (expression if name == list(python)[0] else "", name,
                                                         ",".join(ours), "the same bits" if same else theirs))
    print("python: %s" % ("every value has the bits kinema call prints" if not different else
                           "%d values differ" % different))
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
