# Installing the show in Debian's layout for a game, and its Debian package (make package).
#
#   games/zorven                    the command: a link to the show
#   lib/games/zorven/ZORVEN.EXE     the show, one file (launcher, data, parts) that runs anywhere
#   bin/zorven-list, bin/zorven-pack
#   share/man/man6/zorven.6.gz, share/man/man1/zorven-list.1.gz, zorven-pack.1.gz
#   share/applications/zorven.desktop, share/icons/hicolor/NxN/apps/zorven.png
#   share/metainfo/org.zorven.Zorven.metainfo.xml
#   share/bash-completion/completions/zorven
#   share/doc/zorven/copyright, changelog.gz
if(NOT TARGET zorven_container)
  return()
endif()

set(ZORVEN_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(ZORVEN_PACKAGING_SOURCE ${CMAKE_SOURCE_DIR}/packaging)
set(ZORVEN_HOMEPAGE "https://zorven.example" CACHE STRING
    "The show's home page, and where the gallery's pictures are published (the metainfo's links)")
set(ZORVEN_ICON_SIZES 16 22 24 32 48 64 128 256)

# The installed show: the same container with the launcher's symbol table stripped (a package
# ships no unstripped programs; the data and the parts that follow the launcher are untouched).
find_program(ZORVEN_STRIP NAMES ${CMAKE_STRIP} strip REQUIRED)
set(zorven_stripped_launcher ${ZORVEN_PACKAGING_DIR}/launcher)
add_custom_command(
  OUTPUT ${zorven_stripped_launcher}
  COMMAND ${ZORVEN_STRIP} -o ${zorven_stripped_launcher} $<TARGET_FILE:zorven-launcher>
  DEPENDS zorven-launcher
  COMMENT "Stripping the launcher for the installed show"
  VERBATIM)
add_custom_target(zorven_installed_container ALL
  COMMAND zorven-pack --out ${ZORVEN_PACKAGING_DIR}/ZORVEN.EXE
          --launcher ${zorven_stripped_launcher}
          --data-dir ${CMAKE_BINARY_DIR}/data ${pack_args}
  DEPENDS ${pack_deps} ${zorven_stripped_launcher}
  COMMENT "Packing the installed ZORVEN.EXE"
  VERBATIM)

# The manual pages (the version filled in) and the changelog, compressed as Debian keeps them.
find_program(ZORVEN_GZIP gzip REQUIRED)
set(zorven_gzipped)
foreach(page zorven.6 zorven-list.1 zorven-pack.1)
  configure_file(${ZORVEN_PACKAGING_SOURCE}/${page}.in ${ZORVEN_PACKAGING_DIR}/${page} @ONLY)
  list(APPEND zorven_gzipped ${ZORVEN_PACKAGING_DIR}/${page})
endforeach()
configure_file(${ZORVEN_PACKAGING_SOURCE}/changelog ${ZORVEN_PACKAGING_DIR}/changelog COPYONLY)
list(APPEND zorven_gzipped ${ZORVEN_PACKAGING_DIR}/changelog)
set(zorven_gz_outputs)
foreach(file ${zorven_gzipped})
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND ${ZORVEN_GZIP} -9 -n -c ${file} > ${file}.gz
    DEPENDS ${file}
    VERBATIM)
  list(APPEND zorven_gz_outputs ${file}.gz)
endforeach()
add_custom_target(zorven_packaging_files ALL DEPENDS ${zorven_gz_outputs})

# The metainfo: the version, and a screenshot for each picture of the gallery with its caption.
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/gallery.sh --list
                OUTPUT_VARIABLE zorven_gallery OUTPUT_STRIP_TRAILING_WHITESPACE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/gallery.sh)
