# Installs the build twice for the tests of the installed tree: into a prefix
# of its own, as `cmake --install --prefix` does for a user, and under DESTDIR
# with a system prefix, as a package build does. Beside them, the software
# centre's file as a build that names every address would write it.
#   cmake -DBUILD=<build folder> -DSOURCE=<source folder> -DOUT=<folder> -DDESKTOP_ID=<id> -P install_trees.cmake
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
execute_process(
    COMMAND "${CMAKE_COMMAND}"
            "-DTEMPLATE=${SOURCE}/data/dotwren.metainfo.xml.in"
            "-DOUT=${OUT}/addressed/${DESKTOP_ID}.metainfo.xml"
            "-DCHANGELOG=${SOURCE}/debian/changelog"
            "-DDOCS=${SOURCE}/docs"
            "-DDESKTOP_ID=${DESKTOP_ID}"
            "-DHOMEPAGE_URL=https://dotwren.invalid/home?lang=ja&v=2"
            "-DMAIL_ADDRESS=developers@dotwren.invalid"
            "-DSCREENSHOTS_URL=https://dotwren.invalid/pictures/"
            -P "${SOURCE}/data/metainfo.cmake"
    COMMAND_ERROR_IS_FATAL ANY)
