# Installed layout and the Debian package.
#
#   <prefix>/lib/tavrinel/            the program folder: every program of the project, with
#       tavrinel                      translations/ and webserver/ (application, node_modules,
#       translations/  webserver/     runtime link) beside them, as the programs expect
#   <prefix>/bin/tavrinel             launcher on the PATH (a link into the program folder)
#   <prefix>/share/applications, share/icons/hicolor, share/metainfo   desktop integration
#
# On Windows the program folder is the prefix itself (see docs/windows.md).
#
# A program joins the install and the package with tavrinel_install_program(<target>), called
# where the target is defined.
include(GNUInstallDirs)

set(TAVRINEL_APP_ID org.norvex.Tavrinel)
if(WIN32)
    set(TAVRINEL_INSTALL_APPDIR .)
else()
    set(TAVRINEL_INSTALL_APPDIR lib/tavrinel)
endif()

function(tavrinel_install_program target)
    install(TARGETS ${target} RUNTIME DESTINATION ${TAVRINEL_INSTALL_APPDIR})
    if(NOT WIN32)
        # A relative link, so that the tree can move (DESTDIR, a package, a copied prefix); the
        # program finds its folder through the link's target.
        install(CODE "
            set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${target}\")
            file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
            file(REMOVE \"\${link}\")
            file(CREATE_LINK \"../${TAVRINEL_INSTALL_APPDIR}/${target}\" \"\${link}\" SYMBOLIC)
            message(STATUS \"Installing: \${link} -> ../${TAVRINEL_INSTALL_APPDIR}/${target}\")")
    endif()
endfunction()

# Everything that is not a program: called once from the top level after all targets exist.
function(tavrinel_install_data)
    install(DIRECTORY ${TAVRINEL_BIN_DIR}/translations DESTINATION ${TAVRINEL_INSTALL_APPDIR})
    # The window icon is looked up in the working directory; installed beside the program too.
    install(FILES ${CMAKE_SOURCE_DIR}/resources/register.ico DESTINATION ${TAVRINEL_INSTALL_APPDIR})
    if(WIN32)
        return()
    endif()
    set(packaging ${CMAKE_SOURCE_DIR}/packaging)
    install(FILES ${packaging}/${TAVRINEL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${packaging}/${TAVRINEL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
    # tavrinel-cli monitor as a service, installed disabled, and its example alerting rules.
    install(FILES ${packaging}/tavrinel-monitor.service DESTINATION lib/systemd/system)
    install(FILES ${packaging}/prometheus/tavrinel.rules.yml DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrinel/examples)
    tavrinel_install_docs()
endfunction()

# Manual pages, the Debian changelog, the copyright file and the lintian overrides.
#   tavrinel(1)      written by hand (packaging/tavrinel.1): the window takes no options
#   tavrinel-cli(1)  made by help2man from `tavrinel-cli --help` at build time
#   copyright        generated at install time from the installed node_modules (so that it
#                    lists exactly the npm packages that ship), by packaging/debian-copyright.js
function(tavrinel_install_docs)
    set(packaging ${CMAKE_SOURCE_DIR}/packaging)
    set(out ${CMAKE_BINARY_DIR}/packaging)
    file(MAKE_DIRECTORY ${out})
    set(TAVRINEL_DEB_VERSION "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
    configure_file(${packaging}/changelog.in ${out}/changelog @ONLY)
    configure_file(${packaging}/copyright.in ${out}/copyright.head @ONLY)
    configure_file(${packaging}/tavrinel.1 ${out}/tavrinel.1 @ONLY)

    # gzip -n: no name or time stamp, so that the package is reproducible.
    find_program(TAVRINEL_GZIP gzip)
    find_program(TAVRINEL_HELP2MAN help2man)
    if(NOT TAVRINEL_GZIP)
        message(WARNING "gzip not found: no manual pages or changelog in the install")
        return()
    endif()
    set(docs)
    add_custom_command(OUTPUT ${out}/changelog.Debian.gz ${out}/tavrinel.1.gz
        COMMAND ${TAVRINEL_GZIP} -9nkf ${out}/changelog ${out}/tavrinel.1
        COMMAND ${CMAKE_COMMAND} -E rename ${out}/changelog.gz ${out}/changelog.Debian.gz
        DEPENDS ${out}/changelog ${out}/tavrinel.1 VERBATIM)
    list(APPEND docs ${out}/changelog.Debian.gz ${out}/tavrinel.1.gz)
    if(TAVRINEL_HELP2MAN)
        add_custom_command(OUTPUT ${out}/tavrinel-cli.1.gz
            COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
                ${TAVRINEL_HELP2MAN} --no-info --no-discard-stderr
                --version-string=${PROJECT_VERSION}
                --name "scan and manage the access points of a small wireless network"
                --output ${out}/tavrinel-cli.1 $<TARGET_FILE:tavrinel-cli>
            COMMAND ${TAVRINEL_GZIP} -9nf ${out}/tavrinel-cli.1
            DEPENDS tavrinel-cli VERBATIM)
        list(APPEND docs ${out}/tavrinel-cli.1.gz)
        install(FILES ${out}/tavrinel-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
        message(WARNING "help2man not found (run scripts/setup): no manual page for tavrinel-cli")
    endif()
    add_custom_target(tavrinel_docs ALL DEPENDS ${docs})
    install(FILES ${out}/tavrinel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${out}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
    install(FILES ${packaging}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${CPACK_PACKAGE_NAME})
    if(TAVRINEL_NODE_EXECUTABLE)
        set(qt_copyright /usr/share/doc/qttranslations5-l10n/copyright)
        set(node "${TAVRINEL_NODE_EXECUTABLE}")
        set(docdir "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}")
        set(modules "${TAVRINEL_INSTALL_APPDIR}/webserver/node_modules")
        string(CONFIGURE [[
            set(doc "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@docdir@")
            file(MAKE_DIRECTORY "${doc}")
            execute_process(COMMAND "@node@" "@packaging@/debian-copyright.js" "@out@/copyright.head"
                "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@modules@" "${doc}/copyright" "@qt_copyright@"
                RESULT_VARIABLE rc)
            if(NOT rc EQUAL 0)
                message(FATAL_ERROR "writing the copyright file failed")
            endif()
            file(CHMOD "${doc}/copyright" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
            ]] code @ONLY)
        install(CODE "${code}")
    else()
        message(WARNING "node.js not found: no copyright file in the install")
    endif()
endfunction()

# The Debian package (cpack -G DEB in the build folder, or the `package` target). Library
# dependencies come from dpkg-shlibdeps; the web server needs node.js, which the package
# links to rather than carries.
set(CPACK_PACKAGE_NAME tavrinel)
set(CPACK_PACKAGE_VENDOR "Pellwyn")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Find, configure and upgrade the access points of a small wireless network")
set(CPACK_PACKAGE_DESCRIPTION "Tavrinel finds the access points on the local network segment by UDP
multicast, lists them in a sortable table and acts on one of them or a ticked
group: reboot, factory restore, firmware upgrade from a local web server, quick
settings and a change of the management password.")
set(CPACK_PACKAGE_CONTACT "Pellwyn <tavrinel@norvex.invalid>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tavrinel)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first packaging of each upstream version; the Debian changelog names the same version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "nodejs (>= 18)")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Installed-Size as dpkg counts it (CPack's own counts folders as 4 KiB and follows links).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/deb-installed-size.cmake)
