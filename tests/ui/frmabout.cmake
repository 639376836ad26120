dotwren_add_test(test_frmabout ${CMAKE_CURRENT_LIST_DIR}/tst_frmabout.cpp GUI)
