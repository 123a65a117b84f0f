# Installs the build into a fresh prefix and uses it as a program that embeds the component
# would: the example is configured with find_package(AniCursors), built and run on a virtual
# display, where its window and the pointer over it are looked at;
# a small program is built with nothing but pkg-config's flags; the installed anicursor runs.
# The same for the animated cursor of plain Qt programs: its example is built against the prefix
# and the pointer over its window is watched, step by step, against what the file says.
# Run with cmake -DBUILD_DIR= -DSOURCE_DIR= -DWORK_DIR= -DGENERATOR= -DSAMPLE= -DCXX= -DLIBDIR= -P InstallTest.cmake
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR GENERATOR SAMPLE CXX LIBDIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "InstallTest.cmake needs -D${var}=")
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " shown "${ARGN}")
        message(FATAL_ERROR "failed (${status}): ${shown}\n${out}\n${err}")
    endif()
    set(RUN_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

foreach(file bin/anicursor include/AniCursors/ANICursorList/TANICursorList.h
        include/AniCursors/AniCursors/QtAnimatedCursor.h
        include/AniCursors/platform/Widgetset.h ${LIBDIR}/cmake/AniCursors/AniCursorsConfig.cmake
        ${LIBDIR}/cmake/AniCursors/AniCursorsConfigVersion.cmake ${LIBDIR}/pkgconfig/anicursors.pc)
    if(NOT EXISTS "${prefix}/${file}")
        file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
        message(FATAL_ERROR "not installed: ${file}; installed: ${installed}")
    endif()
endforeach()

# The installed program finds its libraries in the prefix, wherever the prefix is.
run("${prefix}/bin/anicursor" --version)
message(STATUS "installed: ${RUN_OUTPUT}")
run("${prefix}/bin/anicursor" info "${SAMPLE}")

# A CMake project of its own, as a user writes it.
run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples/cursor-list" -B "${WORK_DIR}/example" -G "${GENERATOR}"
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX})
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/example")
run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples/qt-animated-cursor" -B "${WORK_DIR}/qt-cursor" -G "${GENERATOR}"
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX})
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/qt-cursor")
set(qt_cursor "${WORK_DIR}/qt-cursor/qt-animated-cursor")

# A file the reader refuses is named with the reader's reason, and the program fails.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${qt_cursor}"
        "${SOURCE_DIR}/tests/install/InstallTest.cmake" --quit-after 0
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "InstallTest.cmake: Error reading cursor file: not a RIFF file")
    message(FATAL_ERROR "qt-animated-cursor on a file that is no cursor: status ${status}\n${err}")
endif()

# What the Qt cursor's watch expects, from what the installed anicursor reads in the file with the
# most varied steps of the samples: each step's frame and delay (rate x 1000 / 60 ms) and the
# hotspot of the first frame's image.
get_filename_component(sample_dir "${SAMPLE}" DIRECTORY)
set(qt_sample "${sample_dir}/pulse-arrow.ani")
if(NOT EXISTS "${qt_sample}")
    set(qt_sample "${SAMPLE}")
endif()
run("${prefix}/bin/anicursor" info --json "${qt_sample}")
set(info "${RUN_OUTPUT}")
string(JSON step_count GET "${info}" steps)
set(steps "")
math(EXPR last "${step_count} - 1")
foreach(i RANGE ${last})
    string(JSON frame GET "${info}" sequence ${i})
    string(JSON rate GET "${info}" rates ${i})
    math(EXPR delay "${rate} * 1000 / 60")
    list(APPEND steps "${frame}:${delay}")
endforeach()
string(JOIN "," steps ${steps})
string(JSON hot_x GET "${info}" frames 0 images 0 hotspot x)
string(JSON hot_y GET "${info}" frames 0 images 0 hotspot y)
string(JSON hot_size GET "${info}" frames 0 images 0 width)

