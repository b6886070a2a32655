# cmake --install and the .deb: the Linux layout of the program.
#   bin/                      quillbox, quillbox-build
#   lib/quillbox/             quillbox-mediaprobe (started only by the program)
#   share/quillbox/           the program folder's read-only tree (GetExeFolder when installed)
#   share/applications/, share/icons/hicolor/, share/mime/packages/   the desktop's entries
# The program finds share/quillbox/ from its own folder (common/uGlobal), so any prefix works.
# QB_INSTALL_* are set in the top CMakeLists.txt, which hands them to the code as well.

install(TARGETS quillbox quillbox-build RUNTIME DESTINATION ${QB_INSTALL_BINDIR})
install(TARGETS quillbox-mediaprobe RUNTIME DESTINATION ${QB_INSTALL_HELPERDIR})

# The tree as the build lays it out; Tools/ keeps its links to Debian's zipalign, adb, aapt2
# and apksigner.jar as links, which the package's dependencies fill.
install(DIRECTORY ${QB_PROGRAM_DIR}/Resources ${QB_PROGRAM_DIR}/Language ${QB_PROGRAM_DIR}/Help
                  ${QB_PROGRAM_DIR}/Tools
        DESTINATION ${QB_INSTALL_DATADIR})
install(FILES ${QB_PROGRAM_DIR}/default_cover.png DESTINATION ${QB_INSTALL_DATADIR})
# The fonts stay the system's own files (fonts-noto-core, fonts-noto-mono): links, not copies.
set(font_links)
foreach(f IN LISTS QB_FONTS)
  string(APPEND font_links
    "file(CREATE_LINK ${QB_FONT_DIR}/${f}.ttf \"\${fonts}/${f}.ttf\" SYMBOLIC)\n")
endforeach()
install(CODE "
  set(fonts \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QB_INSTALL_DATADIR}/fonts\")
  message(STATUS \"Linking the fonts into \${fonts}\")
  file(MAKE_DIRECTORY \"\${fonts}\")
  ${font_links}")

# Desktop integration: the menu entry, the icon at the usual sizes (drawn by the program's own
# code at build time) and the file types of packages and project files.
add_executable(quillbox-icons shell/cli/quillbox_icons.cpp)
target_link_libraries(quillbox-icons PRIVATE qb_shell_ui)
set(QB_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
add_custom_command(OUTPUT ${QB_ICON_DIR}/256x256/apps/quillbox.png
  COMMAND quillbox-icons ${QB_ICON_DIR}
  DEPENDS quillbox-icons
  COMMENT "Drawing the program's icon for the desktop"
  VERBATIM)
add_custom_target(qb_desktop_icons ALL DEPENDS ${QB_ICON_DIR}/256x256/apps/quillbox.png)
install(DIRECTORY ${QB_ICON_DIR} DESTINATION share/icons)
install(FILES desktop/quillbox.desktop DESTINATION share/applications)
install(FILES desktop/quillbox-mime.xml DESTINATION share/mime/packages RENAME quillbox.xml)

# cpack -G DEB (from the build folder): a package for Debian 12. The libraries the programs
# link come from dpkg-shlibdeps; the programs and files the program starts or reads at run time
# are named here (compare scripts/install-deps.sh). Debian's own triggers refresh the MIME,
# menu and icon caches, so the package needs no scripts of its own.
set(CPACK_PACKAGE_NAME quillbox)
set(CPACK_PACKAGE_VENDOR zorvo)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turns page images or PDF pages into an Android magazine app")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Quillbox orders page pictures or the pages of a PDF into a magazine, places links, texts,\n"
  "pictures, audio, video and animated GIFs on its pages, and builds a signed Android app\n"
  "(APK or app bundle) from it. Projects and magazine packages (.qbx) open from the file manager.")
set(CPACK_PACKAGE_CONTACT "Quillbox developers <quillbox@zorvo.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS
  ghostscript default-jdk-headless zipalign apksigner aapt adb
  qt6-image-formats-plugins libqt6svg6 fonts-noto-core fonts-noto-mono
  # The web engine's helper process, which its library does not depend on.
  libqt6webenginecore6-bin
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good "gstreamer1.0-pulseaudio | gstreamer1.0-alsa"
  xdg-utils)
# Help, the preview's "Open in browser" and "open the folder" hand over to the desktop's browser and
# file manager.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "chromium | firefox-esr | www-browser")
include(CPack)
