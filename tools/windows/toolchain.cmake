# 64-bit Windows with Debian's mingw-w64, its posix threads variant: the
# default win32 variant has no std::thread or std::mutex with this GCC. The
# -posix compilers are named here, so the machine's alternatives stay as
# they are. Programs are run through Wine, in the build and by CTest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZORV_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZORV_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORV_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORV_MINGW}-windres)

# SDL for Windows is built into the build folder (tools/windows/sdl.cmake).
set(ZORV_WINDOWS_SDL_PREFIX ${CMAKE_BINARY_DIR}/sdl/prefix CACHE PATH "Where SDL for Windows is installed")
set(CMAKE_FIND_ROOT_PATH /usr/${ZORV_MINGW} ${ZORV_WINDOWS_SDL_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# libstdc++, libgcc and winpthread linked in, so that a program needs no
# DLL beside SDL's that Windows lacks; no time stamps in the PE files, so
# that two builds of the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libstdc++ -static-libgcc -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
