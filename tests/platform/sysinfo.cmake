dotwren_add_test(test_getkeyvalue ${CMAKE_CURRENT_LIST_DIR}/tst_getkeyvalue.cpp)
dotwren_add_test(test_startsysinfo ${CMAKE_CURRENT_LIST_DIR}/tst_startsysinfo.cpp)
