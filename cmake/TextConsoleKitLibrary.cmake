# textconsolekit_library(TARGET): what both of the project's libraries share. The library is
# installed as textconsolekit-TARGET (textconsolekit-TARGETd in a Debug build, so that both
# types share a prefix) and known as TextConsoleKit::TARGET; its headers are under include/
# beside its CMakeLists.txt, and whoever links it gets C++20.
function(textconsolekit_library target)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME textconsolekit-${target}
        DEBUG_POSTFIX d)
    add_library(TextConsoleKit::${target} ALIAS ${target})
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()
