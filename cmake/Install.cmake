# Where `cmake --install` puts the programs and the desktop files.
#
# The three programs share a private folder, as Vexa and vexa-cli start Opticor.ex_ from the folder of the running
# program (/proc/self/exe, which names the file behind a link); the commands in bin/ are relative links into it, so
# a staged tree (DESTDIR) or a moved prefix keeps working.
include(GNUInstallDirs)

set(VEXA_INSTALL_PROGRAM_DIR "lib/vexa" CACHE STRING "Folder of the programs, under the prefix")
# The day the version in project() was released; the metainfo's and the Debian changelog's entry carry it.
set(VEXA_RELEASE_DATE "2026-12-14")
set(VEXA_RELEASE_DATE_RFC2822 "Mon, 14 Dec 2026 12:00:00 +0000")

install(TARGETS Vexa Opticor.ex_ vexa-cli RUNTIME DESTINATION ${VEXA_INSTALL_PROGRAM_DIR})

set(vexa_link_dir "${CMAKE_BINARY_DIR}/install-links")
file(MAKE_DIRECTORY "${vexa_link_dir}")
foreach(pair "vexa:Vexa" "vexa-cli:vexa-cli")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 command)
    list(GET pair 1 program)
    set(program_dir "${VEXA_INSTALL_PROGRAM_DIR}")
    if(NOT IS_ABSOLUTE "${program_dir}")
        set(program_dir "${CMAKE_INSTALL_PREFIX}/${program_dir}")
    endif()
    file(RELATIVE_PATH target "${CMAKE_INSTALL_FULL_BINDIR}" "${program_dir}/${program}")
    file(CREATE_LINK "${target}" "${vexa_link_dir}/${command}" SYMBOLIC)
    # install(FILES) copies a link as a link.
    install(FILES "${vexa_link_dir}/${command}" DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

set(vexa_packaging "${PROJECT_SOURCE_DIR}/packaging")
install(FILES "${vexa_packaging}/jp.kestrin.Vexa.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file("${vexa_packaging}/jp.kestrin.Vexa.metainfo.xml.in"
    "${CMAKE_BINARY_DIR}/packaging/jp.kestrin.Vexa.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/jp.kestrin.Vexa.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${vexa_packaging}/jp.kestrin.Vexa.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES "${vexa_packaging}/icons/jp.kestrin.Vexa.svg"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES "${vexa_packaging}/icons/${size}x${size}/jp.kestrin.Vexa.png"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES "${vexa_packaging}/bash-completion/vexa-cli"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Manual pages go compressed, as man-db reads them and Debian wants them; -n keeps the bytes free of a time stamp.
find_program(VEXA_GZIP gzip REQUIRED)
set(vexa_man_pages "")
foreach(page "man/vexa.1:man1" "man/vexa-cli.1:man1" "man/ja/vexa.1:ja/man1" "man/ja/vexa-cli.1:ja/man1")
    string(REPLACE ":" ";" page "${page}")
    list(GET page 0 source)
    list(GET page 1 section_dir)
    set(compressed "${CMAKE_BINARY_DIR}/${source}.gz")
    add_custom_command(OUTPUT "${compressed}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man/ja"
        COMMAND ${VEXA_GZIP} -9 -n -c "${PROJECT_SOURCE_DIR}/${source}" > "${compressed}"
        DEPENDS "${PROJECT_SOURCE_DIR}/${source}"
        VERBATIM)
    list(APPEND vexa_man_pages "${compressed}")
    install(FILES "${compressed}" DESTINATION ${CMAKE_INSTALL_MANDIR}/${section_dir})
endforeach()
add_custom_target(vexa_man_pages ALL DEPENDS ${vexa_man_pages})

include("${vexa_packaging}/Debian.cmake")
