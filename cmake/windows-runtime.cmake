# Windows: the DLLs the programs of bin/ load (Qt's, the MinGW runtime) and Qt's
# platform plugin are copied beside them after each build, so that they run from
# there under Wine. scripts/windows/copy-runtime.sh follows the programs' imports.
get_property(test_programs GLOBAL PROPERTY TRIMELON_TEST_PROGRAMS)
add_custom_target(windows_runtime ALL
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows/copy-runtime.sh ${CMAKE_BINARY_DIR}/bin ${TRIMELON_WINDOWS_PREFIX}
    COMMENT "Copying the DLLs the Windows programs load"
    VERBATIM)
add_dependencies(windows_runtime trimelon pages_tour ${test_programs})
if(TARGET windows_platform_windows_test)
    add_dependencies(windows_runtime windows_platform_windows_test)
endif()
