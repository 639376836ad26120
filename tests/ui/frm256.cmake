dotwren_add_test(test_frm256 tst_frm256.cpp GUI)
if(TARGET PkgConfig::DOTWREN_XCB)
    target_link_libraries(test_frm256 PRIVATE PkgConfig::DOTWREN_XCB)
    target_compile_definitions(test_frm256 PRIVATE DOTWREN_HAVE_XCB)
endif()

# Stays-on-top against a real X server, when one can be started here.
set(frm256_x11_cases chkMaeKeepsPositionAndSize x11AsksTheWindowManager x11UnmappedWindowKeepsItsOwnState)
find_program(DOTWREN_XVFB_RUN xvfb-run)
# On a real display Qt's platform code talks to D-Bus, whose library keeps one
# buffer to the end; that is not ours to free.
set(frm256_x11_leaks ${CMAKE_CURRENT_BINARY_DIR}/frm256_x11_leaks.supp)
file(WRITE ${frm256_x11_leaks} "leak:libdbus-1.so\n")
if(DOTWREN_XVFB_RUN)
    add_test(NAME test_frm256_x11
             COMMAND ${DOTWREN_XVFB_RUN} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:test_frm256> ${frm256_x11_cases})
    set_tests_properties(test_frm256_x11 PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_ASSUME_STDERR_HAS_CONSOLE=1;LSAN_OPTIONS=suppressions=${frm256_x11_leaks}"
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        TIMEOUT 120)
else()
    add_test(NAME test_frm256_x11 COMMAND ${CMAKE_COMMAND} -E echo "xvfb-run not found: X11 cases skipped")
    set_tests_properties(test_frm256_x11 PROPERTIES SKIP_REGULAR_EXPRESSION "X11 cases skipped")
endif()
