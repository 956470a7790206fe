# The readers of other architectures, cross-compiled beside this one: each is a build of its
# own (the reader alone, under its toolchain file) in build/<arch>, its guide packed by the
# tome-pack built here, the packed reader written as tome-<arch> beside tome-pack, where
# tome-pack --arch=<arch> finds it.
if(NOT TARGET tome-pack OR NOT TARGET tome-reader)
  return()
endif()
include(ExternalProject)

# aarch64 from x86-64, with Debian's cross compiler (g++-aarch64-linux-gnu). A sanitizer or
# fuzzing build tests this machine's code only; a dynamic reader is not meant to travel.
find_program(TOME_AARCH64_CXX aarch64-linux-gnu-g++)
find_program(TOME_AARCH64_STRIP aarch64-linux-gnu-strip)
set(TOME_AARCH64_DEFAULT OFF)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64" AND TOME_AARCH64_CXX AND TOME_STATIC
   AND NOT TOME_SANITIZE AND NOT TOME_FUZZ)
  set(TOME_AARCH64_DEFAULT ON)
endif()
option(TOME_AARCH64 "Also build the static aarch64 reader (cross-compiled)"
       ${TOME_AARCH64_DEFAULT})
if(NOT TOME_AARCH64)
  if(NOT TOME_AARCH64_CXX)
    message(STATUS "The aarch64 reader is not built: no aarch64-linux-gnu-g++ "
                   "(scripts/setup-debian.sh installs g++-aarch64-linux-gnu)")
  else()
    message(STATUS "The aarch64 reader is not built (TOME_AARCH64=OFF)")
  endif()
  return()
endif()
if(NOT TOME_AARCH64_CXX)
  message(FATAL_ERROR "TOME_AARCH64 needs aarch64-linux-gnu-g++ (package g++-aarch64-linux-gnu)")
endif()

set(TOME_AARCH64_READER ${CMAKE_BINARY_DIR}/tome-aarch64)
ExternalProject_Add(tome-reader-aarch64
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/aarch64
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/aarch64-linux-gnu.cmake
             -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
             -DTOME_WERROR=${TOME_WERROR}
             -DTOME_READER_ONLY=ON
             -DTOME_HOST_PACK=$<TARGET_FILE:tome-pack>
             -DTOME_READER_OUTPUT=${TOME_AARCH64_READER}
  INSTALL_COMMAND ""
  # The build inside decides what is out of date.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${TOME_AARCH64_READER}
  DEPENDS tome-pack
  USES_TERMINAL_BUILD OFF)

install(PROGRAMS ${TOME_AARCH64_READER} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${TOME_AARCH64_STRIP}\"
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tome-aarch64\")
endif()")
