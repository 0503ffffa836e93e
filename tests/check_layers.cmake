# The layers of the tree, bottom up:
#
#   core  <-  jobs, kernels  <-  module  <-  host (include/kinema)  <-  tools  <-  tests, bench, fuzz
#
# A folder includes its own headers and those of the layers below it, never one above: core only
# core; jobs and kernels, side by side, core and themselves; module what the module is built from;
# host the module's tables and its own installed headers (include/kinema, spelt "kinema/...");
# tools everything below. tests, bench and fuzz take the shared support code from tools and
# never include one another. include/kinema is installed alone, so it includes only itself. A
# quoted include without a folder names a file beside the source or generated for its target.
#   cmake -DSOURCE_DIR=<source tree> -P check_layers.cmake
set(below_host "core|jobs|kernels|module|host|kinema")
set(allowed_core "core")
set(allowed_jobs "core|jobs")
set(allowed_kernels "core|kernels")
set(allowed_module "core|jobs|kernels|module")
set(allowed_host "${below_host}")
set(allowed_include "kinema")
set(allowed_tools "${below_host}|tools")
set(allowed_tests "${below_host}|tools|tests")
set(allowed_bench "${below_host}|tools|bench")
set(allowed_fuzz "${below_host}|tools|fuzz")

set(violations "")
foreach(layer core jobs kernels module host include tools tests bench fuzz)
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
