# The gdk-pixbuf loader's test reads through gdk-pixbuf with a loaders cache that it makes of
# the built module, and compares with the built anicursor.
if(TARGET test_plugins_pixbuf AND TARGET pixbufloader-ani-navi)
    target_link_libraries(test_plugins_pixbuf PRIVATE PkgConfig::GDK_PIXBUF)
    add_dependencies(test_plugins_pixbuf pixbufloader-ani-navi anicursor)
    target_compile_definitions(test_plugins_pixbuf PRIVATE
        ANI_PIXBUF_LOADER="$<TARGET_FILE:pixbufloader-ani-navi>"
        ANI_PIXBUF_QUERY_LOADERS="${GDK_PIXBUF_QUERY_LOADERS_PROGRAM}"
        ANI_ANICURSOR="$<TARGET_FILE:anicursor>")
endif()
