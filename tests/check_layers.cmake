# The layers of the tree, bottom up:
#
#   core  <-  jobs, kernels  <-  module  <-  host (include/kinema)  <-  support  <-  tools, tests, bench, fuzz
#
# A folder includes its own headers and those of the layers below it, never one above or beside
# it: core only core; jobs and kernels, side by side, core and themselves; module what the module
# is built from; host the module's tables and its own installed headers (include/kinema, spelt
# "kinema/..."); support, the internal code the four top folders share, everything below it.
# tools, tests, bench and fuzz, side by side at the top, take what they share from support and
# never include one another, with one kind of exception: a test or fuzz target of the tool's
# own code includes the tool headers it exercises, named here folder by folder (the tests, the
# generator's record table in tools/interface; the fuzz targets, the call arguments of tools/cli
# and the request handling of tools/serve). The tools never include a test, benchmark or fuzz
# target. include/kinema is installed alone, so it includes only itself. A quoted include without
# a folder names a file beside the source or generated for its target.
#   cmake -DSOURCE_DIR=<source tree> -P check_layers.cmake
set(below_support "core|jobs|kernels|module|host|kinema")
set(below_top "${below_support}|support")
set(allowed_core "core")
set(allowed_jobs "core|jobs")
set(allowed_kernels "core|kernels")
set(allowed_module "core|jobs|kernels|module")
set(allowed_host "${below_support}")
set(allowed_include "kinema")
set(allowed_support "${below_top}")
set(allowed_tools "${below_top}|tools")
set(allowed_tests "${below_top}|tests|tools/interface")
set(allowed_bench "${below_top}|bench")
set(allowed_fuzz "${below_top}|fuzz|tools/cli|tools/serve")

set(violations "")
foreach(layer core jobs kernels module host include support tools tests bench fuzz)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.hpp ${SOURCE_DIR}/${layer}/*.c
       ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.S ${SOURCE_DIR}/${layer}/*.inc)
  if(NOT sources)
    message(FATAL_ERROR "no sources under ${SOURCE_DIR}/${layer}: the layers check has lost a folder")
  endif()
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      if(header MATCHES "/" AND NOT header MATCHES "^(${allowed_${layer}})/")
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        string(APPEND violations "\n  ${name} includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "a layer includes a header of a layer above it, or of one beside it:${violations}")
endif()
