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

set(ATTENUATOR_PACKAGE_MAINTAINER "Attenuator developers <attenuator@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME attenuator)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Attenuator developers")
set(CPACK_PACKAGE_CONTACT ${ATTENUATOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "design constant source load logarithmic step attenuators")
set(CPACK_PACKAGE_DESCRIPTION
    "attenuator designs a stepped volume control that loads its source equally
at every switch position while the attenuation grows by equal decibel steps.
Given the source load, the wiper load, the decibels per step and the number
of steps, it lists for every step the series and shunt resistors to solder
and the largest and smallest output resistance, and on request prints the
report through the print spooler (lp).")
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
