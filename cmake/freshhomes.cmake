# cmake -DHOMES=folder -DLIST=file -P freshhomes.cmake
# Makes an empty home, with its XDG folders, for every test named in LIST.
file(REMOVE_RECURSE ${HOMES})
file(STRINGS ${LIST} tests)
foreach(test IN LISTS tests)
    set(home ${HOMES}/${test})
    file(MAKE_DIRECTORY ${home}/.config ${home}/.cache ${home}/.local/share ${home}/.local/state)
endforeach()
