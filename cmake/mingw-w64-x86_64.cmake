# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix-threads
# compilers: std::thread and std::mutex need them).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OSTRAVEL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OSTRAVEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OSTRAVEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${OSTRAVEL_MINGW}-windres)

# Libraries and headers come from the cross prefix (and the folder the Windows
# dependencies are built into); programs and CMake packages from either, so that
# Debian's JUCE CMake files and its native juceaide are found.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OSTRAVEL_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${OSTRAVEL_MINGW} ${OSTRAVEL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Programs the build runs (the icon maker) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Nothing beyond the system's own DLLs: the compiler's runtime goes into the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
