# kinema_serve_api: what `kinema serve` answers, without sockets (tools/serve/api.h): the kernel
# list, calls and samples through the command line's kernel catalog, the copy texts and the page's
# files built in. The tool's HTTP layer links it, and so does the fuzz target of its request
# handling, which the fuzz build makes without the rest of tools/ (include catalog.cmake first).
set(serve_generated ${CMAKE_BINARY_DIR}/generated/tools/serve)
set(serve_source ${PROJECT_SOURCE_DIR}/tools/serve)
find_package(nlohmann_json 3 REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB serve_family_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/kernels/*/*.h ${PROJECT_SOURCE_DIR}/jobs/*.h)
add_custom_command(
  OUTPUT ${serve_generated}/kernel_docs.inc
  COMMAND Python3::Interpreter ${serve_source}/kernel_docs.py ${serve_generated}/kernel_docs.inc
  DEPENDS ${serve_source}/kernel_docs.py ${PROJECT_SOURCE_DIR}/tools/interface/generate_interface.py
          ${PROJECT_SOURCE_DIR}/tools/interface/export_table.py
          ${serve_family_headers} ${PROJECT_SOURCE_DIR}/module/export_table.h
  COMMENT "Reading the kernels' documentation from the family headers")

# The page's three files, each a string in a generated header: the tool serves them from memory,
# so an installed tool needs no files beside it and no request can name one.
set(page_headers)
foreach(asset IN ITEMS "index.html page_html.inc PageHtml" "page.js page_js.inc PageJs" "page.css page_css.inc PageCss")
  separate_arguments(asset)
  list(GET asset 0 input)
  list(GET asset 1 header)
  list(GET asset 2 name)
  add_custom_command(
    OUTPUT ${serve_generated}/${header}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${serve_source}/page/${input} -DOUTPUT=${serve_generated}/${header}
            -DNAME=${name} -P ${PROJECT_SOURCE_DIR}/tools/cli/embed_text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/cli/embed_text.cmake ${serve_source}/page/${input}
    COMMENT "Building the page's ${input} into the tool")
  list(APPEND page_headers ${serve_generated}/${header})
endforeach()

add_library(kinema_serve_api STATIC ${serve_source}/api.cpp ${serve_source}/copy_text.cpp
                                    ${serve_source}/report_lines.cpp ${serve_generated}/kernel_docs.inc ${page_headers})
target_include_directories(kinema_serve_api PUBLIC ${PROJECT_SOURCE_DIR} PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(kinema_serve_api PUBLIC kinema_cli_catalog nlohmann_json::nlohmann_json PRIVATE kinema_warnings)
