target_sources(dotwren_app PRIVATE
    borders.h borders.cpp
    surfaceview.h surfaceview.cpp
    custompointer.h custompointer.cpp
)
