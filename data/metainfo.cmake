# The software centre's file, written from dotwren.metainfo.xml.in. The parts
# that name an address appear only when the build names one, since by default
# Dotwren names nobody and no address.
#
# data/CMakeLists.txt includes this file and calls dotwren_write_metainfo()
# at configure time; the tests run it as a script with other settings:
#   cmake -DTEMPLATE=... -DOUT=... -DCHANGELOG=... -DDOCS=... -DDESKTOP_ID=...
#         [-DHOMEPAGE_URL=...] [-DMAIL_ADDRESS=...] [-DSCREENSHOTS_URL=...] -P metainfo.cmake

function(dotwren_xml_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The newest entry of a Debian changelog: its version and its day (YYYY-MM-DD).
function(dotwren_latest_release changelog version_out date_out)
    file(STRINGS "${changelog}" lines)
    set(version "")
    set(date "")
    foreach(line IN LISTS lines)
        if(version STREQUAL "" AND line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\)")
            set(version "${CMAKE_MATCH_1}")
        elseif(NOT version STREQUAL "" AND line MATCHES "^ -- .*>  [A-Z][a-z][a-z], +([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
            set(day "${CMAKE_MATCH_1}")
            set(month_name "${CMAKE_MATCH_2}")
            set(year "${CMAKE_MATCH_3}")
            set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
            list(FIND months "${month_name}" month)
            if(month LESS 0)
                message(FATAL_ERROR "${changelog}: unknown month ${month_name} in \"${line}\"")
            endif()
            math(EXPR month "${month} + 1")
            if(month LESS 10)
                set(month "0${month}")
            endif()
            if(day LESS 10)
                set(day "0${day}")
            endif()
            set(date "${year}-${month}-${day}")
            break()
        endif()
    endforeach()
    if(version STREQUAL "" OR date STREQUAL "")
        message(FATAL_ERROR "${changelog}: no entry with a version and a date")
    endif()
    set(${version_out} "${version}" PARENT_SCOPE)
    set(${date_out} "${date}" PARENT_SCOPE)
endfunction()

# The width and height of a PNG file, from its header.
function(dotwren_png_size file width_out height_out)
    file(READ "${file}" header OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING "${header}" 0 8 width)
    string(SUBSTRING "${header}" 8 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    set(${width_out} "${width}" PARENT_SCOPE)
    set(${height_out} "${height}" PARENT_SCOPE)
endfunction()

# dotwren_write_metainfo(TEMPLATE file OUT file CHANGELOG file DOCS folder
#     DESKTOP_ID id HOMEPAGE_URL url MAIL_ADDRESS address SCREENSHOTS_URL url)
# DOCS holds the screenshots; an empty URL or address leaves its part out.
function(dotwren_write_metainfo)
    cmake_parse_arguments(PARSE_ARGV 0 ARG ""
        "TEMPLATE;OUT;CHANGELOG;DOCS;DESKTOP_ID;HOMEPAGE_URL;MAIL_ADDRESS;SCREENSHOTS_URL" "")
    dotwren_latest_release("${ARG_CHANGELOG}" DOTWREN_RELEASE_VERSION DOTWREN_RELEASE_DATE)

    set(DOTWREN_METAINFO_ADDRESSES "")
    if(NOT "${ARG_HOMEPAGE_URL}" STREQUAL "")
        dotwren_xml_escape(url "${ARG_HOMEPAGE_URL}")
        string(APPEND DOTWREN_METAINFO_ADDRESSES "  <url type=\"homepage\">${url}</url>\n")
    endif()
    # The validator takes only web addresses as <url>s; an e-mail address is
    # the contact for those who ship the metadata.
    if(NOT "${ARG_MAIL_ADDRESS}" STREQUAL "")
        dotwren_xml_escape(address "${ARG_MAIL_ADDRESS}")
        string(APPEND DOTWREN_METAINFO_ADDRESSES "  <update_contact>${address}</update_contact>\n")
    endif()

    # The README's three pictures, published under SCREENSHOTS_URL.
    set(DOTWREN_METAINFO_SCREENSHOTS "")
    if(NOT "${ARG_SCREENSHOTS_URL}" STREQUAL "")
        string(REGEX REPLACE "/+$" "" base "${ARG_SCREENSHOTS_URL}")
        set(shots
            "main-window|The main window|Dotwren のメインウィンドウ"
            "palette-window|The 256-colour palette window|256 色パレットのウィンドウ"
            "about-window|The About window|バージョン情報のウィンドウ")
        set(type " type=\"default\"")
        set(xml "  <screenshots>\n")
        foreach(shot IN LISTS shots)
            string(REPLACE "|" ";" shot "${shot}")
            list(GET shot 0 name)
            list(GET shot 1 caption)
            list(GET shot 2 caption_ja)
            dotwren_png_size("${ARG_DOCS}/${name}.png" width height)
            dotwren_xml_escape(url "${base}/${name}.png")
            string(APPEND xml
                "    <screenshot${type}>\n"
                "      <caption>${caption}</caption>\n"
                "      <caption xml:lang=\"ja\">${caption_ja}</caption>\n"
                "      <image type=\"source\" width=\"${width}\" height=\"${height}\">${url}</image>\n"
                "    </screenshot>\n")
            set(type "")
        endforeach()
        string(APPEND xml "  </screenshots>\n")
        set(DOTWREN_METAINFO_SCREENSHOTS "${xml}")
    endif()

    set(DOTWREN_DESKTOP_ID "${ARG_DESKTOP_ID}")
    configure_file("${ARG_TEMPLATE}" "${ARG_OUT}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    dotwren_write_metainfo(TEMPLATE "${TEMPLATE}" OUT "${OUT}" CHANGELOG "${CHANGELOG}" DOCS "${DOCS}"
        DESKTOP_ID "${DESKTOP_ID}" HOMEPAGE_URL "${HOMEPAGE_URL}" MAIL_ADDRESS "${MAIL_ADDRESS}"
        SCREENSHOTS_URL "${SCREENSHOTS_URL}")
endif()
