# The names the module speaks to the engine, from the one file that defines them
# (KINEMA_ENGINE_NAMES, module/engine_names.txt by default). Configuring reads and checks the file
# and generates, under <build>/generated/:
#   module/engine_names.h   one string macro per name, for the module's exports and every resolver,
#                           and the report types as module/engine_names.txt spells them, for the
#                           digests
#   core/report_names.h     the report types alone, for the failure reports (engine_names.h
#                           includes it)
#   module/exports.map      the Linux module's export filter
# Target kinema_engine_names puts both headers on the include path ("module/engine_names.h",
# "core/report_names.h").
# A file no engine could use (a name empty, repeated, holding a NUL or a line break, or an
# exported name the tools cannot spell) stops the configure step with the reason.

set(KINEMA_ENGINE_NAMES ${PROJECT_SOURCE_DIR}/module/engine_names.txt
    CACHE FILEPATH "The names the module exports for start-up and asks the engine's resolver for")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KINEMA_ENGINE_NAMES_HEADER ${CMAKE_BINARY_DIR}/generated/module/engine_names.h)
set(KINEMA_REPORT_NAMES_HEADER ${CMAKE_BINARY_DIR}/generated/core/report_names.h)
set(KINEMA_EXPORTS_MAP ${CMAKE_BINARY_DIR}/generated/module/exports.map)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/engine_names.py ${KINEMA_ENGINE_NAMES}
          --export-table ${PROJECT_SOURCE_DIR}/module/export_table.h
          --defaults ${PROJECT_SOURCE_DIR}/module/engine_names.txt
          --header ${KINEMA_ENGINE_NAMES_HEADER} --report-header ${KINEMA_REPORT_NAMES_HEADER}
          --version-script ${KINEMA_EXPORTS_MAP}
  RESULT_VARIABLE engine_names_result
  ERROR_VARIABLE engine_names_errors)
if(NOT engine_names_result EQUAL 0)
  message(FATAL_ERROR "The engine names in KINEMA_ENGINE_NAMES are refused:\n${engine_names_errors}")
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${KINEMA_ENGINE_NAMES} ${PROJECT_SOURCE_DIR}/module/engine_names.txt
             ${PROJECT_SOURCE_DIR}/cmake/engine_names.py
             ${PROJECT_SOURCE_DIR}/module/export_table.h)

add_library(kinema_engine_names INTERFACE)
target_include_directories(kinema_engine_names INTERFACE ${CMAKE_BINARY_DIR}/generated)
