# The Windows build: its layout, its zip and installer, and how its tests run
# here.
#
# `cmake --build build-windows --target package` writes
# dotwren-VERSION-windows-x86_64.zip, a folder that runs from wherever it is
# unpacked, and dotwren-VERSION-windows-x86_64.msi, which installs the same
# folder for one user. It holds the program, the Qt and mingw libraries it
# loads, Qt's platform plugin and picture readers, Qt's Japanese texts, the
# pointer file, a read-me for its users, and the licences of all of it.

# The pointer file lies next to the program, in the same relative folder as
# in the working directory.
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
# For the people who use the program: a short read-me in Japanese, with the
# line ends Notepad expects.
set(DOTWREN_README_HOMEPAGE "")
if(DOTWREN_HOMEPAGE_URL)
    set(DOTWREN_README_HOMEPAGE "\nホームページ: ${DOTWREN_HOMEPAGE_URL}")
endif()
configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/readme-ja.txt.in" readme-ja.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/readme-ja.txt" RENAME "お読みください.txt" DESTINATION .)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs" DESTINATION . FILES_MATCHING PATTERN "*.png")
configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/THIRD-PARTY.txt.in" THIRD-PARTY.txt @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY.txt" DESTINATION .)
install(FILES /usr/share/common-licenses/LGPL-3 RENAME LICENSE.LGPL-3.txt DESTINATION licenses)
install(FILES /usr/share/common-licenses/GPL-3 RENAME LICENSE.GPL-3.txt DESTINATION licenses)
install(FILES "${DOTWREN_QT_PREFIX}/dotwren-qt-copyright" RENAME qt6-base.copyright DESTINATION licenses)
# How that Qt was built, beside its licence, so that it can be built again and
# Dotwren linked to another build of it.
install(FILES "${DOTWREN_QT_PREFIX}/dotwren-qt-build.txt" RENAME qt6-build.txt DESTINATION licenses)
install(FILES "${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake" DESTINATION licenses)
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

# `cmake --build build-windows --target package` installs into a folder of
# its own and packs that, into the zip (its members in name order with the
# commit's time) and the per-user installer: two builds of one commit give
# the same bytes.
find_program(DOTWREN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT DOTWREN_PYTHON)
    message(FATAL_ERROR "/usr/bin/python3 not found: the zip is packed with Debian's Python")
endif()
# The installer beside it is made by Debian's wixl, and finished by msibuild.
foreach(tool wixl msibuild msiinfo)
    find_program(DOTWREN_${tool} ${tool} NO_CMAKE_FIND_ROOT_PATH)
    if(NOT DOTWREN_${tool})
        message(FATAL_ERROR "${tool} not found: the installer is made with wixl and msitools (./dotwren.sh windows installs them)")
    endif()
endforeach()
set(DOTWREN_PACKAGE_NAME "dotwren-${PROJECT_VERSION}-windows-x86_64")
set(DOTWREN_PACKAGE_STAGE "${PROJECT_BINARY_DIR}/package-stage/${DOTWREN_PACKAGE_NAME}")
add_custom_target(package
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${PROJECT_BINARY_DIR}/package-stage"
    COMMAND "${CMAKE_COMMAND}" --install "${PROJECT_BINARY_DIR}" --prefix "${DOTWREN_PACKAGE_STAGE}" --strip
    COMMAND "${DOTWREN_PYTHON}" "${PROJECT_SOURCE_DIR}/cmake/windows/makezip.py" "${DOTWREN_PACKAGE_STAGE}"
            "${PROJECT_BINARY_DIR}/${DOTWREN_PACKAGE_NAME}.zip" "${PROJECT_SOURCE_DIR}"
    COMMAND "${DOTWREN_PYTHON}" "${PROJECT_SOURCE_DIR}/cmake/windows/makemsi.py" "${DOTWREN_PACKAGE_STAGE}"
            "${PROJECT_BINARY_DIR}/${DOTWREN_PACKAGE_NAME}.msi" "${PROJECT_VERSION}" "${DOTWREN_MAKER_NAME}"
            "${PROJECT_BINARY_DIR}/generated/dotwren.ico" "${PROJECT_SOURCE_DIR}"
    COMMENT "Packing ${DOTWREN_PACKAGE_NAME}.zip and ${DOTWREN_PACKAGE_NAME}.msi"
    VERBATIM)
add_dependencies(package dotwren)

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

# The program's resources: the program icon in the sizes Explorer shows, made
# from the same 32 x 32 picture and by the same rule as the Linux icon theme's
# (the scaler runs under Wine here); the version and the maker; the manifest.
add_executable(dotwren_scaleicon "${PROJECT_SOURCE_DIR}/data/scaleicon.cpp")
target_link_libraries(dotwren_scaleicon PRIVATE Qt6::Gui)
set(DOTWREN_RC_ICON "${PROJECT_BINARY_DIR}/generated/dotwren.ico")
add_custom_command(OUTPUT "${DOTWREN_RC_ICON}"
    COMMAND dotwren_scaleicon --ico "${PROJECT_SOURCE_DIR}/pictures/program.png" "${DOTWREN_RC_ICON}" 16 32 48
    DEPENDS dotwren_scaleicon "${PROJECT_SOURCE_DIR}/pictures/program.png"
    COMMENT "Making the program icon for the Windows resources"
    VERBATIM)
set(DOTWREN_RC_MANIFEST "${PROJECT_BINARY_DIR}/generated/dotwren.manifest")
configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/dotwren.manifest.in" "${DOTWREN_RC_MANIFEST}" @ONLY)
# A resource script doubles the quotes inside a text.
function(dotwren_rc_text out text)
    string(REPLACE "\"" "\"\"" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
dotwren_rc_text(DOTWREN_RC_MAKER "${DOTWREN_MAKER_NAME}")
dotwren_rc_text(DOTWREN_RC_PRODUCT "Dotwren ドットレン")
dotwren_rc_text(DOTWREN_RC_DESCRIPTION "Dotwren ドットレン アイコンエディター")
dotwren_rc_text(DOTWREN_RC_COPYRIGHT "© ${DOTWREN_MAKER_NAME}　${DOTWREN_RIGHTS_NOTICE}")
configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/dotwren.rc.in" "${PROJECT_BINARY_DIR}/generated/dotwren.rc" @ONLY)
target_sources(dotwren PRIVATE "${PROJECT_BINARY_DIR}/generated/dotwren.rc")
set_source_files_properties("${PROJECT_BINARY_DIR}/generated/dotwren.rc" PROPERTIES
    OBJECT_DEPENDS "${DOTWREN_RC_ICON};${DOTWREN_RC_MANIFEST}")
# The PE header's time stamp would be the time of the link: two builds of one
# commit must give the same bytes.
target_link_options(dotwren PRIVATE -Wl,--no-insert-timestamp)
