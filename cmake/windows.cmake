# The Windows build: its layout, its zip and how its tests run here.
#
# `cmake --build build-windows --target package` writes
# dotwren-VERSION-windows-x86_64.zip, a folder that runs from wherever it is
# unpacked. It holds the program, the Qt and mingw libraries it loads, Qt's
# platform plugin and picture readers, Qt's Japanese texts, the pointer file,
# and the licences of all of it.

# The pointer file lies next to the program, in the same relative folder as
# in the working directory.
set(DOTWREN_DESKTOP_ID "invalid.dotwren.dotwren")
set(DOTWREN_DATA_FROM_PROGRAM ".")
# Its dialogs start beside the program wherever it lies, so no build folder
# needs telling apart.
set(DOTWREN_BUILD_TREE_MARKER "dotwren-build-tree.txt")
configure_file(${PROJECT_SOURCE_DIR}/data/installlayout.h.in "${PROJECT_BINARY_DIR}/generated/installlayout.h" @ONLY)

# A window program: no console opens beside it.
set_target_properties(dotwren PROPERTIES WIN32_EXECUTABLE ON)

# Where the Windows Qt was installed, and what it was built from.
get_target_property(dotwren_qtcore_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(DOTWREN_QT_PREFIX "${dotwren_qtcore_dll}/../.." ABSOLUTE)
# ./dotwren.sh windows leaves both files in the Qt it builds; the zip's notice
# cannot be written without them.
foreach(record dotwren-qt-build.txt dotwren-qt-copyright)
    if(NOT EXISTS "${DOTWREN_QT_PREFIX}/${record}")
        message(FATAL_ERROR "${DOTWREN_QT_PREFIX} lacks ${record}: use the Qt that ./dotwren.sh windows builds")
    endif()
endforeach()
file(READ "${DOTWREN_QT_PREFIX}/dotwren-qt-build.txt" DOTWREN_QT_BUILD)

# giflib is linked into the program; ./dotwren.sh windows leaves how it was
# built, and its licence, beside it.
get_filename_component(DOTWREN_GIF_PREFIX "${GIF_INCLUDE_DIR}/.." ABSOLUTE)
foreach(record dotwren-giflib-build.txt dotwren-giflib-copyright)
    if(NOT EXISTS "${DOTWREN_GIF_PREFIX}/${record}")
        message(FATAL_ERROR "${DOTWREN_GIF_PREFIX} lacks ${record}: use the giflib that ./dotwren.sh windows builds")
    endif()
endforeach()
file(READ "${DOTWREN_GIF_PREFIX}/dotwren-giflib-build.txt" DOTWREN_GIF_BUILD)

# Qt's Japanese texts are the same files on every system: Debian's.
find_file(DOTWREN_QTBASE_JA qtbase_ja.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT DOTWREN_QTBASE_JA)
    message(FATAL_ERROR "qtbase_ja.qm not found in /usr/share/qt6/translations: install qt6-translations-l10n")
endif()

# The folders the libraries are looked up in: Qt's, then mingw's runtime.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE dotwren_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                OUTPUT_VARIABLE dotwren_winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(dotwren_libstdcxx_dir "${dotwren_libstdcxx}" DIRECTORY)
get_filename_component(dotwren_winpthread_dir "${dotwren_winpthread}" DIRECTORY)
get_filename_component(dotwren_libstdcxx_dir "${dotwren_libstdcxx_dir}" REALPATH)
get_filename_component(dotwren_winpthread_dir "${dotwren_winpthread_dir}" REALPATH)
set(DOTWREN_WINDOWS_DLL_DIRS "${DOTWREN_QT_PREFIX}/bin" "${dotwren_libstdcxx_dir}" "${dotwren_winpthread_dir}")
list(REMOVE_DUPLICATES DOTWREN_WINDOWS_DLL_DIRS)

install(TARGETS dotwren RUNTIME DESTINATION .)
install(FILES "${PROJECT_SOURCE_DIR}/private/Lgbarrow.cur" DESTINATION private)
install(FILES "${PROJECT_SOURCE_DIR}/cmake/windows/qt.conf" DESTINATION .)
install(FILES "$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>" DESTINATION plugins/platforms)
install(FILES "$<TARGET_FILE:Qt6::QGifPlugin>" "$<TARGET_FILE:Qt6::QICOPlugin>" "$<TARGET_FILE:Qt6::QJpegPlugin>"
        DESTINATION plugins/imageformats)
install(FILES "${DOTWREN_QTBASE_JA}" DESTINATION translations)
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION .)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs" DESTINATION . FILES_MATCHING PATTERN "*.png")
configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/THIRD-PARTY.txt.in" THIRD-PARTY.txt @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY.txt" DESTINATION .)
install(FILES /usr/share/common-licenses/LGPL-3 RENAME LICENSE.LGPL-3.txt DESTINATION licenses)
install(FILES /usr/share/common-licenses/GPL-3 RENAME LICENSE.GPL-3.txt DESTINATION licenses)
install(FILES "${DOTWREN_QT_PREFIX}/dotwren-qt-copyright" RENAME qt6-base.copyright DESTINATION licenses)
install(FILES "${DOTWREN_GIF_PREFIX}/dotwren-giflib-copyright" RENAME giflib.copyright DESTINATION licenses)
install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright RENAME gcc-mingw-w64.copyright DESTINATION licenses)
install(FILES /usr/share/doc/mingw-w64-common/copyright RENAME mingw-w64.copyright DESTINATION licenses)

