# The browser build (Emscripten, WebGL 1): the game library without the parts
# that have no place in a page (the desktop window, the Java entries, libcurl,
# starting a server process, the simulators), and the page's program game.js /
# game.wasm with the content preloaded as game.data. scripts/web.sh drives it.
set(PEBBLIX_WEB_DEPS "${CMAKE_BINARY_DIR}/../deps/prefix" CACHE PATH
    "Prefix of the WebAssembly builds of the C libraries (scripts/web-deps.sh)")
set(PEBBLIX_WEB_CONTENT "" CACHE PATH "The built content folder to preload (build/content of a native build)")
set(PEBBLIX_RAPIDJSON_DIR "/usr/include" CACHE PATH "Folder holding the rapidjson/ headers")

file(GLOB_RECURSE PEBBLIX_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
list(FILTER PEBBLIX_SOURCES EXCLUDE REGEX "/main\\.cpp$")
list(FILTER PEBBLIX_SOURCES EXCLUDE REGEX "/src/(desktop|jni|web|sim)/")
list(FILTER PEBBLIX_SOURCES EXCLUDE REGEX "/src/engine/network/(CurlLibrary|CurlTransfer|NetworkWorker)\\.cpp$")
list(FILTER PEBBLIX_SOURCES EXCLUDE REGEX "/src/app/ReferenceServer\\.cpp$")
file(GLOB PEBBLIX_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/web/*.cpp)
list(FILTER PEBBLIX_WEB_SOURCES EXCLUDE REGEX "/main\\.cpp$")

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/BuildSettings.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/BuildSettings.h @ONLY)

# Only the rapidjson headers of the system's include folder, not the folder itself.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/system-headers)
file(CREATE_LINK ${PEBBLIX_RAPIDJSON_DIR}/rapidjson ${CMAKE_CURRENT_BINARY_DIR}/system-headers/rapidjson SYMBOLIC)

add_library(pebblix STATIC ${PEBBLIX_SOURCES} ${PEBBLIX_WEB_SOURCES})
target_include_directories(pebblix
  PUBLIC  ${CMAKE_CURRENT_SOURCE_DIR}/src
  PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_include_directories(pebblix SYSTEM PUBLIC
  ${CMAKE_CURRENT_BINARY_DIR}/system-headers ${PEBBLIX_WEB_DEPS}/include ${PEBBLIX_WEB_DEPS}/include/freetype2)
target_compile_options(pebblix PRIVATE ${PEBBLIX_WARNINGS})
target_compile_definitions(pebblix PUBLIC PEBBLIX_WEB=1)
foreach(lib tinyxml2 freetype png16 jpeg mbedcrypto z)
  target_link_libraries(pebblix PUBLIC ${PEBBLIX_WEB_DEPS}/lib/lib${lib}.a)
endforeach()

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src/web/main.cpp)
  add_executable(pebblix-web ${CMAKE_CURRENT_SOURCE_DIR}/src/web/main.cpp)
  set_target_properties(pebblix-web PROPERTIES OUTPUT_NAME game SUFFIX ".js")
  target_compile_options(pebblix-web PRIVATE ${PEBBLIX_WARNINGS})
  target_link_libraries(pebblix-web PRIVATE pebblix)
  target_link_options(pebblix-web PRIVATE
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFETCH=1 -sFORCE_FILESYSTEM=1
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1 -sEXIT_RUNTIME=0 -lidbfs.js -lopenal
    "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS']")
  if(PEBBLIX_WEB_CONTENT)
    target_link_options(pebblix-web PRIVATE "SHELL:--preload-file ${PEBBLIX_WEB_CONTENT}@/content")
    # scripts/web.sh touches the stamp when the content changes.
    set_target_properties(pebblix-web PROPERTIES LINK_DEPENDS ${PEBBLIX_WEB_CONTENT}.stamp)
  endif()
endif()
