# The system information program and the desktop services of the About window.
target_sources(dotwren_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/registry.h ${CMAKE_CURRENT_LIST_DIR}/registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memoryregistry.h ${CMAKE_CURRENT_LIST_DIR}/memoryregistry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sysinforegistry.h ${CMAKE_CURRENT_LIST_DIR}/sysinforegistry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fileprobe.h ${CMAKE_CURRENT_LIST_DIR}/fileprobe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/programlauncher.h ${CMAKE_CURRENT_LIST_DIR}/programlauncher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linkopener.h ${CMAKE_CURRENT_LIST_DIR}/linkopener.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sysinfo.h ${CMAKE_CURRENT_LIST_DIR}/sysinfo.cpp
)
