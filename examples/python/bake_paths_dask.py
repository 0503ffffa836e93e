#!/usr/bin/env python3
"""Bakes a set of directed paths on a local Dask cluster of worker processes and shows that the
result is, bit for bit, the single call's on one machine.

Each path is a directed curve (start, a direction to leave it by, end, a bend), sampled into
points by kinema.sample_directed_curve and measured by the chords between its points. The set
is cut into chunks, each chunk baked by one task on whichever worker runs it; the chunks are
put back together in order. Every path is baked by the same kernel calls wherever it runs, so
how the set is cut and where the pieces run change no bit.

    python3 examples/python/bake_paths_dask.py [PATHS] [CHUNK]

The same bake() runs unchanged on a Dask cluster across machines (Client("tcp://scheduler:8786"))
or as a render farm's job per chunk (docs/python.md).
"""

import hashlib
import sys

import numpy

import kinema

POINTS_PER_PATH = 24


def path_set(count, seed=2024):
    """count seeded paths: starts and ends in a 100 m box, directions and bends of any kind."""
    rng = numpy.random.default_rng(seed)
    return {
        "start": rng.uniform(-50, 50, (count, 3)).astype(numpy.float32),
        "direction": rng.normal(size=(count, 3)).astype(numpy.float32),
        "end": rng.uniform(-50, 50, (count, 3)).astype(numpy.float32),
        "bend": rng.uniform(-0.5, 1.0, count).astype(numpy.float32),
    }


def bake(paths):
    """The points of every path, (n, POINTS_PER_PATH, 3), and its length over them, (n,)."""
    n = len(paths["bend"])
    points = numpy.empty((n, POINTS_PER_PATH, 3), numpy.float32)
    kinema.sample_directed_curve(POINTS_PER_PATH, paths["bend"], paths["start"], paths["direction"], paths["end"],
                                 points)
    _, _, chords = kinema.direction_and_distance3(points[:, :-1], points[:, 1:])
    lengths = numpy.zeros(n, numpy.float32)
    for i in range(POINTS_PER_PATH - 1):  # summed chord by chord, in path order
        lengths += chords[:, i]
    return points, lengths


def chunks(paths, size):
    n = len(paths["bend"])
    return [{k: v[s:s + size] for k, v in paths.items()} for s in range(0, n, size)]


def bake_on_cluster(paths, chunk, workers=2):
    """Each chunk baked by a task on a local cluster of worker processes, gathered in order."""
    from dask.distributed import Client, LocalCluster

    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        futures = client.map(bake, chunks(paths, chunk), pure=False)
        pieces = client.gather(futures)
    return numpy.concatenate([p[0] for p in pieces]), numpy.concatenate([p[1] for p in pieces])


def digest(points, lengths):
    return hashlib.sha256(points.tobytes() + lengths.tobytes()).hexdigest()[:16]


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    chunk = int(sys.argv[2]) if len(sys.argv) > 2 else 137
    paths = path_set(count)
    here = bake(paths)
    there = bake_on_cluster(paths, chunk)
    same = all(numpy.array_equal(a.view(numpy.uint32), b.view(numpy.uint32)) for a, b in zip(here, there))
    print("%d paths of %d points; one call: %s; %d chunks of %d on 2 worker processes: %s; %s"
          % (count, POINTS_PER_PATH, digest(*here), -(-count // chunk), chunk, digest(*there),
             "the same bits" if same else "DIFFERENT BITS"))
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
