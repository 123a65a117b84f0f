# cmake --install: the libraries, their headers, the command line, a CMake package
# (find_package(AniCursors), targets AniCursors::vcl, AniCursors::ANICursorList and, with the
# Qt backend, AniCursors::vclqt and AniCursors::QtAnimatedCursor) and pkg-config files (anicursors, anicursors-qt).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ANI_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/AniCursors")
set(ANI_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/AniCursors")

set(ANI_INSTALLED_LIBRARIES vcl ANICursorList)
if(TARGET vclqt)
    list(APPEND ANI_INSTALLED_LIBRARIES vclqt)
endif()
# The animated cursor of Qt programs: AniCursors::QtAnimatedCursor, with its playback library.
if(TARGET QtAnimatedCursor)
    list(APPEND ANI_INSTALLED_LIBRARIES QtAnimatedCursorPlayback QtAnimatedCursor)
endif()
# The headers are included as "platform/..." and "ANICursorList/..." below this directory.
foreach(library ${ANI_INSTALLED_LIBRARIES})
    target_include_directories(${library} INTERFACE "$<INSTALL_INTERFACE:${ANI_INSTALL_INCLUDEDIR}>")
endforeach()

# The installed program finds the libraries in the prefix's library directory, and the
# libraries find each other (and the Qt backend loaded at run time) beside themselves.
file(RELATIVE_PATH ANI_BIN_TO_LIB "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
set_target_properties(${ANI_INSTALLED_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(anicursor PROPERTIES INSTALL_RPATH "$ORIGIN/${ANI_BIN_TO_LIB}")

install(TARGETS ${ANI_INSTALLED_LIBRARIES} EXPORT AniCursorsTargets
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS anicursor RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The editor dialog's library, which anicursor's edit command uses; not a part of the CMake package.
set_target_properties(ANICursorListDlg PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ANICursorListDlg LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}")

set(ANI_HEADER_DIRS Classes Graphics Windows Controls Streaming Packages DesignIntf headless)
if(TARGET vclqt)
    list(APPEND ANI_HEADER_DIRS qt)
endif()
file(GLOB ANI_TOP_HEADERS "${PROJECT_SOURCE_DIR}/platform/*.h")
install(FILES ${ANI_TOP_HEADERS} DESTINATION "${ANI_INSTALL_INCLUDEDIR}/platform")
foreach(dir ${ANI_HEADER_DIRS})
    if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/platform/${dir}")
        install(DIRECTORY "${PROJECT_SOURCE_DIR}/platform/${dir}/"
            DESTINATION "${ANI_INSTALL_INCLUDEDIR}/platform/${dir}" FILES_MATCHING PATTERN "*.h")
    endif()
endforeach()
install(DIRECTORY "${PROJECT_SOURCE_DIR}/ANICursorList/"
    DESTINATION "${ANI_INSTALL_INCLUDEDIR}/ANICursorList" FILES_MATCHING PATTERN "*.h")
# Included as <AniCursors/QtAnimatedCursor.h>, in this tree as in the installed package; its
# private header stays behind.
if(TARGET QtAnimatedCursor)
    install(FILES "${PROJECT_SOURCE_DIR}/AniCursors/QtAnimatedCursor.h"
        DESTINATION "${ANI_INSTALL_INCLUDEDIR}/AniCursors")
endif()

install(EXPORT AniCursorsTargets NAMESPACE AniCursors:: DESTINATION "${ANI_INSTALL_CMAKEDIR}")
if(TARGET vclqt)
    set(ANI_PACKAGE_HAS_QT TRUE)
else()
    set(ANI_PACKAGE_HAS_QT FALSE)
endif()
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/AniCursorsConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/AniCursorsConfig.cmake" INSTALL_DESTINATION "${ANI_INSTALL_CMAKEDIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/AniCursorsConfigVersion.cmake"
    COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/AniCursorsConfig.cmake"
    "${PROJECT_BINARY_DIR}/AniCursorsConfigVersion.cmake" DESTINATION "${ANI_INSTALL_CMAKEDIR}")

# pkg-config paths relative to the prefix the file is found in, so that a moved prefix works.
file(RELATIVE_PATH ANI_PC_TO_PREFIX "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
set(ANI_PC_PREFIX "\${pcfiledir}/${ANI_PC_TO_PREFIX}")
string(REGEX REPLACE "/$" "" ANI_PC_PREFIX "${ANI_PC_PREFIX}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/anicursors.pc.in" "${PROJECT_BINARY_DIR}/anicursors.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/anicursors.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(TARGET vclqt)
    configure_file("${CMAKE_CURRENT_LIST_DIR}/anicursors-qt.pc.in" "${PROJECT_BINARY_DIR}/anicursors-qt.pc" @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/anicursors-qt.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
