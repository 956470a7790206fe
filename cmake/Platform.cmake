# The Linux reader: the terminal backend on ncurses' terminfo library (libtinfo, from the
# ncursesw package), the printer stream and the file system.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TINFO REQUIRED IMPORTED_TARGET tinfo)

# A static reader starts faster than a dynamic one (no libraries to load and relocate, which
# is most of its start-up) and needs nothing on the machine but the terminfo database. It
# takes an archive of every library; sanitizer builds and extra libraries stay dynamic.
option(TOME_STATIC_READER "Link tome statically where every library has an archive" ON)
find_library(TOME_TINFO_ARCHIVE NAMES libtinfo.a)
set(TOME_READER_STATIC OFF)
if(TOME_STATIC_READER AND TOME_TINFO_ARCHIVE AND NOT TOME_SANITIZE AND NOT TOME_PLATFORM_EXTRA_LIBS)
  set(TOME_READER_STATIC ON)
endif()

add_library(tome_platform STATIC ${TOME_PLATFORM_SOURCES})
target_compile_definitions(tome_platform PRIVATE _XOPEN_SOURCE_EXTENDED=1)
if(TOME_READER_STATIC)
  target_link_libraries(tome_platform PUBLIC tome_core ${TOME_TINFO_ARCHIVE})
else()
  target_link_libraries(tome_platform PUBLIC tome_core PkgConfig::TINFO)
endif()
if(TOME_PLATFORM_EXTRA_LIBS)
  target_link_libraries(tome_platform PUBLIC ${TOME_PLATFORM_EXTRA_LIBS})
endif()

# The reader with a placeholder document; tome-pack writes the built-in guide into a copy.
add_executable(tome-bare src/platform/main.cpp src/document/embedded_image.cpp)
target_link_libraries(tome-bare PRIVATE tome_platform)
if(TOME_READER_STATIC)
  target_link_options(tome-bare PRIVATE -static)
else()
  target_link_options(tome-bare PRIVATE -static-libstdc++ -static-libgcc)
endif()
set_target_properties(tome-bare PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(TARGET tome-pack AND EXISTS ${CMAKE_SOURCE_DIR}/docs/guide.tome)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/tome
    COMMAND tome-pack ${CMAKE_SOURCE_DIR}/docs/guide.tome --reader $<TARGET_FILE:tome-bare>
            -o ${CMAKE_BINARY_DIR}/tome
    DEPENDS tome-pack tome-bare ${CMAKE_SOURCE_DIR}/docs/guide.tome
    COMMENT "Packing the built-in guide into tome")
  add_custom_target(tome ALL DEPENDS ${CMAKE_BINARY_DIR}/tome)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/tome DESTINATION bin)
  install(TARGETS tome-pack DESTINATION bin)
endif()
