"""Every refusal: the exception names the parameter (or the file), comes before any kernel
runs, and leaves every array the caller passed as it was."""

import os
import shutil
import subprocess
import sys

import numpy
import pytest

import kinema

f32 = numpy.float32
SENTINEL = f32(-7.5)


def arrays():
    """Fresh arrays for one case; every one is checked unchanged afterwards."""
    return {
        "a": numpy.full((4, 3), 1, f32), "b": numpy.full((4, 3), 2, f32), "a2": numpy.full((4, 2), 1, f32),
        "b5": numpy.full((5, 3), 2, f32), "a64": numpy.full((4, 3), 1, numpy.float64),
        "out": numpy.full(4, SENTINEL, f32), "out5": numpy.full(5, SENTINEL, f32),
        "out64": numpy.full(4, SENTINEL, numpy.float64), "outro": numpy.full(4, SENTINEL, f32),
        "direction": numpy.full((4, 3), SENTINEL, f32), "sqr": numpy.full(4, SENTINEL, f32),
        "points": numpy.full((6, 3), SENTINEL, f32), "points64": numpy.full((6, 3), SENTINEL, numpy.float64),
        "points_ro": numpy.full((6, 3), SENTINEL, f32), "points_wide": numpy.full((6, 6), SENTINEL, f32),
        "many_points": numpy.full((4, 6, 3), SENTINEL, f32), "pose": numpy.full((4, 7), 0.5, f32),
        "scale": numpy.full((4, 3), 1, f32), "i64": numpy.arange(4, dtype=numpy.int64),
    }


def call(m, x, name, *args, **kwargs):
    return getattr(m, name)(*args, **kwargs)


CASES = [
    # (label, exception, words the message must hold, the call)
    ("a last axis of 2 where 3 is needed", ValueError, ["a:", "last axis"],
     lambda m, x: m.distance_squared3(x["a2"], x["b"], out=x["out"])),
    ("shapes that do not broadcast", ValueError, ["b:", "broadcast"],
     lambda m, x: m.distance_squared3(x["a"], x["b5"], out=x["out"])),
    ("a float64 array", TypeError, ["a:", "float64", ".astype(numpy.float32)"],
     lambda m, x: m.distance_squared3(x["a64"], x["b"], out=x["out"])),
    ("an int64 array for an int32 parameter", TypeError, ["count:", ".astype(numpy.int32)"],
     lambda m, x: m.cubic_bezier_length(x["a"], x["a"], x["b"], x["b"], x["i64"], out=x["out"])),
    ("a float array for a truth value", TypeError, ["keep_x:", "bool"],
     lambda m, x: m.constrain_to_frame_axes(x["a"], x["pose"], 0, x["out"], True, True, out=x["direction"])),
    ("a string for a float", TypeError, ["t:"],
     lambda m, x: m.ease_out_bounce_lerp(0, 1, "half", 1, out=x["out"][0:1])),
    ("a Python integer outside int32", ValueError, ["count:", "range"],
     lambda m, x: m.cubic_bezier_length(x["a"], x["a"], x["b"], x["b"], 2 ** 31, out=x["out"])),
    ("out= of the wrong shape", ValueError, ["out=", "shape"],
     lambda m, x: m.distance_squared3(x["a"], x["b"], out=x["out5"])),
    ("out= of the wrong dtype", TypeError, ["out=", "float32"],
     lambda m, x: m.distance_squared3(x["a"], x["b"], out=x["out64"])),
    ("out= not writeable", ValueError, ["out=", "writeable"],
     lambda m, x: m.distance_squared3(x["a"], x["b"], out=readonly(x["outro"]))),
    ("out= not an array", TypeError, ["out="],
     lambda m, x: m.distance_squared3(x["a"], x["b"], out=[0.0] * 4)),
    ("one out= array for three outputs", TypeError, ["out=", "tuple"],
     lambda m, x: m.direction_and_distance3(x["a"], x["b"], out=x["direction"])),
    ("an out= tuple of the wrong length", ValueError, ["out=", "3 outputs"],
     lambda m, x: m.direction_and_distance3(x["a"], x["b"], out=(x["direction"], x["sqr"]))),
    ("outputs that overlap each other", ValueError, ["sqr_distance", "distance", "overlap"],
     lambda m, x: m.direction_and_distance3(x["a"], x["b"], out=(x["direction"], x["sqr"], x["sqr"]))),
    ("an output over an input shifted by one element", ValueError, ["out", "a", "element for element"],
     lambda m, x: m.multiply_components3(x["a"][1:], x["b"][1:], out=x["a"][:-1])),
    ("an output over another input's record components", ValueError, ["result", "input a"],
     lambda m, x: m.distance_squared3(x["a"], x["b"], out=x["a"][:, 0])),
    ("a read-and-written output over another input", ValueError, ["current_scale", "target_scale"],
     lambda m, x: m.advance_transform_transition(x["pose"], x["scale"], x["pose"], x["b"], 0.1, 1.0, 0.0,
                                                 out=(None, x["b"], None))),
    ("a float64 engine array", TypeError, ["points:", "float32"],
     lambda m, x: m.sample_directed_curve(3, 0.5, (0, 0, 0), (0, 1, 0), (1, 0, 0), x["points64"])),
    ("an engine array whose elements are not packed", ValueError, ["points:", "packed"],
     lambda m, x: m.sample_directed_curve(3, 0.5, (0, 0, 0), (0, 1, 0), (1, 0, 0), x["points_wide"][:, :3])),
    ("a written engine array that is not writeable", ValueError, ["points:", "writeable"],
     lambda m, x: m.sample_directed_curve(3, 0.5, (0, 0, 0), (0, 1, 0), (1, 0, 0), readonly(x["points_ro"]))),
    ("a range outside the engine array", ValueError, ["points:", "range"],
     lambda m, x: m.sample_directed_curve(3, 0.5, (0, 0, 0), (0, 1, 0), (1, 0, 0), kinema.EngineArray(x["points"], 0, 6))),
    ("a written engine array shared by elements", ValueError, ["points:", "own elements"],
     lambda m, x: m.sample_directed_curve([3, 3], 0.5, (0, 0, 0), (0, 1, 0), (1, 0, 0), x["points"])),
    ("a job's output with several values", ValueError, ["output:"],
     lambda m, x: m.animate_float_job(0, 0, [1, 2], 100, [0, 1], 0, 1, output=x["out"])),
    ("an unknown keyword", TypeError, ["distance_squared3", "'c'"],
     lambda m, x: m.distance_squared3(x["a"], c=x["b"], out=x["out"])),
    ("a missing argument", TypeError, ["missing", "b"],
     lambda m, x: m.distance_squared3(x["a"], out=x["out"])),
    ("an unknown casting", ValueError, ["casting"],
     lambda m, x: m.distance_squared3(x["a"], x["b"], out=x["out"], casting="loose")),
]


