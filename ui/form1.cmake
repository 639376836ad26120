target_sources(dotwren_app PRIVATE
    form1_geometry.h
    form1.h form1.cpp
    systemcolors.h systemcolors.cpp
    readoutlabel.h readoutlabel.cpp
)
