"""The platform part of the build: when KINEMA_WHEEL_PLATFORM names a platform tag (set by
scripts/build-wheels.sh, which places the host library, the module and SLEEF in kinema/),
the wheel is tagged py3-none-<platform>: any Python 3 on that platform, no extension module
of ours, since the package reaches the libraries through ctypes. Without it the wheel is the
pure package (py3-none-any) over the system's host library."""

import os

from setuptools import setup
from setuptools.dist import Distribution

PLATFORM = os.environ.get("KINEMA_WHEEL_PLATFORM")
options = {}
if PLATFORM:
    from wheel.bdist_wheel import bdist_wheel

    class PlatformWheel(bdist_wheel):
        def finalize_options(self):
            bdist_wheel.finalize_options(self)
            self.root_is_pure = False

        def get_tag(self):
            return "py3", "none", PLATFORM

    class BinaryDistribution(Distribution):
        def has_ext_modules(self):
            return True

    options = {"distclass": BinaryDistribution, "cmdclass": {"bdist_wheel": PlatformWheel}}

setup(**options)
