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
endfunction()

# The Debian package (cpack -G DEB in the build folder, or the `package` target). Library
# dependencies come from dpkg-shlibdeps; the web server needs node.js, which the package
# links to rather than carries.
set(CPACK_PACKAGE_NAME tavrinel)
set(CPACK_PACKAGE_VENDOR "Pellwyn")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Find, configure and upgrade the access points of a small wireless network")
set(CPACK_PACKAGE_DESCRIPTION "Tavrinel finds the access points on the local network segment by UDP multicast,
lists them in a sortable table and acts on one of them or a ticked group: reboot,
factory restore, firmware upgrade from a local web server, quick settings and a
change of the management password.")
set(CPACK_PACKAGE_CONTACT "Pellwyn <tavrinel@norvex.invalid>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tavrinel)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "nodejs (>= 18)")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
