# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the POSIX thread
# model, which std::thread needs). Serves both the Windows Qt that
# `./dotwren.sh windows` builds and Dotwren itself; for Dotwren, pass that
# Qt's prefix as CMAKE_PREFIX_PATH and Debian's own Qt as QT_HOST_PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DOTWREN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DOTWREN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DOTWREN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DOTWREN_MINGW_TRIPLET}-windres)

# Libraries and headers come from mingw's tree and the Windows Qt only, never
# from the host's /usr; programs (moc, rcc, the compilers) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${DOTWREN_MINGW_TRIPLET})
if(CMAKE_PREFIX_PATH)
    list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
