# Installs textconsolekit.pc (textconsolekitd.pc for a Debug build, beside the release one) for
# hosts built outside CMake. Its paths are relative to where it lies, so that the prefix given
# to cmake --install holds.

# pkg-config packages that a host links with ours. A static build's users link our own
# dependencies as well, so those are in Requires there and in Requires.private for a shared one.
set(TEXTCONSOLEKIT_PC_REQUIRES Qt6Widgets)
set(TEXTCONSOLEKIT_PC_REQUIRES_PRIVATE "")
# The layer's regular expressions (PCRE2 on UTF-16).
if(TEXTCONSOLEKIT_SHARED)
    set(TEXTCONSOLEKIT_PC_REQUIRES_PRIVATE libpcre2-16)
else()
    string(APPEND TEXTCONSOLEKIT_PC_REQUIRES " libpcre2-16")
endif()

set(TEXTCONSOLEKIT_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${TEXTCONSOLEKIT_PC_DIR}")
    set(TEXTCONSOLEKIT_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
    file(RELATIVE_PATH to_prefix /prefix/${TEXTCONSOLEKIT_PC_DIR} /prefix)
    string(REGEX REPLACE "/$" "" to_prefix "${to_prefix}")
    set(TEXTCONSOLEKIT_PC_PREFIX "\${pcfiledir}/${to_prefix}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
        set(TEXTCONSOLEKIT_PC_${kind} ${CMAKE_INSTALL_${kind}})
    else()
        set(TEXTCONSOLEKIT_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
    endif()
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/textconsolekit.pc.in
    ${PROJECT_BINARY_DIR}/textconsolekit.pc.configured @ONLY)
set(TEXTCONSOLEKIT_PC_FILE ${PROJECT_BINARY_DIR}/textconsolekit$<$<CONFIG:Debug>:d>.pc)
file(GENERATE OUTPUT ${TEXTCONSOLEKIT_PC_FILE} INPUT ${PROJECT_BINARY_DIR}/textconsolekit.pc.configured)
install(FILES ${TEXTCONSOLEKIT_PC_FILE} DESTINATION ${TEXTCONSOLEKIT_PC_DIR})
