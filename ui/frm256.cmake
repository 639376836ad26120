target_sources(dotwren_app PRIVATE
    frm256_geometry.h
    frm256.h frm256.cpp
)
