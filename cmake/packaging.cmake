# Installation by the GNU conventions and the Debian packages made from it.
#
#   cmake --install build --component client      the client, its templates, menu entry,
#                                                 icons and AppStream metainfo
#   cmake --install build --component devserver   the development server
#   (cd build && cpack -G DEB)                    trimelon_*.deb, trimelon-devserver_*.deb
#
# The client finds its installed templates at TRIMELON_DATA_FROM_BIN from its own
# folder (set in the top-level CMakeLists.txt), so an installed tree may be moved.

set(TRIMELON_APP_ID org.trimelon.trimelon)
set(package_dir ${CMAKE_SOURCE_DIR}/data/package)
set(generated_dir ${CMAKE_BINARY_DIR}/package)

install(TARGETS trimelon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
install(FILES ${TEMPLATE_FILES} DESTINATION ${TRIMELON_DATA_INSTALL_DIR} COMPONENT client)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/${TRIMELON_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/${TRIMELON_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT client)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT client)

install(TARGETS trimelon-devserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT devserver)

# Each package carries its copyright, its change log and its manual page; Debian
# wants the last two compressed without a time stamp (gzip -n).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed)
foreach(source changelog trimelon.1 trimelon-devserver.1)
    add_custom_command(OUTPUT ${generated_dir}/${source}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}
        COMMAND ${GZIP_PROGRAM} -9nc ${package_dir}/${source} > ${generated_dir}/${source}.gz
        DEPENDS ${package_dir}/${source}
        VERBATIM)
    list(APPEND compressed ${generated_dir}/${source}.gz)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${compressed})

foreach(component client devserver)
    if(component STREQUAL "client")
        set(package trimelon)
    else()
        set(package trimelon-devserver)
    endif()
    install(FILES ${package_dir}/copyright ${generated_dir}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    install(FILES ${generated_dir}/${package}.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trimelon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Тримелон")
set(CPACK_PACKAGE_CONTACT "Тримелон maintainers <maintainers@users.noreply.c-seed-d730b9ea.example>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL client devserver)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME trimelon)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION misc)
# Qt finds its display plugins at run time; the workbooks open in the desktop's
# spreadsheet program through xdg-open.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "xdg-utils, libreoffice-calc | gnumeric")
set(CPACK_DEBIAN_CLIENT_DESCRIPTION
"supervisors' client of the regional tick-bite register
Тримелон logs in to the register's central server and makes the supervisors'
statistics appendices, treatment, work and region reports and case-list exports
as .xls workbooks filled from templates, then opens them in the desktop's
spreadsheet program.")

set(CPACK_DEBIAN_DEVSERVER_PACKAGE_NAME trimelon-devserver)
set(CPACK_DEBIAN_DEVSERVER_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_DEVSERVER_DESCRIPTION
"development server of the regional tick-bite register
A stand-in for the register's central server, with demo data, for trying out
and testing the Тримелон client on one machine. It answers on the loopback
address only.")

include(CPack)
