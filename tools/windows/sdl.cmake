# SDL for Windows: Debian 12's own SDL 1.2 source package, built once per
# build folder while the build is configured (tools/windows/build-sdl.sh),
# and the imported library the game links. A second configure finds it built
# and neither downloads nor builds again.
set(ZORV_SDL_WORK ${CMAKE_BINARY_DIR}/sdl)
execute_process(
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/build-sdl.sh ${ZORV_SDL_WORK} ${ZORV_WINDOWS_SDL_PREFIX}
    RESULT_VARIABLE sdl_built)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/build-sdl.sh)
if(NOT sdl_built EQUAL 0)
    message(FATAL_ERROR "SDL for Windows could not be built (see ${ZORV_SDL_WORK})")
endif()

# Linked by its import library: with -static the linker would look only for
# a static libSDL.a. No SDLmain: the game's own main() is the entry point, and
# SDLmain's would redirect stdout and stderr into files beside the game.
add_library(zorv-sdl SHARED IMPORTED)
set_target_properties(zorv-sdl PROPERTIES
    IMPORTED_LOCATION ${ZORV_WINDOWS_SDL_PREFIX}/bin/SDL.dll
    IMPORTED_IMPLIB ${ZORV_WINDOWS_SDL_PREFIX}/lib/libSDL.dll.a
    INTERFACE_INCLUDE_DIRECTORIES ${ZORV_WINDOWS_SDL_PREFIX}/include/SDL)
set(ZORV_SDL_DLL ${ZORV_WINDOWS_SDL_PREFIX}/bin/SDL.dll)
set(ZORV_SDL_LICENCE ${ZORV_WINDOWS_SDL_PREFIX}/COPYING)
