# The release this package belongs to; scripts/build-wheels.sh writes it from the project
# version (the project() line of CMakeLists.txt), with "+dirty" for a tree with changes.
VERSION = "1.0.0"
