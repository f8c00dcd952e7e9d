# textconsolekit_library(TARGET): what both of the project's libraries share. The library is
# installed as textconsolekit-TARGET (textconsolekit-TARGETd in a Debug build, so that both
# types share a prefix) and known as TextConsoleKit::TARGET; its headers are under include/
# beside its CMakeLists.txt, and whoever links it gets C++20. Its symbols are hidden but for
# those marked TEXTCONSOLEKIT_EXPORT (<vcl/Export.h>); built shared, it has the soname
# libtextconsolekit-TARGET.so.MAJOR.
function(textconsolekit_library target)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME textconsolekit-${target}
        DEBUG_POSTFIX d
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        # The export mark is the same in the library and in its users: no define tells them apart,
        # so that the shared and the static build compile alike.
        DEFINE_SYMBOL ""
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR}
        # The console's shared library finds the layer's beside itself, wherever the prefix is.
        INSTALL_RPATH $ORIGIN)
    add_library(TextConsoleKit::${target} ALIAS ${target})
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()
