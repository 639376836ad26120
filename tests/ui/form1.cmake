dotwren_add_test(test_form1 tst_form1.cpp)
