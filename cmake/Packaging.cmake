# The Debian package of the command line: corvex, its manual page and its
# bash completion, made by `cpack -G DEB` in a native build folder.
install(TARGETS corvex RUNTIME DESTINATION bin)

set(CORVEX_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/corvex.1.gz)
add_custom_command(OUTPUT ${CORVEX_MAN_PAGE}
                   COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/cli/corvex.1 > ${CORVEX_MAN_PAGE}
                   DEPENDS ${CMAKE_SOURCE_DIR}/cli/corvex.1 VERBATIM)
add_custom_target(corvex_man_page ALL DEPENDS ${CORVEX_MAN_PAGE})
install(FILES ${CORVEX_MAN_PAGE} DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/cli/corvex.bash-completion
        DESTINATION share/bash-completion/completions RENAME corvex)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "joins PDF files, whole or some of their pages")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Corvex developers <corvex@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries it links (zlib, nettle, the C++ runtime) as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
