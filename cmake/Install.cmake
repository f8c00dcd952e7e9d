# Installs the two libraries, their headers, the CMake package TextConsoleKit, so that a host
# finds them with find_package(TextConsoleKit CONFIG) as TextConsoleKit::vcl and
# TextConsoleKit::console, and the pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TEXTCONSOLEKIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/TextConsoleKit)

install(TARGETS vcl console
    EXPORT TextConsoleKitTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/include/ ${PROJECT_SOURCE_DIR}/console/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT TextConsoleKitTargets
    NAMESPACE TextConsoleKit::
    DESTINATION ${TEXTCONSOLEKIT_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TextConsoleKitConfig.cmake.in
    ${PROJECT_BINARY_DIR}/TextConsoleKitConfig.cmake
    INSTALL_DESTINATION ${TEXTCONSOLEKIT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TextConsoleKitConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/TextConsoleKitConfig.cmake
    ${PROJECT_BINARY_DIR}/TextConsoleKitConfigVersion.cmake
    DESTINATION ${TEXTCONSOLEKIT_CMAKE_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/PkgConfig.cmake)
