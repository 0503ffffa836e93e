# Lower layers never include higher ones: core/ includes only core/ headers, jobs/ core/ and
# jobs/, kernels/ core/ and kernels/; none of them includes module/, tools/ or tests/.
#   cmake -DSOURCE_DIR=<source tree> -P check_layers.cmake
set(allowed_core "core")
set(allowed_jobs "core|jobs")
set(allowed_kernels "core|kernels")

set(violations "")
foreach(layer core jobs kernels)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      if(NOT header MATCHES "^(${allowed_${layer}})/")
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        string(APPEND violations "\n  ${name} includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "a lower layer includes a header it may not:${violations}")
endif()
