# Corvex.dll, the 32-bit COM in-process server around corvexcore.
# Included by component/CMakeLists.txt on Windows builds.

# widl needs the standard .idl files (oaidl.idl and the rest) and stdole2.tlb,
# which mingw-w64 does not ship; Wine's development files do.
find_path(CORVEX_WINE_IDL_DIR oaidl.idl
          PATHS /usr/include/wine/wine/windows /usr/include/wine/windows
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(CORVEX_WINE_TLB_DIR stdole2.tlb
          PATHS /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT CORVEX_WIDL)
    set(CORVEX_WIDL widl)
endif()
if(NOT CORVEX_WINE_IDL_DIR OR NOT CORVEX_WINE_TLB_DIR)
    message(FATAL_ERROR "Wine's IDL files and stdole2.tlb are needed (package libwine-dev:i386)")
endif()

set(CORVEX_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${CORVEX_GENERATED_DIR})
set(CORVEX_IDL_HEADER ${CORVEX_GENERATED_DIR}/Corvex_h.h)
set(CORVEX_IDL_GUIDS ${CORVEX_GENERATED_DIR}/Corvex_i.c)
set(CORVEX_TYPELIB ${CORVEX_GENERATED_DIR}/Corvex.tlb)

add_custom_command(
    OUTPUT ${CORVEX_IDL_HEADER} ${CORVEX_IDL_GUIDS} ${CORVEX_TYPELIB}
    COMMAND ${CORVEX_WIDL} --win32 -I ${CORVEX_WINE_IDL_DIR} -L ${CORVEX_WINE_TLB_DIR}
            -h -H ${CORVEX_IDL_HEADER} -u -U ${CORVEX_IDL_GUIDS} -t -T ${CORVEX_TYPELIB}
            ${CMAKE_CURRENT_SOURCE_DIR}/Corvex.idl
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Corvex.idl
    COMMENT "Compiling Corvex.idl (header, GUIDs, type library)"
    VERBATIM)
add_custom_target(corvex_idl DEPENDS ${CORVEX_IDL_HEADER} ${CORVEX_IDL_GUIDS} ${CORVEX_TYPELIB})

# The IDL's header and GUIDs, for the server and for clients built here (the
# conformance test, the dialog program).
add_library(corvexidl STATIC ${CORVEX_IDL_GUIDS})
add_dependencies(corvexidl corvex_idl)
target_include_directories(corvexidl PUBLIC ${CORVEX_GENERATED_DIR})
target_link_libraries(corvexidl PUBLIC ole32 oleaut32 uuid)

set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/Corvex.rc PROPERTIES
                            OBJECT_DEPENDS ${CORVEX_TYPELIB})

add_library(Corvex SHARED
    ${CMAKE_CURRENT_SOURCE_DIR}/AnsiConversion.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ClassFactory.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CorvexCom.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CorvexModule.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DllMain.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Registration.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/TypeInfoCache.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Corvex.def
    ${CMAKE_CURRENT_SOURCE_DIR}/Corvex.rc)
set_target_properties(Corvex PROPERTIES PREFIX "" OUTPUT_NAME Corvex)
target_include_directories(Corvex PRIVATE ${CORVEX_GENERATED_DIR})
target_compile_definitions(Corvex PRIVATE _WIN32_WINNT=0x0600 WIN32_LEAN_AND_MEAN)
target_link_libraries(Corvex PRIVATE corvexcore corvexidl advapi32)
# windres finds Corvex.tlb beside the generated header.
target_include_directories(Corvex PRIVATE ${CORVEX_GENERATED_DIR})
