# What `cmake --install` puts beside the programs (each program installs
# itself, cmake/program.cmake), and the packages `cpack` makes of it: on
# Windows the zip (the windows workflow), elsewhere the Debian package (the
# package workflow); and the source archive (cpack --config
# CPackSourceConfig.cmake, the package_source workflow).

# The newest entry of CHANGELOG.md is this version's, with its date.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md newest REGEX "^## " LIMIT_COUNT 1)
if(NOT newest MATCHES "^## ([0-9.]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
  message(FATAL_ERROR "CHANGELOG.md: its newest entry is not \"## VERSION (YYYY-MM-DD)\": ${newest}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest entry is ${CMAKE_MATCH_1}, the version ${PROJECT_VERSION}")
endif()
set(release_year ${CMAKE_MATCH_2})
math(EXPR release_month "${CMAKE_MATCH_3}")
math(EXPR release_day "${CMAKE_MATCH_4}")

# The documents of every install, and the licence.
set(documents README.md CHANGELOG.md LICENSE THIRD-PARTY-NOTICES.txt)
if(WIN32)
  # With Windows' line ends: Notepad before Windows 10 1809 shows a file of
  # LF line ends as one long line.
  foreach(document LICENSE THIRD-PARTY-NOTICES.txt)
    configure_file(${document} ${CMAKE_CURRENT_BINARY_DIR}/${document} @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${document} DESTINATION .)
  endforeach()
else()
  install(FILES ${documents} DESTINATION share/doc/d88cut)
endif()

if(NOT WIN32)
  # The man pages, gzipped as Debian keeps them, under share/man/man1. Each
  # carries the version in its .TH line; the man_pages test holds it to the
  # program's.
  set(gzipped)
  foreach(page orvencut telpcut d88info tod88)
    configure_file(docs/man/${page}.1 man/${page}.1 COPYONLY)
    add_custom_command(
      OUTPUT man/${page}.1.gz
      COMMAND gzip -9nkf ${page}.1
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 VERBATIM)
    list(APPEND gzipped ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${gzipped})
  install(FILES ${gzipped} DESTINATION share/man/man1)
  # Bash completes each program's options: one script, under each name.
  foreach(program orvencut telpcut d88info tod88)
    install(FILES packaging/completions/d88cut DESTINATION share/bash-completion/completions
            RENAME ${program})
  endforeach()
  # Debian's own forms of the licence and the changes, in the package's
  # documents. The date of the changes as Debian writes it: its day of the
  # week by Zeller's congruence.
  # (January and February count as months 13 and 14 of the year before.)
  math(EXPR zm "(${release_month} + 9) % 12 + 3")
  set(zy ${release_year})
  if(release_month LESS 3)
    math(EXPR zy "${zy} - 1")
  endif()
  math(EXPR weekday
       "(${release_day} + (13 * (${zm} + 1)) / 5 + ${zy} + ${zy} / 4 - ${zy} / 100 + ${zy} / 400 + 5) % 7")
  set(day_names Mon Tue Wed Thu Fri Sat Sun)
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  math(EXPR month_index "${release_month} - 1")
  list(GET day_names ${weekday} day_name)
  list(GET month_names ${month_index} month_name)
  set(D88_RELEASE_DATE "${day_name}, ${release_day} ${month_name} ${release_year} 00:00:00 +0000")
  set(D88_MAINTAINER "The d88cut authors <d88cut@example.org>" CACHE STRING
      "Who the Debian package names as its maintainer")
  configure_file(packaging/deb/changelog.in debian-changelog @ONLY)
  add_custom_command(
    OUTPUT changelog.gz
    COMMAND gzip -9nc debian-changelog > changelog.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian-changelog VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  install(FILES packaging/deb/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION share/doc/d88cut)
endif()

# The zip holds one README written for Windows users and the sample disks,
# side by side, to unpack and run. The README is UTF-8 with a byte-order
# mark and CR LF: Notepad reads its Japanese half right on every Windows,
# whatever its code page (Shift_JIS would be mojibake outside Japan).
if(WIN32)
  # The mark, then the text; configure_file then gives every line CR LF.
  string(ASCII 239 187 191 byte_order_mark)
  file(READ platform/windows/README.txt readme)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/README.txt.in "@byte_order_mark@${readme}")
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS platform/windows/README.txt)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
endif()

# The page (cmake --workflow --preset web): in the zip beside the programs,
# so that a Windows user can open the disks in a browser too, and in the
# Debian package under share/d88cut; neither is made without it. A plain
# install takes it where it has been built. Whether it is there is looked
# at when installing, not when configuring.
set(D88_PAGE "${PROJECT_SOURCE_DIR}/build/web/d88cut.html" CACHE FILEPATH
    "The page to ship with the programs")
option(D88_REQUIRE_PAGE "Stop an install without the page (the packages)" OFF)
if(WIN32 OR D88_REQUIRE_PAGE)
  install(CODE "
    if(NOT EXISTS \"${D88_PAGE}\")
      message(FATAL_ERROR \"The package carries the page, ${D88_PAGE}, which is not built: \"
                          \"run cmake --workflow --preset web first.\")
    endif()")
endif()
if(WIN32)
  install(FILES "${D88_PAGE}" DESTINATION .)
else()
  install(FILES "${D88_PAGE}" DESTINATION share/d88cut OPTIONAL)
endif()

set(CPACK_PACKAGE_NAME d88cut)
set(CPACK_PACKAGE_VENDOR "The d88cut authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cut fixed data files out of D88 disk images")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # d88cut_VERSION_ARCH.deb
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${D88_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  # A Debian package links with Debian's own C and C++ libraries, as Debian
  # wants, and depends on their packages; elsewhere the programs are
  # linked statically, to run wherever they are copied.
  if(D88_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
         "orvencut and telpcut cut fixed data files, byte for byte, out of the\n"
         "floppy-disk images of a D88 file (or of raw, FDI, DIM, NFD, IMD and\n"
         "TeleDisk files); d88info shows what a disk image file holds, and tod88\n"
         "writes other formats as D88. A page, /usr/share/d88cut/d88cut.html,\n"
         "does the same in a browser.")
endif()

# The source archive: the repository's files, without build folders.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}")
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/" "/node_modules/" "\\\\.swp$")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake)
include(CPack)
