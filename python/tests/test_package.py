"""The package as a whole: its grammar stays within Python 3.7's, every export is a function
with its catalog's name, parameters and docstring, and the catalog is the generator's."""

import ast
import inspect
import os
import re

import pytest

import kinema

PACKAGE = os.path.dirname(os.path.abspath(kinema.__file__))
SOURCES = sorted(f for f in os.listdir(PACKAGE) if f.endswith((".py", ".pyi")))


@pytest.mark.parametrize("name", SOURCES)
def test_the_package_parses_as_python_3_7(name):
    with open(os.path.join(PACKAGE, name)) as source:
        ast.parse(source.read(), name, feature_version=(3, 7))


def snake(name):
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", name).lower()


@pytest.mark.parametrize("kernel", kinema.KERNELS, ids=lambda k: k.python_name)
def test_every_export_is_a_function_named_in_snake_case_with_its_docstring(kernel):
    function = getattr(kinema, kernel.python_name)
    second = kernel.c_name != kernel.name
    assert kernel.python_name == snake(kernel.name) + ("_2" if second else "")
    assert kernel.hash in function.__doc__ and kernel.c_name in function.__doc__
    parameters = list(inspect.signature(function).parameters)
    if kernel.is_job:
        assert parameters[:7] == ["base_value", "from_", "to", "progress", "curve", "previous_value", "smoothing"]
    else:
        assert parameters[-2:] == ["out", "casting"]
        takes = [p[1] for p in kernel.params if p[4] != "written" or p[3].startswith("array:")]
        assert parameters[:-2] == takes


def test_the_catalog_lists_the_exports_in_table_order_under_distinct_names():
    assert [k.index for k in kinema.KERNELS] == list(range(len(kinema.KERNELS)))
    assert len({k.hash for k in kinema.KERNELS}) == len({k.python_name for k in kinema.KERNELS}) == len(kinema.KERNELS)
