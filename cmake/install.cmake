# cmake --install: the Linux module, the host library (shared and static), the public headers,
# the reference page, a find_package config and a pkg-config file. Everything is placed
# relative to the prefix, so an installed tree can be moved as a whole.
#
#   <prefix>/lib/burst_kernels/libburst_kernels.so      the module (loaded at run time, not linked)
#   <prefix>/lib/libburst_host.so, libburst_host.a      the host library
#   <prefix>/include/burst/                             kernels.h, kernel_calls.h, host.h, host.hpp
#   <prefix>/lib/cmake/burst_kernels/                   find_package(burst_kernels): burst::host,
#                                                       burst::host_static, burst_kernels_MODULE
#   <prefix>/lib/pkgconfig/burst_kernels.pc             pkg-config; --variable=module names the module
include(CMakePackageConfigHelpers)

set(BURST_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/burst_kernels)
set(BURST_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/burst_kernels)

install(TARGETS burst_module LIBRARY DESTINATION ${BURST_MODULE_DIR})
set_target_properties(burst_host_static PROPERTIES EXPORT_NAME host_static)
set_target_properties(burst_host PROPERTIES EXPORT_NAME host VERSION ${PROJECT_VERSION}
                                            SOVERSION ${PROJECT_VERSION_MAJOR})
install(TARGETS burst_host burst_host_static EXPORT burst_kernelsTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/burst DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/kernels.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(EXPORT burst_kernelsTargets NAMESPACE burst:: DESTINATION ${BURST_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/burst_kernelsConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/generated/burst_kernelsConfig.cmake
                              INSTALL_DESTINATION ${BURST_CMAKE_DIR} PATH_VARS BURST_MODULE_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/burst_kernelsConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/burst_kernelsConfig.cmake
              ${CMAKE_BINARY_DIR}/generated/burst_kernelsConfigVersion.cmake
        DESTINATION ${BURST_CMAKE_DIR})

configure_file(${PROJECT_SOURCE_DIR}/cmake/burst_kernels.pc.in ${CMAKE_BINARY_DIR}/generated/burst_kernels.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/burst_kernels.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
