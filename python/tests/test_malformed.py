"""No argument, however malformed, crashes the interpreter: every kernel, given arbitrary
values, shapes and dtypes, returns or raises TypeError, ValueError or kinema.KernelAbort."""

import inspect

import numpy
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import kinema

DTYPES = [numpy.float32, numpy.float64, numpy.int32, numpy.int64, numpy.uint8, numpy.bool_, numpy.float16,
          numpy.complex64]
SHAPES = [(), (0,), (1,), (2,), (3,), (4,), (7,), (2, 3), (3, 3), (0, 3), (5, 3), (2, 1, 3), (4, 4), (3, 7),
          (2, 5, 3), (1, 0, 3)]


@st.composite
def arrays(draw):
    shape = draw(st.sampled_from(SHAPES))
    dtype = draw(st.sampled_from(DTYPES))
    size = int(numpy.prod(shape))
    raw = draw(st.binary(min_size=size * numpy.dtype(dtype).itemsize, max_size=size * numpy.dtype(dtype).itemsize))
    array = numpy.frombuffer(raw, dtype=dtype).reshape(shape).copy()
    if draw(st.booleans()) and array.ndim and array.shape[0] > 1:
        array = array[::-1]
    if draw(st.booleans()):
        array.flags.writeable = False
    return array


@st.composite
def argument(draw):
    return draw(st.one_of(
        st.floats(allow_nan=True, allow_infinity=True), st.integers(-2 ** 40, 2 ** 40), st.integers(-3, 40),
        st.booleans(), st.none(), st.sampled_from(["", "1.5", "x", b"\x00"]),
        st.lists(st.floats(width=32), max_size=8),
        arrays(),
        st.builds(lambda n, lo, hi: ("engine", n, lo, hi), st.integers(0, 6), st.integers(-2, 7), st.integers(-2, 7)),
    ))


def materialise(value):
    if isinstance(value, tuple) and value and value[0] == "engine":
        _, n, low, high = value
        return kinema.EngineArray(numpy.zeros((n, 3), numpy.float32), low, high)
    return value


@pytest.mark.parametrize("kernel", kinema.KERNELS, ids=lambda k: k.python_name)
@settings(max_examples=15, deadline=None, suppress_health_check=list(HealthCheck))
@given(data=st.data())
def test_malformed_arguments_are_refused_or_run(module, kernel, data):
    function = getattr(module, kernel.python_name)
    names = [n for n, p in inspect.signature(function).parameters.items() if p.kind == p.POSITIONAL_OR_KEYWORD]
    count = data.draw(st.integers(max(0, len(names) - 1), len(names) + 1))
    args = [materialise(data.draw(argument())) for _ in range(count)]
    keywords = {}
    if data.draw(st.booleans()):
        keywords["out"] = materialise(data.draw(argument()))
    try:
        function(*args, **keywords)
    except (TypeError, ValueError, kinema.KernelAbort):
        pass
