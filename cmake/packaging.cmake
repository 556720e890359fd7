# Installation of the program and its manual page, and the Debian package made from that
# installation with CPack (cpack -G DEB in the build folder).

install(TARGETS attenuator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian wants manual pages gzip-compressed; -n leaves out the name and time stamp so the
# same page always gives the same bytes. Without gzip the page is installed as written,
# which man reads just as well.
set(ATTENUATOR_MANUAL_SOURCE ${PROJECT_SOURCE_DIR}/doc/attenuator.1)
find_program(ATTENUATOR_GZIP gzip)
if(ATTENUATOR_GZIP)
    set(ATTENUATOR_MANUAL_PAGE ${PROJECT_BINARY_DIR}/doc/attenuator.1.gz)
    add_custom_command(
        OUTPUT ${ATTENUATOR_MANUAL_PAGE}
        COMMAND ${CMAKE_COMMAND} -E copy ${ATTENUATOR_MANUAL_SOURCE} ${PROJECT_BINARY_DIR}/doc/attenuator.1
        COMMAND ${ATTENUATOR_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/doc/attenuator.1
        DEPENDS ${ATTENUATOR_MANUAL_SOURCE}
        COMMENT "Compressing the manual page"
        VERBATIM)
    add_custom_target(attenuator_manual ALL DEPENDS ${ATTENUATOR_MANUAL_PAGE})
else()
    set(ATTENUATOR_MANUAL_PAGE ${ATTENUATOR_MANUAL_SOURCE})
endif()
install(FILES ${ATTENUATOR_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Completion of the options and format names for bash, where bash-completion looks for it.
install(FILES ${PROJECT_SOURCE_DIR}/completion/attenuator
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The licence in Debian's machine-readable copyright format, and the changelog, compressed as
# Debian ships it, where Debian looks for both: share/doc/attenuator.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(ATTENUATOR_CHANGELOG ${PROJECT_BINARY_DIR}/doc/changelog.gz)
if(ATTENUATOR_GZIP)
    add_custom_command(
        OUTPUT ${ATTENUATOR_CHANGELOG}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/doc/changelog
        COMMAND ${ATTENUATOR_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/doc/changelog
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
        COMMENT "Compressing the changelog"
        VERBATIM)
    add_custom_target(attenuator_changelog ALL DEPENDS ${ATTENUATOR_CHANGELOG})
else()
    set(ATTENUATOR_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
endif()
install(FILES ${ATTENUATOR_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The one lintian tag the statically linked program draws, explained in the file. A
# dynamically linked program draws none, so the override goes with the static link only.
if(ATTENUATOR_STATIC AND NOT ATTENUATOR_SANITIZE)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME attenuator)
endif()

# Who answers for the package. Packagers set their own, e.g.
#   cmake -DATTENUATOR_PACKAGE_MAINTAINER="Jane Doe <jane@example.org>" ...
# The default is the address the authors commit under.
set(ATTENUATOR_PACKAGE_MAINTAINER
    "The attenuator authors <maintainers@users.noreply.c-seed-e597a607.example>"
    CACHE STRING "Maintainer field of the Debian package: Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME attenuator)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The attenuator authors")
set(CPACK_PACKAGE_CONTACT ${ATTENUATOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "design constant source load logarithmic step attenuators")
set(CPACK_PACKAGE_DESCRIPTION
    "attenuator designs a stepped volume control that loads its source equally
at every switch position while the attenuation grows by equal decibel steps.
Given the source load, the wiper load, the decibels per step and the number
of steps, it lists for every step the series and shunt resistors to solder
and the largest and smallest output resistance, and on request prints the
report through the print spooler (lp). Designs can also be given on the
command line and written as a report, as CSV or as JSON.")
# Debian ships programs stripped; the build folder keeps the symbols.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ATTENUATOR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps (package dpkg-dev) works out Depends from the libraries the program links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Printing is optional: without lp the program says so and goes on.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups-client)

include(CPack)
