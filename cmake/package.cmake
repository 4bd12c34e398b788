# The Debian package: `cpack -G DEB` in the build folder makes
# zyn-tools_VERSION_ARCH.deb from what `cmake --install` puts in place.
set(CPACK_PACKAGE_NAME ${zyn_package_name})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The ZYN tools team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tester and colour viewer for LORD door game add-on scripts")
# No line of the description may start with a dot: the package's control
# file would read it as one of its own marks.
set(CPACK_PACKAGE_DESCRIPTION
    "Console tools for authors and operators of add-on modules (IGMs) of the
bulletin-board door game LORD.

zyntest runs a script of the ZYN language against a random test player:
it checks the script's @IF@ lines, shows its coloured text, pauses,
prompts and jumps as the game would, captures its mail and news into a
capture file (.LOG) beside the script and ends with a summary of every
attribute the script changed.

tintview shows a text file with LORD colour codes 23 lines per screen;
given the game's daily news file LOGNOW.TXT it first repairs the file
under the game's lock files.")
set(CPACK_PACKAGE_CONTACT "Seed 5e5dcbde maintainers <maintainers@users.noreply.c-seed-5e5dcbde.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
# Console tools for script authors and board operators: no game is played
# with them, so they belong with the other utilities of /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The library dependencies (libc6, libstdc++6, libgcc-s1) come from
# dpkg-shlibdeps, which needs dpkg-dev and file.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)

# The package's documents: the licence as a machine-readable copyright file
# and the package's changelog, gzipped, where Debian looks for them.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
zyn_gzip(${PROJECT_BINARY_DIR}/debian/changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
add_custom_target(zyn_package_documents ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${zyn_doc_dir})