string(REPLACE "\n" ";" zorven_gallery "${zorven_gallery}")
set(ZORVEN_METAINFO_SCREENSHOTS "")
set(kind " type=\"default\"")
foreach(row ${zorven_gallery})
  string(REGEX MATCH "^([^ ]+) +([0-9]+) +(.*)$" _ "${row}")
  set(caption "${CMAKE_MATCH_3}")
  string(SUBSTRING "${caption}" 0 1 first)
  string(TOUPPER "${first}" first)
  string(SUBSTRING "${caption}" 1 -1 rest)
  string(APPEND ZORVEN_METAINFO_SCREENSHOTS
         "    <screenshot${kind}>\n"
         "      <caption>${first}${rest}</caption>\n"
         "      <image type=\"source\" width=\"640\" height=\"480\">"
         "${ZORVEN_HOMEPAGE}/docs/gallery/${CMAKE_MATCH_1}</image>\n"
         "    </screenshot>\n")
  set(kind "")
endforeach()
configure_file(${ZORVEN_PACKAGING_SOURCE}/zorven.metainfo.xml.in
               ${ZORVEN_PACKAGING_DIR}/org.zorven.Zorven.metainfo.xml @ONLY)

# The command: a link to the show, so that the show finds itself (and its folder) as it would
# anywhere else.
file(MAKE_DIRECTORY ${ZORVEN_PACKAGING_DIR}/bin)
file(CREATE_LINK ../lib/games/zorven/ZORVEN.EXE ${ZORVEN_PACKAGING_DIR}/bin/zorven SYMBOLIC)

install(PROGRAMS ${ZORVEN_PACKAGING_DIR}/ZORVEN.EXE DESTINATION lib/games/zorven)
install(FILES ${ZORVEN_PACKAGING_DIR}/bin/zorven DESTINATION games)
install(TARGETS zorven-list zorven-pack RUNTIME DESTINATION bin)
install(FILES ${ZORVEN_PACKAGING_DIR}/zorven.6.gz DESTINATION share/man/man6)
install(FILES ${ZORVEN_PACKAGING_DIR}/zorven-list.1.gz ${ZORVEN_PACKAGING_DIR}/zorven-pack.1.gz
        DESTINATION share/man/man1)
install(FILES ${ZORVEN_PACKAGING_SOURCE}/zorven.desktop DESTINATION share/applications)
install(DIRECTORY ${ZORVEN_PACKAGING_DIR}/icons/hicolor DESTINATION share/icons)
install(FILES ${ZORVEN_PACKAGING_DIR}/org.zorven.Zorven.metainfo.xml DESTINATION share/metainfo)
install(FILES ${ZORVEN_PACKAGING_SOURCE}/zorven.bash-completion
        DESTINATION share/bash-completion/completions RENAME zorven)
install(FILES ${ZORVEN_PACKAGING_SOURCE}/copyright ${ZORVEN_PACKAGING_DIR}/changelog.gz
        DESTINATION share/doc/zorven)

# The icons, from the intro's emblem.
add_custom_command(
  OUTPUT ${ZORVEN_PACKAGING_DIR}/icons/.stamp
  COMMAND zorven-icon ${ZORVEN_DATA_DIR}/LOGO03.PCX ${ZORVEN_PACKAGING_DIR}/icons/hicolor
          ${ZORVEN_ICON_SIZES}
  COMMAND ${CMAKE_COMMAND} -E touch ${ZORVEN_PACKAGING_DIR}/icons/.stamp
  DEPENDS zorven-icon zorven_assets
  COMMENT "Drawing the icons from the emblem"
  VERBATIM)
add_custom_target(zorven_icons ALL DEPENDS ${ZORVEN_PACKAGING_DIR}/icons/.stamp)

# The Debian package: make package, or cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorven)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Zorven maintainers <maintainers@users.noreply.c-seed-d4fcfea2.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "1990s PC demo show re-created: nine real-time effects")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zorven is a real-time graphics demo show in the style of the early 1990s PC
scene: nine full-screen effects shown one after another in 320 x 200 with
256 colours, from a rotozoomed logo over a plasma to a waving flag with a
text scroller, ending with a closing line. The show has no sound.

It plays in a window with a timeline to pause, step and seek, and records
the show to a video file without a display.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZORVEN_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)  # the tools; the show is stripped above, before its data is added
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
