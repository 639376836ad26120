target_sources(dotwren_app PRIVATE
    frmabout_geometry.h
    frmabout.h frmabout.cpp
    creditscroll.h creditscroll.cpp
    wrapanywherelabel.h wrapanywherelabel.cpp
)
