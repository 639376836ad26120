# Installs the build twice for the tests of the installed tree: into a prefix
# of its own, as `cmake --install --prefix` does for a user, and under DESTDIR
# with a system prefix, as a package build does.
#   cmake -DBUILD=<build folder> -DOUT=<folder> -P install_trees.cmake
# Only the default component is named, so that the build's own
# install_manifest.txt, the record of a real install, is left alone.
file(REMOVE_RECURSE "${OUT}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --component Unspecified --prefix "${OUT}/prefix"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${OUT}/destdir"
            "${CMAKE_COMMAND}" --install "${BUILD}" --component Unspecified --prefix /opt/dotwren
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
