# SLEEF, the one source of sine, cosine, arc cosine and logarithm: target kinema_sleef.
#
# Linux links the system library. Windows has no SLEEF build to link and the module must
# import nothing, so the Linux library's own machine code is embedded instead: a generated
# assembler file includes its executable and read-only segments verbatim and defines a
# symbol at each function used. The generator refuses any function whose code reaches
# outside those segments, so a different build of the library cannot break this silently.

set(KINEMA_SLEEF_FUNCTIONS Sleef_sinf_u35 Sleef_cosf_u35 Sleef_acosf_u35 Sleef_logf_u35 Sleef_acos_u35)

if(WIN32)
  set(KINEMA_SLEEF_LINUX_LIBRARY /usr/lib/x86_64-linux-gnu/libsleef.so.3
      CACHE FILEPATH "The Linux SLEEF library whose code the Windows module embeds")
  if(NOT EXISTS ${KINEMA_SLEEF_LINUX_LIBRARY})
    message(FATAL_ERROR "${KINEMA_SLEEF_LINUX_LIBRARY} is missing: install libsleef3 (scripts/install-deps.sh)")
  endif()
  file(REAL_PATH ${KINEMA_SLEEF_LINUX_LIBRARY} sleef_library)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(sleef_image ${CMAKE_BINARY_DIR}/generated/sleef_image.S)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
  add_custom_command(
    OUTPUT ${sleef_image}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/embed_sleef.py ${sleef_library} ${sleef_image}
            ${KINEMA_SLEEF_FUNCTIONS}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/embed_sleef.py ${sleef_library}
    COMMENT "Embedding SLEEF's code from ${sleef_library}"
    VERBATIM)
  add_library(kinema_sleef OBJECT ${sleef_image})
else()
  find_library(KINEMA_SLEEF_LIBRARY sleef REQUIRED)
  add_library(kinema_sleef INTERFACE)
  target_link_libraries(kinema_sleef INTERFACE ${KINEMA_SLEEF_LIBRARY})
endif()
