dotwren_add_test(test_form1 tst_form1.cpp)

dotwren_add_test(test_scale tst_scale.cpp)
foreach(factor 1.25 1.5 2)
    add_test(NAME test_scale_${factor} COMMAND test_scale)
    set_tests_properties(test_scale_${factor} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${factor}"
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endforeach()
