"""The farm example: a path set baked on a local Dask cluster of worker processes gives the
single call's bits."""

import os
import sys

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples", "python"))

import bake_paths_dask  # noqa: E402


def test_a_path_set_baked_on_worker_processes_has_the_single_calls_bits():
    paths = bake_paths_dask.path_set(600)
    points, lengths = bake_paths_dask.bake(paths)
    assert numpy.isfinite(points).all() and (lengths > 0).all()
    cluster_points, cluster_lengths = bake_paths_dask.bake_on_cluster(paths, chunk=77)
    assert numpy.array_equal(cluster_points.view(numpy.uint32), points.view(numpy.uint32))
    assert numpy.array_equal(cluster_lengths.view(numpy.uint32), lengths.view(numpy.uint32))
