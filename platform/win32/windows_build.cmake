# The host build makes the Windows program as well, where Debian's mingw-w64 is installed: the
# same sources configured anew with the Windows toolchain in build/windows, fed the resources
# this build compiles. KV_WINDOWS=OFF leaves it out.
find_program(KV_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(KV_MINGW_WINDRES x86_64-w64-mingw32-windres)
if(KV_MINGW_CXX AND KV_MINGW_WINDRES)
  set(windows_default ON)
else()
  set(windows_default OFF)
endif()
option(KV_WINDOWS "Build kestrovan.exe with mingw-w64" ${windows_default})

set(KV_WINDOWS_DIR ${PROJECT_BINARY_DIR}/windows)
if(KV_WINDOWS)
  # The tests' JSON library is header-only: the Windows build reads it through a folder that
  # holds it alone, not the host's whole /usr/include.
  find_path(KV_NLOHMANN_PARENT nlohmann/json.hpp REQUIRED)
  set(json_include ${PROJECT_BINARY_DIR}/windows-include)
  file(MAKE_DIRECTORY ${json_include})
  file(CREATE_LINK ${KV_NLOHMANN_PARENT}/nlohmann ${json_include}/nlohmann SYMBOLIC)
  include(ExternalProject)
  ExternalProject_Add(kestrovan_windows
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${KV_WINDOWS_DIR}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/platform/win32/mingw-w64.cmake
               -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
               -DKV_RES_FILE=${PROJECT_BINARY_DIR}/res/kestrovan.res
               -DKV_JSON_INCLUDE=${json_include}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    DEPENDS kestrovan_resources
    USES_TERMINAL_BUILD ON)
endif()

# The Windows program as a zip, build/kestrovan_VERSION_windows_x86_64.zip: the executable with
# its help documents beside it, where it looks for them, and the licence.
if(KV_WINDOWS)
  set(zip ${PROJECT_BINARY_DIR}/kestrovan_${KV_VERSION}_windows_x86_64.zip)
  set(stage ${KV_WINDOWS_DIR}/zip/kestrovan)
  file(GLOB help_documents CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/res/layer/Windows/*.htp)
  add_custom_target(kestrovan_windows_zip
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${KV_WINDOWS_DIR}/zip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy ${KV_WINDOWS_DIR}/kestrovan.exe ${help_documents}
            ${PROJECT_SOURCE_DIR}/LICENSE ${stage}
    COMMAND ${CMAKE_COMMAND} -E chdir ${KV_WINDOWS_DIR}/zip
            ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip kestrovan
    COMMENT "Packing ${zip}"
    VERBATIM)
  add_dependencies(kestrovan_windows_zip kestrovan_windows)
endif()
