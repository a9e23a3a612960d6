# The Debian package (cpack -G DEB, run by tools/package): the installed tree under /usr, its documents, and the
# control fields. Depends is computed from the programs' libraries by dpkg-shlibdeps.
set(vexa_doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/vexa")
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${CMAKE_BINARY_DIR}/packaging/changelog" @ONLY)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
    COMMAND ${VEXA_GZIP} -9 -n -c "${CMAKE_BINARY_DIR}/packaging/changelog" > "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
    DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog"
    VERBATIM)
add_custom_target(vexa_changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
    DESTINATION "${vexa_doc_dir}")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "vexa")
set(CPACK_PACKAGE_VERSION "${VEXA_VERSION_TEXT}")
set(CPACK_PACKAGE_VENDOR "Kestrin")
set(CPACK_PACKAGE_CONTACT "Kestrin Vexa maintainers <vexa@kestrin.jp>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vexa.kestrin.jp/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Japanese in the window needs a CJK font, Qt's own dialogs need its translations, and the window's SVG pictures
# need Qt's SVG plugins; the programs start without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "desktop file finder with a Japanese interface
Vexa keeps a catalogue of every file and folder below your search folders
and finds them by name the moment you type, even among millions of files.
A query names words that must occur in the name, words to exclude and the
kinds of file wanted; results show as a report with chosen columns or as
large icons with thumbnails, and the catalogue can be browsed folder by
folder with a folder tree.

The package holds the window (vexa), its thumbnail server and the
command-line tool vexa-cli, which scans, searches and describes catalogues
from scripts.")
include(CPack)
