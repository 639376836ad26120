# cmake -DROOT=DIR -DFOLDERS=a,b -DALLOWED=x,y -P check_includes.cmake
# cmake -DROOT=DIR -DFILES=a.cpp,b.h -DREFUSED=x.h,y.h -P check_includes.cmake
#
# Fails, naming each one, where a source under FOLDERS includes a header from
# one of the program's folders that is not ALLOWED: a level may use its own
# folders and those below it, never one above. Two levels that share a folder
# are told apart by their files: none of FILES may include one of REFUSED.
cmake_minimum_required(VERSION 3.25)
set(program_folders core colour storage formats document platform ui pictures)
string(REPLACE "," ";" FOLDERS "${FOLDERS}")
string(REPLACE "," ";" ALLOWED "${ALLOWED}")
string(REPLACE "," ";" FILES "${FILES}")
string(REPLACE "," ";" REFUSED "${REFUSED}")
set(sources ${FILES})
foreach(folder IN LISTS FOLDERS)
    file(GLOB_RECURSE found_here "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    list(APPEND sources ${found_here})
endforeach()
# As an include names them.
set(refused)
foreach(header IN LISTS REFUSED)
    file(RELATIVE_PATH header "${ROOT}" "${header}")
    list(APPEND refused "${header}")
endforeach()
set(found)
foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
        string(REGEX REPLACE "/.*$" "" top "${header}")
        if((FOLDERS AND top IN_LIST program_folders AND NOT top IN_LIST ALLOWED) OR header IN_LIST refused)
            file(RELATIVE_PATH shown "${ROOT}" "${source}")
            list(APPEND found "${shown}: ${line}")
        endif()
    endforeach()
endforeach()
if(found)
    list(JOIN found "\n  " text)
    message(FATAL_ERROR "included from above its level:\n  ${text}")
endif()