# The example as a user sees it: on an X display with a window manager, its window is shown
# with the animation drawn in it, and the pointer over it is the cursor, animating, as the X
# server itself shows it (XFixes). Without Xvfb and openbox this part is skipped, saying so;
# with CI=true their absence fails the test.
find_program(XVFB Xvfb)
find_program(OPENBOX openbox)
find_program(XDOTOOL xdotool)
if(XVFB AND OPENBOX AND XDOTOOL)
    run("${CXX}" -std=c++20 -O1 "${SOURCE_DIR}/tests/install/PointerCheck.cpp" -o "${WORK_DIR}/pointer-check"
        -lXfixes -lX11 -lpng)
    run(bash "${SOURCE_DIR}/tests/install/OnDisplay.sh" "${WORK_DIR}/display"
        bash "${SOURCE_DIR}/tests/install/SeeExample.sh" "${WORK_DIR}/example/cursor-list" "${SAMPLE}"
        "${WORK_DIR}/pointer-check" "${WORK_DIR}/example.out")
    message(STATUS "on the display: ${RUN_OUTPUT}")
    file(READ "${WORK_DIR}/example.out" shown)
    get_filename_component(sample_name "${SAMPLE}" NAME)
    if(NOT shown MATCHES "cursor 1 [^\n]*${sample_name} steps=[1-9][0-9]*: the pointer and the window's animation")
        message(FATAL_ERROR "the example did not say it showed the cursor:\n${shown}")
    endif()
    # The plain Qt program: the pointer over its window, moved there by xdotool, for over a
    # second as the X server shows it; a picture of what a person sees is left in WORK_DIR.
    run(bash "${SOURCE_DIR}/tests/install/OnDisplay.sh" "${WORK_DIR}/display"
        bash "${SOURCE_DIR}/tests/install/SeeQtCursor.sh" "${qt_cursor}" "${qt_sample}"
        "${WORK_DIR}/pointer-check" "${WORK_DIR}/qt-cursor.out" --watch 2500 --steps "${steps}"
        --hotspot "${hot_x},${hot_y},${hot_size}" --screenshot "${WORK_DIR}/qt-cursor.png")
    message(STATUS "qt-animated-cursor on the display: ${RUN_OUTPUT}")
elseif("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "Xvfb, openbox and xdotool are needed to see the examples' windows, and CI=true")
else()
    message(STATUS "skipped the examples' windows and pointers: no Xvfb, openbox and xdotool here")
    run("${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen
        "${WORK_DIR}/example/cursor-list" "${SAMPLE}" --seconds 1)
    run("${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${qt_cursor}" "${qt_sample}" --quit-after 500)
endif()

# pkg-config: the flags alone build and link a program that reads a cursor into a list.
file(WRITE "${WORK_DIR}/pc/check.cpp" [=[
#include <ANICursorList/TANICursorList.h>
#include <platform/headless/HeadlessWidgetset.h>
#include <cstdio>
#include <memory>
int main(int, char** argv)
{
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    ANICursorList::TANICursorList cursors(nullptr);
    cursors.Add(argv[1]);
    std::printf("%d %d\n", cursors.GetCount(), cursors.GetStepCount(0));
    return cursors.GetCount() == 1 ? 0 : 1;
}
]=])
find_program(PKG_CONFIG pkg-config REQUIRED)
run("${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig" "${PKG_CONFIG}" --cflags --libs anicursors)
string(STRIP "${RUN_OUTPUT}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run("${CXX}" -std=c++20 "${WORK_DIR}/pc/check.cpp" -o "${WORK_DIR}/pc/check" ${flags}
    "-Wl,-rpath,${prefix}/${LIBDIR}")
run("${WORK_DIR}/pc/check" "${SAMPLE}")
message(STATUS "pkg-config program: ${RUN_OUTPUT}")
# Without a run path the program finds the libraries through LD_LIBRARY_PATH, as the README says.
run("${CXX}" -std=c++20 "${WORK_DIR}/pc/check.cpp" -o "${WORK_DIR}/pc/check-without-rpath" ${flags})
run("${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${prefix}/${LIBDIR}" "${WORK_DIR}/pc/check-without-rpath" "${SAMPLE}")
