"""Shared fixtures: the module the tests run on, and the seeded inputs.

The tests import the kinema package as installed (a wheel in a virtual environment) or from
the source tree (PYTHONPATH=python); either way they run on the host library it loads
(KINEMA_HOST_LIBRARY names a build tree's) and on the default module (KINEMA_MODULE).
"""

import os

import pytest

import kinema


def pytest_report_header(config):
    return "kinema from %s; host library %s" % (os.path.dirname(kinema.__file__), kinema._library.library().path)


@pytest.fixture(scope="session")
def module():
    """The default module, the one the package-level functions use."""
    return kinema.default_module()


# No example database: runs leave nothing behind in the tree or the installed package.
from hypothesis import settings  # noqa: E402

settings.register_profile("kinema", database=None)
settings.load_profile("kinema")
