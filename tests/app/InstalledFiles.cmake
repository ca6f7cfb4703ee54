# Installs the build into a private prefix, as `cmake --install` would on a system,
# and checks what lands there: exactly the program, its menu entry and one icon for
# each size of the icon theme; the program is the one built, every icon a PNG of its
# size and the menu entry passes desktop-file-validate.
#
#   cmake -DBUILD_DIR=... -DPREFIX=... -DPROGRAM=... -P InstalledFiles.cmake

foreach(var BUILD_DIR PREFIX PROGRAM)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

set(name "com.kiv.ostravel")
set(sizes 16 22 24 32 48 64 128 256 512)

set(expected "bin/Ostravel" "share/applications/${name}.desktop")
foreach(size IN LISTS sizes)
    list(APPEND expected "share/icons/hicolor/${size}x${size}/apps/${name}.png")
endforeach()
list(SORT expected)

set(failures "")
macro(fail text)
    string(APPEND failures "\n  ${text}")
endmacro()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

# Exactly these files: no static library, header, test or helper program.
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" LIST_DIRECTORIES false "${PREFIX}/*")
list(SORT installed)
if(NOT installed STREQUAL expected)
    set(extra ${installed})
    list(REMOVE_ITEM extra ${expected})
    set(missing ${expected})
    list(REMOVE_ITEM missing ${installed})
    fail("installed files differ; extra: [${extra}] missing: [${missing}]")
endif()

# The program is the editor as built, and can be run.
set(program "${PREFIX}/bin/Ostravel")
if(EXISTS "${program}")
    file(SHA256 "${program}" installedHash)
    file(SHA256 "${PROGRAM}" builtHash)
    if(NOT installedHash STREQUAL builtHash)
        fail("bin/Ostravel is not ${PROGRAM}")
    endif()
    execute_process(COMMAND test -x "${program}" RESULT_VARIABLE notExecutable)
    if(NOT notExecutable EQUAL 0)
        fail("bin/Ostravel is not executable")
    endif()
endif()

# Each icon: PNG signature, then the IHDR chunk with its width and height, 8 bits a
# channel, RGBA (colour type 6) so the logo's rounded corners stay transparent.
foreach(size IN LISTS sizes)
    set(icon "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${name}.png")
    if(NOT EXISTS "${icon}")
        continue()
    endif()
    file(READ "${icon}" head LIMIT 26 HEX)
    string(SUBSTRING "${head}" 0 16 signature)
    string(SUBSTRING "${head}" 24 8 chunk)
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT chunk STREQUAL "49484452")
        fail("${size}x${size}: not a PNG file")
        continue()
    endif()
    string(SUBSTRING "${head}" 32 8 widthHex)
    string(SUBSTRING "${head}" 40 8 heightHex)
    string(SUBSTRING "${head}" 48 4 depthAndType)
    math(EXPR width "0x${widthHex}")
    math(EXPR height "0x${heightHex}")
    if(NOT width EQUAL size OR NOT height EQUAL size)
        fail("${size}x${size}: the picture is ${width}x${height}")
    endif()
    if(NOT depthAndType STREQUAL "0806")
        fail("${size}x${size}: not 8-bit RGBA (bit depth and colour type ${depthAndType})")
    endif()
endforeach()

# The menu entry starts the installed program by name and shows the installed icon.
set(entry "${PREFIX}/share/applications/${name}.desktop")
if(EXISTS "${entry}")
    file(READ "${entry}" text)
    string(PREPEND text "\n")
    foreach(line IN ITEMS "Type=Application" "Name=Ostravel" "Exec=Ostravel" "Icon=${name}"
                          "Categories=AudioVideo;Music;" "Terminal=false")
        string(FIND "${text}" "\n${line}\n" at)
        if(at LESS 0)
            fail("${name}.desktop has no line ${line}")
        endif()
    endforeach()

    find_program(validator desktop-file-validate)
    if(NOT validator)
        fail("desktop-file-validate is missing: install desktop-file-utils (scripts/common.sh does)")
    else()
        execute_process(COMMAND "${validator}" "${entry}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
        # It returns success on mere hints, and prints them; both count.
        if(NOT status EQUAL 0 OR NOT output STREQUAL "")
            fail("desktop-file-validate: ${output}")
        endif()
    endif()
endif()

if(failures)
    message(FATAL_ERROR "the installed tree is wrong:${failures}")
endif()
list(LENGTH installed count)
message(STATUS "${count} files installed into ${PREFIX}, as they should be")
