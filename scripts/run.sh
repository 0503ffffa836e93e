#!/usr/bin/env bash
# The main job: installs what is missing, builds both artifacts quietly (the build log goes to
# build/run-build.log and is shown only when a build fails), and shows what the module does:
#   - kinema info on each artifact: its exports, imports and start-up;
#   - a tour of the kernels, one `kinema call` per line on the Linux module, then the same calls
#     on the DLL under Wine, whose output must be the same to the bit;
#   - a few of the same kernels called from Python, each beside kinema call's bits;
#   - the demonstration of what a single call cannot show: state carried from frame to frame;
#   - the plot gallery: one HTML page of pictures drawn from the kernels' results.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
mkdir -p build
log=build/run-build.log
: > "$log"
for preset in linux windows; do
  echo "run: building the $preset artifacts (log in $log)"
  if ! scripts/build.sh "$preset" >> "$log" 2>&1; then
    cat "$log"
    echo "run: the $preset build failed; the log above is also in $log" >&2
    exit 1
  fi
done
scripts/wine-init.sh
linux_module=build/linux/bin/libkinema_kernels.so
windows_module=build/windows/bin/kinema_kernels.dll
echo
build/linux/bin/kinema info "$linux_module"
echo
scripts/wine-run.sh build/windows/bin/kinema.exe info "$windows_module" | tr -d '\r'

# One call per line: KERNEL then its arguments (see kinema call --help). Records are x,y,z,
# quaternions x,y,z,w, poses x,y,z,qx,qy,qz,qw; - is a zeroed output record.
calls=(
  "DistanceSquared3 1,2,3 4,6,3"
  "DistanceSquared3 inf,0,0 inf,0,0"
  "DirectionAndDistance3 0,0,0 3,4,0 - - -"
  "AngleBetweenDegrees3 1,0,0 -1,0,0 -"
  "AngleBetweenDegrees3 1,0,0 0,0,0 -"
  "StepToward3 0,0,0 0,0,10 3 -"
  "ProjectOnPlane3 1,2,3 0,0,2 -"
  "ProjectOnPlane3 1,2,3 0,1e-4,0 -"
  "AnyPerpendicular3 1,2,3 -"
  "FitScale3 4,2,1 1,1,1 1,1,1 0 -"
  "IsWithinDistance3 0,0,0 3,0,0 2"
  "EaseOutBounceLerp 0 1 0.8 1"
  "QuadraticBiasLerp 0 1 0.5 0.5"
  "StagedEase 0.5 0.022222222"
  "StagedApproach3 1,1,1 4,5,1 0.05 5 -"
  "CubicBezierPoint 0,0,0 0,2,0 4,2,0 4,0,0 0.5 -"
  "CubicBezierLength 0,0,0 0,2,0 4,2,0 4,0,0 64"
  "SampleDirectedCurve 5 0.5 0,0,0 0,1,0 4,0,0 zeros:5"
  "SampleQuadraticCurveTrimmed 5 0,0,0 2,2,0 4,0,0 zeros:5 0 1 1"
  "SampleTrimmedSegment 0,0,0 10,0,0 1 2 zeros:3"
  "SampleTrimmedSegment 0,0,0 10,0,0 1 2 zeros:2"
  "AppendPolyline 1 3 2.5 0 1 1 1,0,0/2,0,0/3,0,0 zeros:0 0,0,0/0,0,0/0,0,0/0,0,0/0,0,0"
  "PositionUnderAcceleration 1,2,3 1,0,0 0,-10,0 2 -"
  "FallTime 10 10 1 15 0 -"
  "Falloff 2 7.5 10 0.25 1 -"
  "ShortenAlongDirection 0.5 4 1 0,0,1 - - -"
  "LookRotationOrthoUp 0,0,1 1,1,0 -"
  "QuatAngleDegrees 0,0,0,1 0,0.70710677,0,0.70710677 -"
  "OffsetAndRelativeRotation 1,2,3 0,0,1,0 1,0,0 0,0,0,1 0,0.70710677,0,0.70710677 - -"
  "StagedApproachPose 1,1,1 0,0,0,1 4,5,1 0,0.70710677,0,0.70710677 0.02 10 180 - -"
  "SteerBallisticVelocity 0,0,0 8,0,0 8,6,0 10 60 0.5 2 1 1e-3 -"
  "BlendTransformToward 0,0,0,0,0,0,1 1,1,1 8,0,4,0,-0.70710677,0,-0.70710677 2,2,2 0.5 1 0.5 0.5 1 0.5 0 0 0 0"
  "ConstrainToFrameAxes 11,2,3 10,0,0,0.6,0,0,0.8 1 0 1 0 -"
  "AnimateFloat3Job from=0,0,0 to=10,5,-2 progress=128 curve=0,0.1,0.5,0.9,1 smoothing=0.5"
  "AnimateFloat3Job from=0,0,0 to=10,5,-2 output=zeros:0"
)
# call_all MODULE TOOL...: every line above through the tool; an abort (exit 1) is shown, not
# a failure.
call_all() {
  local module="$1"
  shift
  for line in "${calls[@]}"; do
    echo "\$ kinema call MODULE $line"
    # shellcheck disable=SC2086 # each line's words are the call's arguments
    "$@" call "$module" $line || [ $? -eq 1 ]
  done
}
echo
echo "== The kernels, called one by one on $linux_module"
call_all "$linux_module" build/linux/bin/kinema | tee build/run-calls-linux.txt
call_all "$windows_module" scripts/wine-run.sh build/windows/bin/kinema.exe | tr -d '\r' > build/run-calls-windows.txt
if diff -u build/run-calls-linux.txt build/run-calls-windows.txt; then
  echo "== The same ${#calls[@]} calls on $windows_module under Wine: the same output, to the bit"
else
  echo "run: the DLL's output differs from the Linux module's (above)" >&2
  exit 1
fi

echo
echo "== The same kernels from Python: the kinema package over the host library, beside kinema call"
PYTHONPATH=python KINEMA_HOST_LIBRARY=build/linux/bin/libkinema_host.so.1 \
  /usr/bin/python3 examples/python/same_bits_as_cli.py build/linux/bin/kinema

echo
build/linux/bin/kinema_demo
scripts/wine-run.sh build/windows/bin/kinema_demo.exe | tr -d '\r'

mkdir -p build/gallery
build/linux/bin/kinema plot gallery --out build/gallery/index.html > /dev/null
# kinema serve's page, photographed in headless Chromium for the gallery (where the browser is).
if build/linux/bin/kinema serve --help > /dev/null 2>&1 && [ -x /usr/bin/chromedriver ]; then
  /usr/bin/python3 tests/serve/serve_browser_test.py --tool build/linux/bin/kinema --module "$linux_module" \
    --work build/serve-screenshot --screenshot build/gallery/serve.png Page.test_a_screenshot_for_the_gallery \
    > build/run-serve-screenshot.log 2>&1 || echo "run: the page's screenshot failed (build/run-serve-screenshot.log)"
fi
echo "run: plot gallery written to $(pwd)/build/gallery/index.html"
echo "run: to choose kernel parameters against the exact bits in a browser: build/linux/bin/kinema serve"
echo "     (then open the address it prints, http://127.0.0.1:8127/; Ctrl-C stops it)"
