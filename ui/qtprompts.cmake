target_sources(dotwren_app PRIVATE qtprompts.h qtprompts.cpp)