# The libraries the program and its plugins load, copied at install time.
install(CODE "
    set(DOTWREN_DLL_DIRS \"${DOTWREN_WINDOWS_DLL_DIRS}\")
    set(DOTWREN_OBJDUMP \"${CMAKE_OBJDUMP}\")
    set(DOTWREN_STRIP \"${CMAKE_STRIP}\")
    set(DOTWREN_PLUGINS
        platforms/$<TARGET_FILE_NAME:Qt6::QWindowsIntegrationPlugin>
        imageformats/$<TARGET_FILE_NAME:Qt6::QGifPlugin>
        imageformats/$<TARGET_FILE_NAME:Qt6::QICOPlugin>
        imageformats/$<TARGET_FILE_NAME:Qt6::QJpegPlugin>)
    include(\"${PROJECT_SOURCE_DIR}/cmake/windows/bundlelibraries.cmake\")
")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME dotwren)
set(CPACK_PACKAGE_FILE_NAME "dotwren-${PROJECT_VERSION}-windows-x86_64")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}")
set(CPACK_STRIP_FILES ON)
include(CPack)

# Built on Linux, the tests run under Wine: every test program through
# tests/support/winerun.sh, in a Wine prefix of the build's own that it makes
# on first use. Qt and the compiler's libraries are found where they lie.
if(CMAKE_CROSSCOMPILING)
    find_program(DOTWREN_WINE wine NO_CMAKE_FIND_ROOT_PATH)
    if(NOT DOTWREN_WINE)
        message(FATAL_ERROR "wine not found: the tests of the Windows build run under Wine (./dotwren.sh windows installs it)")
    endif()
    set(DOTWREN_WINE_PREFIX "${PROJECT_BINARY_DIR}/wine")
    # Tests that need a window system share a second prefix, one at a time,
    # since a Wine prefix keeps to the display it first met.
    set(DOTWREN_WINE_X11_PREFIX "${PROJECT_BINARY_DIR}/wine-x11")
    string(JOIN ":" DOTWREN_WINE_DLL_PATH ${DOTWREN_WINDOWS_DLL_DIRS})
    set(DOTWREN_WINE_RUN "${PROJECT_SOURCE_DIR}/tests/support/winerun.sh" "${DOTWREN_WINE_PREFIX}" "${DOTWREN_WINE_DLL_PATH}")
    set(CMAKE_CROSSCOMPILING_EMULATOR ${DOTWREN_WINE_RUN})
    # The programs of the build folder find Qt where it was built, and Qt's
    # Japanese texts in a folder of their own, as the zip has them beside its
    # program. Wine's drive Z: is the root of this machine.
    file(COPY "${DOTWREN_QTBASE_JA}" DESTINATION "${PROJECT_BINARY_DIR}/translations")
    file(WRITE "${PROJECT_BINARY_DIR}/qt.conf"
         "[Paths]\nPrefix = Z:${DOTWREN_QT_PREFIX}\nTranslations = Z:${PROJECT_BINARY_DIR}/translations\n")
endif()
