"""Farm and chunk safety: the same inputs give the same bits in one call, in chunks of any
size, from threads and from processes; and the GIL is let go while the host library runs."""

import concurrent.futures
import multiprocessing
import threading

import numpy
from hypothesis import given, settings
from hypothesis import strategies as st

import kinema
import seeded

N = 20000


def inputs(seed=5):
    rng = numpy.random.default_rng(seed)
    return seeded.floats(rng, (N, 3)), seeded.floats(rng, (N, 3)), seeded.floats(rng, N)


def whole(module, a, b, k):
    return module.subtract_scaled3(a, b, k), module.distance_squared3(a, b)


@settings(max_examples=40, deadline=None)
@given(st.lists(st.integers(min_value=0, max_value=N), max_size=12))
def test_chunks_of_any_size_give_the_bits_of_one_call(module, cuts):
    a, b, k = inputs()
    expected = whole(module, a, b, k)
    edges = [0] + sorted(cuts) + [N]
    pieces = [whole(module, a[s:e], b[s:e], k[s:e]) for s, e in zip(edges, edges[1:])]
    for i, want in enumerate(expected):
        assert seeded.same_bits(numpy.concatenate([p[i] for p in pieces]), want)


def test_threads_give_the_bits_of_one_call(module):
    a, b, k = inputs()
    expected = whole(module, a, b, k)
    chunks = numpy.array_split(numpy.arange(N), 8)
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda idx: whole(module, a[idx], b[idx], k[idx]), chunks))
    for i, want in enumerate(expected):
        assert seeded.same_bits(numpy.concatenate([r[i] for r in results]), want)


def _in_process(args):
    path, a, b, k = args
    module = kinema.Module(path) if path else kinema.default_module()
    return whole(module, a, b, k)


def test_processes_give_the_bits_of_one_call(module):
    a, b, k = inputs()
    expected = whole(module, a, b, k)
    chunks = numpy.array_split(numpy.arange(N), 3)
    context = multiprocessing.get_context("spawn")  # fresh interpreters, as farm workers are
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as pool:
        results = list(pool.map(_in_process, [(module.path, a[i], b[i], k[i]) for i in chunks]))
    for i, want in enumerate(expected):
        assert seeded.same_bits(numpy.concatenate([r[i] for r in results]), want)


def test_the_gil_is_let_go_while_the_host_library_runs(module):
    """While one thread is inside a long batched call, another runs Python: had the call kept
    the GIL, the other thread could only run before it started or after it ended."""
    big = numpy.ones((3_000_000, 3), numpy.float32)
    entered, finished = threading.Event(), threading.Event()
    observed = []

    def worker():
        entered.set()
        module.distance_squared3(big, big)
        finished.set()

    for _ in range(3):
        entered.clear()
        finished.clear()
        thread = threading.Thread(target=worker)
        thread.start()
        entered.wait()
        steps = 0
        while not finished.is_set() and steps < 10 ** 7:
            steps += 1
            if steps == 1000:
                observed.append(not finished.is_set())
        thread.join()
        if observed and observed[-1]:
            break
    assert any(observed), "no Python ran in another thread while the kernel batch ran"
