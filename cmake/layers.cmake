# Files that hold one platform's side of a service carry its name: "*_windows.cpp"
# (and "*_windows_test.cpp") are built for Windows only, "*_linux.cpp" (and
# "*_linux_test.cpp") everywhere else. The header they share has no suffix.
# trimelon_platform_files(LIST_VAR): drops from the list the other platform's files.
function(trimelon_platform_files list_var)
    if(WIN32)
        list(FILTER ${list_var} EXCLUDE REGEX "_linux(_test)?\\.(cpp|h)$")
    else()
        list(FILTER ${list_var} EXCLUDE REGEX "_windows(_test)?\\.(cpp|h)$")
    endif()
    set(${list_var} ${${list_var}} PARENT_SCOPE)
endfunction()

# trimelon_layer(NAME DEPS...): a static library from every .cpp of the current folder
# that belongs to the platform built for.
# Headers are included from the project root: #include "records/records.h".
function(trimelon_layer name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    trimelon_platform_files(sources)
    if(NOT sources)
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARGN})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# trimelon_gtest(NAME SOURCES... LIBS ...): one GoogleTest program, registered with CTest.
# Tests find the sources and the built programs through TRIMELON_SOURCE_DIR and
# TRIMELON_BIN_DIR.
function(trimelon_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_property(GLOBAL APPEND PROPERTY TRIMELON_TEST_PROGRAMS ${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "TRIMELON_SOURCE_DIR=${CMAKE_SOURCE_DIR};TRIMELON_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
        TIMEOUT 900)
    # Each test is labelled with its layer, the name of the folder it lives in,
    # so that `ctest -L server_link` runs one layer's tests.
    if(NOT T_LABELS)
        get_filename_component(T_LABELS ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    set_property(GLOBAL APPEND PROPERTY TRIMELON_TESTS_${T_LABELS} ${name})
endfunction()

# trimelon_gtest_folder(LIBS...): one test program per *_test.cpp of the current folder.
function(trimelon_gtest_folder)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    trimelon_platform_files(tests)
    foreach(test ${tests})
        get_filename_component(name ${test} NAME_WE)
        trimelon_gtest(${name} SOURCES ${test} LIBS ${ARGN})
    endforeach()
endfunction()
