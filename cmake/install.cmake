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
#
# Each file belongs to one install component, the unit a package is made of
# (cmake --install <build> --component <name>; scripts/package.sh makes one Debian package of each):
#   module       the module and its reference page                     kinema-kernels
#   runtime      libkinema_host.so.<major> and the file it names       libkinema-host1
#   development  headers, the libkinema_host.so link, the static        libkinema-host-dev
#                library, the CMake and pkg-config files
#   tools        kinema (tools/cli)                                     kinema-tools
include(CMakePackageConfigHelpers)

set(KINEMA_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/kinema_kernels)
set(KINEMA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kinema_kernels)

install(TARGETS kinema_module LIBRARY DESTINATION ${KINEMA_MODULE_DIR} COMPONENT module)
set_target_properties(kinema_host_static PROPERTIES EXPORT_NAME host_static)
set_target_properties(kinema_host PROPERTIES EXPORT_NAME host VERSION ${PROJECT_VERSION}
                                            SOVERSION ${PROJECT_VERSION_MAJOR})
# The run-time package holds the SONAME file and the file it names; the unversioned link, which
# only a link step reads, goes with the development files.
install(TARGETS kinema_host kinema_host_static EXPORT kinema_kernelsTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/kinema DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/docs/kernels.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT module)

install(EXPORT kinema_kernelsTargets NAMESPACE kinema:: DESTINATION ${KINEMA_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kinema_kernelsConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/generated/kinema_kernelsConfig.cmake
                              INSTALL_DESTINATION ${KINEMA_CMAKE_DIR} PATH_VARS KINEMA_MODULE_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/kinema_kernelsConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/kinema_kernelsConfig.cmake
              ${CMAKE_BINARY_DIR}/generated/kinema_kernelsConfigVersion.cmake
        DESTINATION ${KINEMA_CMAKE_DIR} COMPONENT development)

# The pkg-config file finds the prefix from its own folder, however deep the library folder is.
file(RELATIVE_PATH KINEMA_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" KINEMA_PC_TO_PREFIX "${KINEMA_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/kinema_kernels.pc.in ${CMAKE_BINARY_DIR}/generated/kinema_kernels.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/kinema_kernels.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)
