# cmake -DROOT=DIR -DFOLDERS=a,b -DALLOWED=x,y -P check_includes.cmake
#
# Fails, naming each one, where a source under FOLDERS includes a header from
# one of the program's folders that is not ALLOWED: a level may use its own
# folders and those below it, never one above.
cmake_minimum_required(VERSION 3.25)
set(program_folders core colour storage formats document platform ui pictures)
string(REPLACE "," ";" FOLDERS "${FOLDERS}")
string(REPLACE "," ";" ALLOWED "${ALLOWED}")
set(found)
foreach(folder IN LISTS FOLDERS)
    file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[^\"]*\"([^/\"]+)/.*$" "\\1" top "${line}")
            if(top IN_LIST program_folders AND NOT top IN_LIST ALLOWED)
                file(RELATIVE_PATH shown "${ROOT}" "${source}")
                list(APPEND found "${shown}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()
if(found)
    list(JOIN found "\n  " text)
    message(FATAL_ERROR "included from above its level:\n  ${text}")
endif()
