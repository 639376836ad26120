# Install step of the Windows build: copies next to dotwren.exe every library
# that it and its Qt plugins load, and the libraries those load in turn, found
# in DOTWREN_DLL_DIRS, and strips them. A library that none of those folders
# holds must be one of Windows itself; a Qt or compiler library missing there
# stops the install instead of making a zip that does not start.
#
# CMake's own file(GET_RUNTIME_DEPENDENCIES) cannot serve here: it looks for
# Windows names, which it writes in lower case, as they stand on a file system
# that minds case.

# Run from the install script, which sets no policies of its own.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# Every folder's libraries by their lower-case names.
foreach(folder IN LISTS DOTWREN_DLL_DIRS)
    file(GLOB candidates LIST_DIRECTORIES false "${folder}/*.dll" "${folder}/*.DLL")
    foreach(candidate IN LISTS candidates)
        get_filename_component(name "${candidate}" NAME)
        string(TOLOWER "${name}" key)
        if(NOT DEFINED found_${key})
            set(found_${key} "${candidate}")
        endif()
    endforeach()
endforeach()

function(imports_of file out)
    execute_process(COMMAND "${DOTWREN_OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${DOTWREN_OBJDUMP} cannot read ${file}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
    set(names)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^DLL Name: " "" name "${line}")
        string(STRIP "${name}" name)
        string(TOLOWER "${name}" name)
        list(APPEND names "${name}")
    endforeach()
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

set(pending "${CMAKE_INSTALL_PREFIX}/dotwren.exe")
foreach(plugin IN LISTS DOTWREN_PLUGINS)
    list(APPEND pending "${CMAKE_INSTALL_PREFIX}/plugins/${plugin}")
endforeach()
set(bundled)
set(system)
while(pending)
    list(POP_FRONT pending file)
    imports_of("${file}" names)
    foreach(name IN LISTS names)
        if(name IN_LIST bundled OR name IN_LIST system)
            continue()
        endif()
        if(DEFINED found_${name})
            list(APPEND bundled "${name}")
            set(library "${found_${name}}")
            get_filename_component(file_name "${library}" NAME)
            message(STATUS "Installing: ${CMAKE_INSTALL_PREFIX}/${file_name}")
            file(COPY "${library}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
            execute_process(COMMAND "${DOTWREN_STRIP}" "${CMAKE_INSTALL_PREFIX}/${file_name}"
                            COMMAND_ERROR_IS_FATAL ANY)
            list(APPEND pending "${CMAKE_INSTALL_PREFIX}/${file_name}")
        elseif(name MATCHES "^(qt6|lib)")
            message(FATAL_ERROR "${file} needs ${name}, which is in none of ${DOTWREN_DLL_DIRS}")
        else()
            list(APPEND system "${name}")
        endif()
    endforeach()
endwhile()
list(SORT system)
list(JOIN system " " system)
message(STATUS "Left to Windows: ${system}")

cmake_policy(POP)
