# kinema_cli_catalog: the command-line tool's kernel catalog (every export's parameters, read
# from the kernel bodies' signatures and the family headers) and its value parsing, as a library
# of its own. The tool links it, and so does the fuzz target of its argument parsing, which the
# fuzz build makes without the rest of tools/.
set(cli_generated ${CMAKE_BINARY_DIR}/generated/tools/cli)
set(cli_source ${PROJECT_SOURCE_DIR}/tools/cli)
file(GLOB family_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/kernels/*/*.h ${PROJECT_SOURCE_DIR}/jobs/*.h)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${cli_generated}/kernel_declarations.inc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${cli_generated}
  COMMAND Python3::Interpreter ${cli_source}/kernel_declarations.py ${cli_generated}/kernel_declarations.inc
  DEPENDS ${cli_source}/kernel_declarations.py ${PROJECT_SOURCE_DIR}/tools/interface/generate_interface.py
          ${PROJECT_SOURCE_DIR}/tools/interface/export_table.py
          ${PROJECT_SOURCE_DIR}/tools/interface/record_types.h
          ${family_headers} ${PROJECT_SOURCE_DIR}/module/export_table.h
          ${PROJECT_SOURCE_DIR}/module/kernel_bodies.h
  COMMENT "Reading the kernels' parameter names from the family headers")

add_library(kinema_cli_catalog STATIC ${cli_source}/kernel_catalog.cpp ${cli_source}/value_text.cpp
                                      ${cli_generated}/kernel_declarations.inc)
target_include_directories(kinema_cli_catalog PUBLIC ${PROJECT_SOURCE_DIR} PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(kinema_cli_catalog PUBLIC kinema_host_static kinema_kernel_registry kinema_engine_names kinema_exact_fp
                                         PRIVATE kinema_warnings)
