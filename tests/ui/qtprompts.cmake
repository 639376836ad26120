dotwren_add_test(test_qtprompts tst_qtprompts.cpp GUI)
