# The Linux reader: the terminal backend on ncurses' terminfo library (libtinfo, from the
# ncursesw package), the printer stream and the file system.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TINFO REQUIRED IMPORTED_TARGET tinfo)

# The shipped reader is one static executable: it runs from a root that holds nothing but
# itself, on any Linux of its architecture. Sanitizer builds stay dynamic (the sanitizers' run-times
# need it); TOME_STATIC=OFF gives the dynamic reader, for comparing the two.
if(TOME_SANITIZE)
  set(TOME_STATIC_DEFAULT OFF)
else()
  set(TOME_STATIC_DEFAULT ON)
endif()
option(TOME_STATIC "Link the reader statically" ${TOME_STATIC_DEFAULT})

find_library(TOME_TINFO_ARCHIVE NAMES libtinfo.a)
set(TOME_TINFO PkgConfig::TINFO)
if(TOME_STATIC)
  if(NOT TOME_TINFO_ARCHIVE)
    message(FATAL_ERROR "TOME_STATIC needs libtinfo.a (package libncurses-dev)")
  endif()
  set(TOME_TINFO ${TOME_TINFO_ARCHIVE})
endif()

# tome_platform itself is a layer of src/layers.txt; here are the libraries it drives.
target_link_libraries(tome_platform PUBLIC ${TOME_TINFO})
target_compile_definitions(tome_platform PRIVATE _XOPEN_SOURCE_EXTENDED=1)
if(TOME_PLATFORM_EXTRA_LIBS)
  target_link_libraries(tome_platform PUBLIC ${TOME_PLATFORM_EXTRA_LIBS})
endif()

# The reader with a placeholder document (src/reader: main and the embedded image);
# tome-pack writes the built-in guide into a copy.
add_executable(tome-bare ${TOME_SOURCES_reader})
target_include_directories(tome-bare PRIVATE ${TOME_ROOTS_reader})
target_link_libraries(tome-bare PRIVATE ${TOME_LIBRARIES_reader})
if(TOME_STATIC)
  # Not position independent: a static PIE relocates itself at every start.
  target_link_options(tome-bare PRIVATE -static -no-pie)
  set_target_properties(tome-bare PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  # The release reader carries no symbols, nor the functions it never calls (the packing
  # layer's writers, which tome-pack alone uses).
  target_link_options(tome-bare PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>
                      $<$<CONFIG:Release,MinSizeRel>:LINKER:--gc-sections>)
  # lld puts the functions a reading session runs first and together (the list comes from
  # scripts/reader_symbol_order.py), so that reading maps a few pages of the program instead
  # of most of it. Without lld the reader is the same, only less compact in memory.
  find_program(TOME_LLD ld.lld)
  set(TOME_SYMBOL_ORDER ${CMAKE_SOURCE_DIR}/cmake/reader_symbol_order.txt)
  if(TOME_LLD AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" AND EXISTS ${TOME_SYMBOL_ORDER})
    set(TOME_LINK_ORDERED ON)
    target_link_options(tome-bare PRIVATE -fuse-ld=lld
      LINKER:--symbol-ordering-file=${TOME_SYMBOL_ORDER} LINKER:--no-warn-symbol-ordering)
    set_property(TARGET tome-bare APPEND PROPERTY LINK_DEPENDS ${TOME_SYMBOL_ORDER})
  endif()
endif()
# Every function and object is in a section of its own: the linker leaves out those the reader
# never reaches (much of the packing layer's tome-pack side, of the libraries' unused parts).
target_link_options(tome-bare PRIVATE LINKER:--gc-sections)
target_compile_options(tome-bare PRIVATE -fno-exceptions ${TOME_NO_UNWIND_TABLES})
set_target_properties(tome-bare PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The packed reader: tome-bare with the guide written in by tome-pack, the one built here or,
# in a cross build, the build machine's (TOME_HOST_PACK).
set(TOME_READER_OUTPUT ${CMAKE_BINARY_DIR}/tome CACHE FILEPATH "Where the packed reader is written")
if(TARGET tome-pack)
  set(TOME_PACKER $<TARGET_FILE:tome-pack>)
  set(TOME_PACKER_DEPENDS tome-pack)
elseif(TOME_HOST_PACK)
  # The build machine's tome-pack checks that the reader is one of this build's target.
  set(TOME_PACKER ${TOME_HOST_PACK} --arch=${CMAKE_SYSTEM_PROCESSOR})
  set(TOME_PACKER_DEPENDS ${TOME_HOST_PACK})
endif()
if(TOME_PACKER AND EXISTS ${CMAKE_SOURCE_DIR}/docs/guide.tome)
  add_custom_command(
    OUTPUT ${TOME_READER_OUTPUT}
    COMMAND ${TOME_PACKER} ${CMAKE_SOURCE_DIR}/docs/guide.tome --guide --reader $<TARGET_FILE:tome-bare>
            -o ${TOME_READER_OUTPUT}
    DEPENDS ${TOME_PACKER_DEPENDS} tome-bare ${CMAKE_SOURCE_DIR}/docs/guide.tome
    COMMENT "Packing the built-in guide into ${TOME_READER_OUTPUT}")
  # The target has its own name: a phony target named like its output file confuses Ninja.
  add_custom_target(tome-reader ALL DEPENDS ${TOME_READER_OUTPUT})
endif()
if(TARGET tome-pack AND TARGET tome-reader)
  # tome-pack finds the reader beside it, so both go to the same folder.
  install(PROGRAMS ${TOME_READER_OUTPUT} DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS tome-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # --strip strips targets only; tome is a packed copy of tome-bare, so it is stripped
  # here (the document image is data and stays as it is).
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\"
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tome\")
  endif()")
endif()
