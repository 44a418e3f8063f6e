# Installing and packaging: a desktop entry, icons, AppStream metainfo and the kit on Linux;
# an app bundle with the kit in Contents/Resources and a disk image on macOS.
include(GNUInstallDirs)

set(KVN_APP_ID app.korvane.Setup)
set(KVN_ICON_SIZES 16 22 24 32 48 64 128 256 512)

add_executable(render_icon packaging/render_icon.cpp)
target_link_libraries(render_icon PRIVATE Qt6::Gui Qt6::Svg)
set_target_properties(render_icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(KVN_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(KVN_ICON_PNGS)
foreach(size ${KVN_ICON_SIZES})
  list(APPEND KVN_ICON_PNGS ${KVN_ICON_DIR}/${size}.png)
endforeach()
# Panels and menus show the icon at 16 to 24 px, where the large drawing's fine lines blur
# into its dark tile: those sizes come from simpler drawings made on their own pixel grids.
set(KVN_ICONS ${CMAKE_SOURCE_DIR}/packaging/icons)
set(KVN_LARGE_ICON_SIZES ${KVN_ICON_SIZES})
list(REMOVE_ITEM KVN_LARGE_ICON_SIZES 16 22 24)
add_custom_command(OUTPUT ${KVN_ICON_PNGS}
  COMMAND render_icon ${KVN_ICONS}/korvane-setup.svg ${KVN_ICON_DIR} ${KVN_LARGE_ICON_SIZES}
  COMMAND render_icon ${KVN_ICONS}/korvane-setup-24.svg ${KVN_ICON_DIR} 22 24
  COMMAND render_icon ${KVN_ICONS}/korvane-setup-16.svg ${KVN_ICON_DIR} 16
  DEPENDS render_icon ${KVN_ICONS}/korvane-setup.svg ${KVN_ICONS}/korvane-setup-24.svg
          ${KVN_ICONS}/korvane-setup-16.svg
  COMMENT "Rendering the app icon")
add_custom_target(icons ALL DEPENDS ${KVN_ICON_PNGS})

# The window and tray icon, built into the app in the small sizes they are shown at.
set(KVN_WINDOW_ICON_PNGS)
foreach(size 16 32 48 64)
  list(APPEND KVN_WINDOW_ICON_PNGS ${KVN_ICON_DIR}/${size}.png)
endforeach()
qt_add_resources(korvane_gui app_icon PREFIX /icons BASE ${KVN_ICON_DIR} FILES ${KVN_WINDOW_ICON_PNGS})
add_dependencies(korvane_gui icons)

# The metainfo's screenshots: the window as korvane-screenshot draws it (offscreen, 16:9),
# installed to share/korvane-setup/screenshots for a publisher to put where the metainfo's
# image addresses point (AppStream takes only web addresses there).
set(KVN_SCREENSHOT_BASE_URL "https://korvane.invalid/setup/screenshots/${PROJECT_VERSION}"
    CACHE STRING "Where the metainfo's screenshot images are published")
configure_file(packaging/${KVN_APP_ID}.desktop.in ${CMAKE_BINARY_DIR}/packaging/${KVN_APP_ID}.desktop.en @ONLY)
configure_file(packaging/${KVN_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/packaging/${KVN_APP_ID}.metainfo.xml.en @ONLY)

if(NOT APPLE)
  # The entry's and the metainfo's translations come from the window's catalogues.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${KVN_APP_ID}.desktop ${CMAKE_BINARY_DIR}/${KVN_APP_ID}.metainfo.xml
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/packaging/localise_entry.py
            --ts ${KVN_TS_FILES}
            --desktop ${CMAKE_BINARY_DIR}/packaging/${KVN_APP_ID}.desktop.en
                      ${CMAKE_BINARY_DIR}/${KVN_APP_ID}.desktop
            --metainfo ${CMAKE_BINARY_DIR}/packaging/${KVN_APP_ID}.metainfo.xml.en
                       ${CMAKE_BINARY_DIR}/${KVN_APP_ID}.metainfo.xml
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/localise_entry.py ${KVN_TS_FILES}
            ${CMAKE_BINARY_DIR}/packaging/${KVN_APP_ID}.desktop.en
            ${CMAKE_BINARY_DIR}/packaging/${KVN_APP_ID}.metainfo.xml.en
    COMMENT "Translating the desktop entry and the metainfo")
  add_custom_target(desktop_entry ALL
    DEPENDS ${CMAKE_BINARY_DIR}/${KVN_APP_ID}.desktop ${CMAKE_BINARY_DIR}/${KVN_APP_ID}.metainfo.xml)

  set(KVN_SHOT_DIR ${CMAKE_BINARY_DIR}/packaging/screenshots)
  set(KVN_SHOT_COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LANGUAGE=en
      $<TARGET_FILE:korvane-screenshot> --size 1280x720)
  add_custom_command(
    OUTPUT ${KVN_SHOT_DIR}/build-running.png ${KVN_SHOT_DIR}/welcome.png
           ${KVN_SHOT_DIR}/prerequisites.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KVN_SHOT_DIR}
    COMMAND ${KVN_SHOT_COMMAND} --step 4 --state running --sample-log
            --out ${KVN_SHOT_DIR}/build-running.png
    COMMAND ${KVN_SHOT_COMMAND} --step 0 --out ${KVN_SHOT_DIR}/welcome.png
    COMMAND ${KVN_SHOT_COMMAND} --step 1 --prereqs ok --out ${KVN_SHOT_DIR}/prerequisites.png
    DEPENDS korvane-screenshot
    COMMENT "Drawing the metainfo's screenshots")
  add_custom_target(metainfo_screenshots ALL
    DEPENDS ${KVN_SHOT_DIR}/build-running.png ${KVN_SHOT_DIR}/welcome.png
            ${KVN_SHOT_DIR}/prerequisites.png)
endif()

if(APPLE)
  # The bundle: Info.plist from the template, the kit in Contents/Resources/kit and an .icns
  # made from the icon at build time.
  set_target_properties(korvane-setup PROPERTIES
    MACOSX_BUNDLE TRUE
    OUTPUT_NAME "Korvane Setup"
    MACOSX_BUNDLE_INFO_PLIST ${CMAKE_SOURCE_DIR}/packaging/Info.plist.in)
  set(KVN_ICONSET ${CMAKE_BINARY_DIR}/korvane-setup.iconset)
  set(KVN_ICNS ${CMAKE_BINARY_DIR}/korvane-setup.icns)
  set(KVN_ICONSET_FILES
    16:icon_16x16 32:icon_16x16@2x 32:icon_32x32 64:icon_32x32@2x 128:icon_128x128
    256:icon_128x128@2x 256:icon_256x256 512:icon_256x256@2x 512:icon_512x512)
  set(KVN_ICONSET_COMMANDS)
  foreach(entry ${KVN_ICONSET_FILES})
    string(REPLACE ":" ";" pair ${entry})
    list(GET pair 0 size)
    list(GET pair 1 name)
    list(APPEND KVN_ICONSET_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy ${KVN_ICON_DIR}/${size}.png ${KVN_ICONSET}/${name}.png)
  endforeach()
  add_custom_command(OUTPUT ${KVN_ICNS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KVN_ICONSET}
    ${KVN_ICONSET_COMMANDS}
    COMMAND iconutil -c icns ${KVN_ICONSET} -o ${KVN_ICNS}
    DEPENDS ${KVN_ICON_PNGS})
  target_sources(korvane-setup PRIVATE ${KVN_ICNS})
  set_source_files_properties(${KVN_ICNS} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  add_custom_command(TARGET korvane-setup POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/kit
            $<TARGET_BUNDLE_CONTENT_DIR:korvane-setup>/Resources/kit)
  install(TARGETS korvane-setup BUNDLE DESTINATION .)
  set(CPACK_GENERATOR DragNDrop)
  set(CPACK_DMG_VOLUME_NAME "Korvane Setup")
else()
  install(TARGETS korvane-setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY kit/ DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane-setup/kit
          USE_SOURCE_PERMISSIONS
          PATTERN "__pycache__" EXCLUDE PATTERN ".keep" EXCLUDE PATTERN ".gitignore" EXCLUDE
          PATTERN "tests" EXCLUDE)
  install(FILES ${CMAKE_BINARY_DIR}/${KVN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_BINARY_DIR}/${KVN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${KVN_SHOT_DIR}/build-running.png ${KVN_SHOT_DIR}/welcome.png
          ${KVN_SHOT_DIR}/prerequisites.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane-setup/screenshots)
  install(FILES packaging/icons/korvane-setup.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${KVN_APP_ID}.svg)
  foreach(size ${KVN_ICON_SIZES})
    install(FILES ${KVN_ICON_DIR}/${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${KVN_APP_ID}.png)
  endforeach()


  # The documents a Debian system expects of every package: the copyright file in the
  # machine-readable format, the changelog and the manual page, both compressed without a
  # name or time stamp so that two builds of one source give the same bytes.
  find_program(KVN_GZIP gzip REQUIRED)
  set(KVN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/korvane-setup)
  set(KVN_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  set(KVN_MAN_PAGE ${CMAKE_BINARY_DIR}/packaging/korvane-setup.1)
  # The page carries the date of the newest changelog entry, not the day of the build.
  file(STRINGS packaging/changelog KVN_CHANGELOG_SIGNOFF REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^.*  [A-Z][a-z][a-z], ([0-9]+ [A-Z][a-z][a-z] [0-9]+) .*$" "\\1"
         KVN_MAN_DATE "${KVN_CHANGELOG_SIGNOFF}")
  configure_file(packaging/korvane-setup.1.in ${KVN_MAN_PAGE} @ONLY)
  add_custom_command(OUTPUT ${KVN_CHANGELOG_GZ} ${KVN_MAN_PAGE}.gz
    COMMAND ${KVN_GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${KVN_CHANGELOG_GZ}
    COMMAND ${KVN_GZIP} -9nc ${KVN_MAN_PAGE} > ${KVN_MAN_PAGE}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog ${KVN_MAN_PAGE}
    COMMENT "Compressing the changelog and the manual page")
  add_custom_target(package_docs ALL DEPENDS ${KVN_CHANGELOG_GZ} ${KVN_MAN_PAGE}.gz)
  install(FILES packaging/copyright ${KVN_CHANGELOG_GZ} DESTINATION ${KVN_DOC_DIR})
  install(FILES ${KVN_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # Shell completions where each shell looks for a package's own.
  install(FILES packaging/completions/korvane-setup.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME korvane-setup)
  install(FILES packaging/completions/_korvane-setup
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  install(FILES packaging/completions/korvane-setup.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME korvane-setup)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # An end-user tool that drives a build on the user's behalf, not a game (it ships none)
  # and not a tool for developers (the user writes no code): the general utilities.
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Qt loads its platform plugins and the SVG support at run time, where shlibdeps cannot
  # see them: qt6-wayland lets a Wayland session without XWayland run it natively. The
  # build tool needs Python 3. Qt's own strings (file chooser, standard buttons) are read
  # from Qt's translations in the user's language, matching the window's catalogue.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-wayland, libqt6svg6, qt6-translations-l10n, python3 (>= 3.9)")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, xterm | x-terminal-emulator")
endif()

set(CPACK_PACKAGE_NAME korvane-setup)
set(CPACK_PACKAGE_VENDOR "Korvane Setup developers")
set(CPACK_PACKAGE_CONTACT "Korvane Setup developers <setup@korvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Builds Korvane on this computer from your own game files")
# The package's extended description: CPack puts the summary above it and indents it.
set(CPACK_PACKAGE_DESCRIPTION [=[
Korvane Setup is a desktop assistant that builds Korvane, a native app, from
game files you own. Its six pages check the prerequisites and say how to
install what is missing, take the game files and the build options, run the
build with its output shown live and kept in a log, cancel and resume it, and
open or move the finished app.

It compiles nothing itself: a kit folder holds the build tool it drives. The
package includes a reference kit that does no real translation work, so the
assistant can be tried without any game files.]=])
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
include(CPack)
