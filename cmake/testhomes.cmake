# Every test gets a home of its own: HOME and the XDG folders point into the
# build folder, so nothing a test starts (Qt's file dialog, which keeps its
# history in QtProject.conf; openbox; D-Bus; fontconfig) writes into the home
# of whoever runs the suite. ctest empties them before every run (the
# test_homes fixture), so no run sees what an earlier one left.

set(DOTWREN_TEST_HOMES ${CMAKE_BINARY_DIR}/test-homes)
set(DOTWREN_TEST_HOME_LIST ${CMAKE_BINARY_DIR}/test-homes.txt)
file(WRITE ${DOTWREN_TEST_HOME_LIST} "")

# Call at the end of every folder that adds tests: it covers every test added
# there, however it was added.
function(dotwren_give_tests_homes)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        if(test STREQUAL "test_homes")
            continue()
        endif()
        set(home ${DOTWREN_TEST_HOMES}/${test})
        file(APPEND ${DOTWREN_TEST_HOME_LIST} "${test}\n")
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
            "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_CACHE_HOME=${home}/.cache"
            "XDG_DATA_HOME=${home}/.local/share" "XDG_STATE_HOME=${home}/.local/state")
        set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED test_homes)
    endforeach()
endfunction()

function(dotwren_add_test_homes_fixture)
    add_test(NAME test_homes COMMAND ${CMAKE_COMMAND} -DHOMES=${DOTWREN_TEST_HOMES}
                                     -DLIST=${DOTWREN_TEST_HOME_LIST} -P ${PROJECT_SOURCE_DIR}/cmake/freshhomes.cmake)
    set_tests_properties(test_homes PROPERTIES FIXTURES_SETUP test_homes)
endfunction()
