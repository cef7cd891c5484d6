# Installing the game as a distribution does, and `make package` (a .deb through CPack):
#   <prefix>/games/volley                          the game
#   <prefix>/bin/volley-data, <prefix>/bin/volley-server
#   <prefix>/share/games/skyvolley/                the data set
#   <prefix>/share/applications/<id>.desktop, share/metainfo/<id>.metainfo.xml, share/icons/hicolor/*/apps/
#   <prefix>/share/man/man6/volley.6.gz, share/man/man1/volley-data.1.gz, share/man/man1/volley-server.1.gz
# The programs find the data set relative to their own folder, so any prefix, DESTDIR or later move works.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/Version.cmake)

set(SV_APP_ID "io.github.skyvolley.SkyVolley")
set(SV_HOMEPAGE "https://github.com/skyvolley/skyvolley" CACHE STRING "The project's home page (AppStream, .deb)")
set(SV_SCREENSHOTS_URL "https://raw.githubusercontent.com/skyvolley/skyvolley/main/docs/screenshots"
    CACHE STRING "Where software centres fetch the README's screenshots from")
set(SV_INSTALL_GAMESDIR "games" CACHE STRING "The game's folder, relative to the prefix")
set(SV_INSTALL_GAMEDATADIR "${CMAKE_INSTALL_DATADIR}/games/skyvolley" CACHE STRING
    "The data set's folder, relative to the prefix")
# The date of this version's release, for the AppStream release list.
set(SV_RELEASE_DATE "2026-12-26")

# --- the programs ------------------------------------------------------------------------------------------
file(RELATIVE_PATH SV_DATA_FROM_GAME /prefix/${SV_INSTALL_GAMESDIR} /prefix/${SV_INSTALL_GAMEDATADIR})
file(RELATIVE_PATH SV_DATA_FROM_TOOLS /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${SV_INSTALL_GAMEDATADIR})
file(CONFIGURE OUTPUT ${SV_GENERATED_DIR}/sv_install_dirs.h CONTENT [[
#pragma once
// Written by cmake/Install.cmake: where the installed data set lies relative to each program's folder, and
// the build and source trees a program started from its build folder takes its data from.
#define SV_DATA_FROM_GAME "@SV_DATA_FROM_GAME@"
#define SV_DATA_FROM_TOOLS "@SV_DATA_FROM_TOOLS@"
#define SV_BUILD_TREE "@CMAKE_BINARY_DIR@"
#define SV_SOURCE_DATA "@CMAKE_SOURCE_DIR@/resources"
]] @ONLY)

set(SV_PROGRAMS volley)
foreach(program volley-data volley-server)
  if(TARGET ${program})
    list(APPEND SV_PROGRAMS ${program})
  endif()
endforeach()
foreach(program ${SV_PROGRAMS})
  target_include_directories(${program} PRIVATE ${SV_GENERATED_DIR})
  add_dependencies(${program} sv_version_header)
endforeach()

install(TARGETS volley RUNTIME DESTINATION ${SV_INSTALL_GAMESDIR})
foreach(program volley-data volley-server)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${SV_INSTALL_GAMEDATADIR}
        PATTERN "*.md" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/skyvolley)

