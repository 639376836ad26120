# Takes away what one install put in place, as its manifest lists it: every
# file, then every folder that install made, once it is empty.
#   cmake -DMANIFEST=<build>/install_manifest.txt -P uninstall.cmake
# `cmake --build <build> --target uninstall` runs it on the manifest of the
# last `cmake --install` from that build folder.
if(NOT DEFINED MANIFEST)
    message(FATAL_ERROR "usage: cmake -DMANIFEST=<install_manifest.txt> -P uninstall.cmake")
endif()
if(NOT EXISTS "${MANIFEST}")
    message(STATUS "Nothing to remove: ${MANIFEST} does not exist (nothing was installed from this build folder)")
    return()
endif()

file(STRINGS "${MANIFEST}" entries)
set(folders)
foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
        list(APPEND folders "${entry}")
    elseif(EXISTS "${entry}" OR IS_SYMLINK "${entry}")
        message(STATUS "Removing: ${entry}")
        file(REMOVE "${entry}")
    else()
        message(STATUS "Already gone: ${entry}")
    endif()
endforeach()

# A folder sorts before everything it holds, so in descending order the
# deepest come first.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(left)
        message(STATUS "Kept, not empty: ${folder}")
    else()
        message(STATUS "Removing: ${folder}")
        file(REMOVE_RECURSE "${folder}")
    endif()
endforeach()
