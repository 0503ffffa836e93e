# cmake --install: the Linux module, the host library (shared and static), the public headers,
# the reference page, a find_package config, a pkg-config file and the kinema tool. Everything
# is placed relative to the prefix, so an installed tree can be moved as a whole. <libdir> is
# lib/<multiarch triplet>.
#
#   <prefix>/<libdir>/kinema_kernels/libkinema_kernels.so  the module (loaded at run time, not linked)
#   <prefix>/<libdir>/libkinema_host.so, libkinema_host.a  the host library
#   <prefix>/include/kinema/                               kernels.h, kernel_calls.h, kernel_batches.h, host.h, host.hpp
#   <prefix>/<libdir>/cmake/kinema_kernels/                find_package(kinema_kernels): kinema::host,
#                                                          kinema::host_static, kinema_kernels_MODULE
#   <prefix>/<libdir>/pkgconfig/kinema_kernels.pc          pkg-config; --variable=module names the module
#   <prefix>/bin/kinema                                    the command-line tool
include(CMakePackageConfigHelpers)

set(KINEMA_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/kinema_kernels)
set(KINEMA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kinema_kernels)

install(TARGETS kinema_module LIBRARY DESTINATION ${KINEMA_MODULE_DIR})
set_target_properties(kinema_host_static PROPERTIES EXPORT_NAME host_static)
set_target_properties(kinema_host PROPERTIES EXPORT_NAME host VERSION ${PROJECT_VERSION}
                                            SOVERSION ${PROJECT_VERSION_MAJOR})
install(TARGETS kinema_host kinema_host_static EXPORT kinema_kernelsTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/kinema DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/kernels.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(EXPORT kinema_kernelsTargets NAMESPACE kinema:: DESTINATION ${KINEMA_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kinema_kernelsConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/generated/kinema_kernelsConfig.cmake
                              INSTALL_DESTINATION ${KINEMA_CMAKE_DIR} PATH_VARS KINEMA_MODULE_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/kinema_kernelsConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/kinema_kernelsConfig.cmake
              ${CMAKE_BINARY_DIR}/generated/kinema_kernelsConfigVersion.cmake
        DESTINATION ${KINEMA_CMAKE_DIR})

# The pkg-config file finds the prefix from its own folder, however deep the library folder is.
file(RELATIVE_PATH KINEMA_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" KINEMA_PC_TO_PREFIX "${KINEMA_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/kinema_kernels.pc.in ${CMAKE_BINARY_DIR}/generated/kinema_kernels.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/kinema_kernels.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