# --- desktop entry, AppStream metadata, icons ----------------------------------------------------------------
configure_file(${CMAKE_SOURCE_DIR}/dist/app.desktop.in ${CMAKE_BINARY_DIR}/dist/${SV_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/app.metainfo.xml.in ${CMAKE_BINARY_DIR}/dist/${SV_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/${SV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/dist/${SV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon is the game's own picture (tools/art/make_icon.py), rendered at the usual sizes.
find_program(SV_RSVG_CONVERT rsvg-convert REQUIRED)
set(SV_ICON_SVG ${CMAKE_SOURCE_DIR}/resources/sprites/app_icon.svg)
set(SV_ICON_PNGS)
foreach(size 16 24 32 48 64 128 256 512)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${SV_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${SV_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${SV_ICON_SVG}
    DEPENDS ${SV_ICON_SVG}
    VERBATIM)
  list(APPEND SV_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${SV_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${SV_APP_ID}.svg)

# --- man pages: scdoc sources in dist/man, installed compressed ------------------------------------------------
find_program(SV_SCDOC scdoc REQUIRED)
find_program(SV_GZIP gzip REQUIRED)
set(SV_MAN_PAGES)
foreach(page volley.6 volley-data.1 volley-server.1)
  set(source ${CMAKE_SOURCE_DIR}/dist/man/${page}.scd)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  string(REGEX REPLACE ".*\\." "" section ${page})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    # -n leaves out the time stamp, so the same page always compresses to the same bytes.
    COMMAND sh -c "\"$1\" < \"$2\" | \"$3\" -9n > \"$4\"" sh ${SV_SCDOC} ${source} ${SV_GZIP} ${out}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND SV_MAN_PAGES ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(sv_install_files ALL DEPENDS ${SV_ICON_PNGS} ${SV_MAN_PAGES})

# --- the staged install, relocated, as a test --------------------------------------------------------------
if(SV_TESTS)
  add_test(NAME Install.RelocatedProgramsFindTheirData
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DVERSION=${PROJECT_VERSION}
            -DGAMESDIR=${SV_INSTALL_GAMESDIR} -DBINDIR=${CMAKE_INSTALL_BINDIR}
            -DGAMEDATADIR=${SV_INSTALL_GAMEDATADIR} -P ${CMAKE_CURRENT_LIST_DIR}/InstallTest.cmake)
  # The validators CI runs on the staged install, here on the files the build made.
  find_program(SV_DESKTOP_FILE_VALIDATE desktop-file-validate)
  find_program(SV_APPSTREAMCLI appstreamcli)
  if(SV_DESKTOP_FILE_VALIDATE AND SV_APPSTREAMCLI)
    add_test(NAME Install.DesktopEntryIsValid
             COMMAND ${SV_DESKTOP_FILE_VALIDATE} ${CMAKE_BINARY_DIR}/dist/${SV_APP_ID}.desktop)
    add_test(NAME Install.MetainfoIsValid
             COMMAND ${SV_APPSTREAMCLI} validate --no-net ${CMAKE_BINARY_DIR}/dist/${SV_APP_ID}.metainfo.xml)
  endif()
  # Man pages and the README list what each program's --help lists.
  foreach(page volley.6 volley-data.1 volley-server.1)
    string(REGEX REPLACE "\\.[0-9]$" "" program ${page})
    add_test(NAME Install.ManPageOptions.${program}
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}>
                     -DDOC=${CMAKE_SOURCE_DIR}/dist/man/${page}.scd -P ${CMAKE_CURRENT_LIST_DIR}/OptionsDocTest.cmake)
  endforeach()
  add_test(NAME Install.ReadmeOptions.volley
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:volley> -DDOC=${CMAKE_SOURCE_DIR}/README.md
                   "-DFROM=### `volley` " "-DTO=### `volley-data` " -P ${CMAKE_CURRENT_LIST_DIR}/OptionsDocTest.cmake)
endif()

# --- make package: a .deb -------------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skyvolley)
set(CPACK_PACKAGE_VENDOR "Sky Volley developers")
set(CPACK_PACKAGE_CONTACT "Sky Volley developers <skyvolley@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "portrait arcade shooter: fire volleys at falling numbered blocks")
set(CPACK_PACKAGE_DESCRIPTION
    "Your plane flies along the bottom of the screen, follows the mouse or your\n"
    "finger and fires volleys upward at falling rows of numbered blocks. Skill\n"
    "blocks clear rows and columns, bombs blow up, items give power, speed,\n"
    "shields and coins, and a full fever gauge makes the plane unstoppable for\n"
    "five seconds. Coins buy planes, bullet looks, music and boosters between runs.\n"
    "\n"
    "Also holds volley-data, the designers' tool for the data set, and\n"
    "volley-server, the reference game server.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SV_HOMEPAGE})
# The libraries come from dpkg-shlibdeps; the fonts the game draws its text with are named, not copied.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-core, fonts-noto-cjk")
include(CPack)
