# Writes a text file into a C++ header as a raw string literal, so that an installed tool
# carries it without the repository:
#   cmake -DINPUT=file -DOUTPUT=header -DNAME=Identifier -P embed_text.cmake
file(READ "${INPUT}" text)
if(text MATCHES "\\)embedded\"")
  message(FATAL_ERROR "${INPUT} contains the literal's closing delimiter")
endif()
set(content "// Generated from ${INPUT} at build time; do not edit.\n#pragma once\n\ninline constexpr char ${NAME}[] = R\"embedded(${text})embedded\";\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT "${old}" STREQUAL "${content}")
  file(WRITE "${OUTPUT}" "${content}")
endif()