def readonly(array):
    array.flags.writeable = False
    return array


@pytest.mark.parametrize("label, error, words, run", CASES, ids=[c[0] for c in CASES])
def test_refused_before_any_kernel_runs(module, label, error, words, run):
    x = arrays()
    before = {k: v.copy() for k, v in x.items()}
    with pytest.raises(error) as raised:
        run(module, x)
    for word in words:
        assert word in str(raised.value), (word, str(raised.value))
    for name, value in x.items():
        assert numpy.array_equal(value, before[name]), "%s was written" % name


def test_same_kind_casting_takes_float64_and_rounds_it_as_numpy_does(module):
    a = numpy.random.default_rng(3).normal(size=(10, 3))
    b = numpy.zeros(3)
    assert numpy.array_equal(module.distance_squared3(a, b, casting="same_kind"),
                             module.distance_squared3(a.astype(f32), b.astype(f32)))
    # safe casting takes what converts exactly
    small = numpy.arange(30, dtype=numpy.int16).reshape(10, 3)
    assert numpy.array_equal(module.distance_squared3(small, b.astype(f32)),
                             module.distance_squared3(small.astype(f32), b.astype(f32)))


def test_truth_bytes_count_bit_0_as_the_engine_does(module):
    point, frame = (1, 2, 3), (0, 0, 0, 0, 0, 0, 1)
    as_bytes = module.constrain_to_frame_axes(point, frame, 2, numpy.uint8([2, 3]), True, True)
    assert as_bytes[0][0] == 0 and as_bytes[1][0] == 1  # 2 is false, 3 is true
    assert module.constrain_to_frame_axes(point, frame, 2, 2, True, True)[0] == 1  # Python 2 is true


# ---- Module files ----------------------------------------------------------------------------

def test_a_missing_file_is_refused_naming_it(tmp_path):
    path = str(tmp_path / "absent.so")
    with pytest.raises(kinema.ModuleError) as raised:
        kinema.Module(path)
    assert raised.value.path == path and path in str(raised.value)


def test_a_file_that_is_not_ours_is_refused_naming_it(tmp_path):
    path = tmp_path / "notes.so"
    path.write_bytes(b"\x7fELF but not a module of ours" + bytes(200))
    with pytest.raises(kinema.ModuleError) as raised:
        kinema.Module(str(path))
    assert str(path) in str(raised.value)
    # a shared object of another kind: the host library itself
    with pytest.raises(kinema.ModuleError):
        kinema.Module(kinema._library.library().path)


def test_a_module_of_another_architecture_is_refused_naming_it(module, tmp_path):
    source = module.path or os.environ.get("KINEMA_MODULE")
    if source is None:
        import glob
        source = glob.glob(os.path.join(os.path.dirname(kinema._library.library().path), "*kinema_kernels*"))[0]
    path = tmp_path / "arm64.so"
    shutil.copy(source, path)
    data = bytearray(path.read_bytes())
    data[18:20] = (183).to_bytes(2, "little")  # e_machine: AArch64
    path.write_bytes(bytes(data))
    with pytest.raises(kinema.ModuleError) as raised:
        kinema.Module(str(path))
    assert str(path) in str(raised.value)


def test_a_missing_default_module_names_the_places_it_looked(tmp_path):
    env = dict(os.environ, KINEMA_MODULE=str(tmp_path / "nowhere.so"))
    script = ("import kinema\n"
              "try:\n    kinema.distance_squared3((1, 2, 3), (4, 5, 6))\n"
              "except kinema.ModuleError as e:\n    print('refused', e)\n")
    result = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert "refused" in result.stdout and "nowhere.so" in result.stdout
