# The Windows client's resources, its installer and its portable .zip.
#
#   cmake --build build-windows --target installer
#       build-windows/trimelon-<version>-setup.exe     NSIS installer (data/windows/trimelon.nsi)
#       build-windows/trimelon-<version>-portable.zip  the same files in one folder
#
# The program folder is staged by scripts/windows/stage-program.py: the client, the
# DLLs its PE imports need (found in Qt's, the libraries' and MinGW's folders; one
# found nowhere fails the build), the Qt plugins it loads and the templates.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(MAKENSIS makensis REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(TRIMELON_OBJDUMP NAMES ${CMAKE_OBJDUMP} x86_64-w64-mingw32-objdump REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(TRIMELON_STRIP NAMES ${CMAKE_STRIP} x86_64-w64-mingw32-strip REQUIRED NO_CMAKE_FIND_ROOT_PATH)
# Windows' own DLLs: those Wine implements.
find_path(WINE_WINDOWS_DLL_DIR kernel32.dll REQUIRED NO_CMAKE_FIND_ROOT_PATH
          PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows)

set(windows_data ${CMAKE_SOURCE_DIR}/data/windows)
set(windows_generated ${CMAKE_BINARY_DIR}/windows-resources)

# The icon, packed from the icon drawings when CMake configures.
file(GLOB icon_drawings ${CMAKE_SOURCE_DIR}/data/icons/hicolor/*/apps/*.png)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${icon_drawings} ${CMAKE_SOURCE_DIR}/scripts/make-ico.py)
set(TRIMELON_ICO ${windows_generated}/trimelon.ico)
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make-ico.py ${TRIMELON_ICO}
                COMMAND_ERROR_IS_FATAL ANY)

# The executable's icon, manifest and version resource.
set(TRIMELON_MANIFEST ${windows_data}/trimelon.manifest)
string(REPLACE "." "," TRIMELON_VERSION_COMMAS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
configure_file(${windows_data}/trimelon.rc.in ${windows_generated}/trimelon.rc @ONLY)
set_source_files_properties(${windows_generated}/trimelon.rc PROPERTIES
                            OBJECT_DEPENDS "${TRIMELON_ICO};${TRIMELON_MANIFEST}")
target_sources(trimelon PRIVATE ${windows_generated}/trimelon.rc)

# Where the DLLs come from: Qt's bin folder, the libraries' prefixes and MinGW's runtime.
set(dll_folders)
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(qt_core_dll)
    get_filename_component(qt_bin ${qt_core_dll} DIRECTORY)
    list(APPEND dll_folders ${qt_bin})
endif()
foreach(prefix IN LISTS CMAKE_PREFIX_PATH CMAKE_FIND_ROOT_PATH)
    list(APPEND dll_folders ${prefix}/bin)
endforeach()
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${runtime_path}")
        get_filename_component(runtime_dir ${runtime_path} DIRECTORY)
        list(APPEND dll_folders ${runtime_dir})
    endif()
endforeach()
list(REMOVE_DUPLICATES dll_folders)

# The Qt plugins the client loads: the Windows platform and the native style.
set(plugin_args)
set(plugin_files)
foreach(plugin platforms=QWindowsIntegrationPlugin styles=QWindowsVistaStylePlugin)
    string(REPLACE "=" ";" plugin ${plugin})
    list(GET plugin 0 plugin_dir)
    list(GET plugin 1 plugin_target)
    if(NOT TARGET Qt6::${plugin_target})
        message(FATAL_ERROR "Qt for Windows lacks its plugin ${plugin_target}")
    endif()
    list(APPEND plugin_args --plugin "${plugin_dir}=$<TARGET_FILE:Qt6::${plugin_target}>")
    list(APPEND plugin_files $<TARGET_FILE:Qt6::${plugin_target}>)
endforeach()

set(data_args)
foreach(template IN LISTS TEMPLATE_FILES)
    list(APPEND data_args --data "data=${template}")
endforeach()

set(installer_dir ${CMAKE_BINARY_DIR}/installer)
set(program_folder trimelon-${PROJECT_VERSION})
set(stage_dir ${installer_dir}/${program_folder})
set(stage_stamp ${installer_dir}/staged.stamp)
set(dll_args)
foreach(folder IN LISTS dll_folders)
    list(APPEND dll_args --search ${folder})
endforeach()
add_custom_command(OUTPUT ${stage_stamp}
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
            ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/windows/stage-program.py
            --objdump ${TRIMELON_OBJDUMP} --strip ${TRIMELON_STRIP} --exe $<TARGET_FILE:trimelon>
            --out ${stage_dir} --lists ${installer_dir}
            ${dll_args} --system ${WINE_WINDOWS_DLL_DIR} ${plugin_args} ${data_args}
    COMMAND ${CMAKE_COMMAND} -E touch ${stage_stamp}
    DEPENDS trimelon ${plugin_files} ${TEMPLATE_FILES} ${CMAKE_SOURCE_DIR}/scripts/windows/stage-program.py
    COMMENT "Staging the Windows program folder"
    VERBATIM)

set(TRIMELON_SETUP ${CMAKE_BINARY_DIR}/trimelon-${PROJECT_VERSION}-setup.exe)
set(TRIMELON_PORTABLE_ZIP ${CMAKE_BINARY_DIR}/trimelon-${PROJECT_VERSION}-portable.zip)
# The templates' names are Cyrillic: makensis and the zip writer read them through
# the locale, and C.UTF-8 is on every Debian system.
add_custom_command(OUTPUT ${TRIMELON_SETUP}
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
            ${MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION} -DSTAGE_DIR=${stage_dir}
            -DLISTS_DIR=${installer_dir} -DICON=${TRIMELON_ICO} -DOUT_FILE=${TRIMELON_SETUP}
            ${windows_data}/trimelon.nsi
    DEPENDS ${stage_stamp} ${windows_data}/trimelon.nsi ${TRIMELON_ICO}
    COMMENT "Making the Windows installer"
    VERBATIM)
add_custom_command(OUTPUT ${TRIMELON_PORTABLE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${TRIMELON_PORTABLE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E chdir ${installer_dir}
            ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
            ${CMAKE_COMMAND} -E tar cf ${TRIMELON_PORTABLE_ZIP} --format=zip ${program_folder}
    DEPENDS ${stage_stamp}
    COMMENT "Making the portable .zip"
    VERBATIM)
add_custom_target(installer DEPENDS ${TRIMELON_SETUP} ${TRIMELON_PORTABLE_ZIP})
