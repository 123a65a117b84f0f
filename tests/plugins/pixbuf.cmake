# The gdk-pixbuf loader's test reads through gdk-pixbuf with a loaders cache that it makes of
# the built module, and compares with the built anicursor. It is made here where the folders
# under tests/plugins/ are not made into test programs by the glob above.
if(TARGET pixbufloader-ani-navi)
    if(NOT TARGET test_plugins_pixbuf)
        add_executable(test_plugins_pixbuf "${CMAKE_CURRENT_LIST_DIR}/pixbuf/PixbufLoaderTest.cpp")
        target_link_libraries(test_plugins_pixbuf PRIVATE testsupport)
        gtest_discover_tests(test_plugins_pixbuf DISCOVERY_TIMEOUT 60)
    endif()
    target_link_libraries(test_plugins_pixbuf PRIVATE PkgConfig::GDK_PIXBUF)
    add_dependencies(test_plugins_pixbuf pixbufloader-ani-navi anicursor)
    target_compile_definitions(test_plugins_pixbuf PRIVATE
        ANI_PIXBUF_LOADER="$<TARGET_FILE:pixbufloader-ani-navi>"
        ANI_PIXBUF_QUERY_LOADERS="${GDK_PIXBUF_QUERY_LOADERS_PROGRAM}"
        ANI_ANICURSOR="$<TARGET_FILE:anicursor>")
    # gdk-pixbuf-query-loaders is not built with the sanitizers: it opens a module that is only
    # with their runtime loaded first.
    if(ANI_SANITIZE)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
            OUTPUT_VARIABLE ANI_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
        target_compile_definitions(test_plugins_pixbuf PRIVATE
            ANI_PIXBUF_QUERY_PREFIX="ASAN_OPTIONS=detect_leaks=0 LD_PRELOAD=${ANI_ASAN_RUNTIME} ")
    endif()
endif()
