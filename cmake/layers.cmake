# trimelon_layer(NAME DEPS...): a static library from every .cpp of the current folder.
# Headers are included from the project root: #include "records/records.h".
function(trimelon_layer name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# trimelon_gtest(NAME SOURCES... LIBS ...): one GoogleTest program, registered with CTest.
function(trimelon_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "TRIMELON_SOURCE_DIR=${CMAKE_SOURCE_DIR};TRIMELON_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
        TIMEOUT 900)
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
