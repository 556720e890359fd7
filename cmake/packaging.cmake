# Installation of the program and its manual page, and the Debian package made from that
# installation with CPack (cpack -G DEB in the build folder).

install(TARGETS attenuator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian wants manual pages and changelogs gzip-compressed; -n leaves out the name and time
# stamp so the same text always gives the same bytes. Without gzip a file is installed as
# written, which man and a reader of the changelog take just as well.
find_program(ATTENUATOR_GZIP gzip)
function(attenuator_install_compressed target source destination)
    if(NOT ATTENUATOR_GZIP)
        install(FILES ${source} DESTINATION ${destination})
        return()
    endif()
    get_filename_component(name ${source} NAME)
    set(copy ${PROJECT_BINARY_DIR}/doc/${name})
    add_custom_command(
        OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
        COMMAND ${ATTENUATOR_GZIP} -9 -n -f ${copy}
        DEPENDS ${source}
        COMMENT "Compressing ${name}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${copy}.gz)
    install(FILES ${copy}.gz DESTINATION ${destination})
endfunction()

attenuator_install_compressed(attenuator_manual ${PROJECT_SOURCE_DIR}/doc/attenuator.1
                              ${CMAKE_INSTALL_MANDIR}/man1)

# Completion of the options and of the words their values may be, for bash, where
# bash-completion looks for it; the build writes it from the option table.
install(FILES ${ATTENUATOR_COMPLETION_FILE}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The licence in Debian's machine-readable copyright format, and the changelog, compressed as
# Debian ships it, where Debian looks for both: share/doc/attenuator.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
attenuator_install_compressed(attenuator_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog
                              ${CMAKE_INSTALL_DOCDIR})
# The one lintian tag the statically linked program draws, explained in the file. A
# dynamically linked program draws none, so the override goes with the static link only.
if(ATTENUATOR_STATIC AND NOT ATTENUATOR_SANITIZE)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME attenuator)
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
