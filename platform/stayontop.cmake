target_sources(dotwren_app PRIVATE
    stayontop.h stayontop.cpp
)

# On X11 the stacking is switched through xcb, so the native window is kept.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_check_modules(DOTWREN_XCB QUIET IMPORTED_TARGET GLOBAL xcb)
endif()
if(DOTWREN_XCB_FOUND)
    target_link_libraries(dotwren_app PRIVATE PkgConfig::DOTWREN_XCB)
    set_source_files_properties(stayontop.cpp TARGET_DIRECTORY dotwren_app PROPERTIES COMPILE_DEFINITIONS DOTWREN_HAVE_XCB)
else()
    message(STATUS "xcb not found: the palette window's stays-on-top switch uses Qt's window flag")
endif()
