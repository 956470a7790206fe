# The layers, read from src/layers.txt, bottom up. Each gets an include root of its own
# (build/layers/<layer>/<layer> links to its folder) and sees the roots of the layers below
# it only, so an include of a higher layer does not compile. A library layer is tome_<layer>,
# made of every .cpp in its folder and linking the libraries of the layers it names.
#
# For each layer: TOME_ROOTS_<layer> (its include roots and those below), TOME_LIBRARIES_<layer>
# (the libraries it links) and TOME_SOURCES_<layer> (the .cpp files in its folder).
set(TOME_LAYERS_FILE ${CMAKE_SOURCE_DIR}/src/layers.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TOME_LAYERS_FILE})

# Nothing unwinds through the program's own code, so a release build carries no unwinding
# tables for it: an exception from the standard library ends the program all the same. The
# sanitizers' stack traces walk those tables, and keep them.
if(NOT TOME_SANITIZE AND NOT TOME_FUZZ)
  set(TOME_NO_UNWIND_TABLES
      $<$<CONFIG:Release,MinSizeRel>:-fno-asynchronous-unwind-tables$<SEMICOLON>-fno-unwind-tables>)
endif()

function(tome_layer layer folder kind)
  if(NOT kind MATCHES "^(library|tests|program)$")
    message(FATAL_ERROR "src/layers.txt: layer ${layer} has the unknown kind ${kind}")
  endif()
  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${layer} SYMBOLIC)
  set(roots ${root})
  set(libraries)
  foreach(lower ${ARGN})
    if(NOT TOME_KIND_${lower} STREQUAL "library" AND NOT TOME_KIND_${lower} STREQUAL "tests")
      message(FATAL_ERROR "src/layers.txt: ${layer} links ${lower}, not a library above it")
    endif()
    list(APPEND roots ${TOME_ROOTS_${lower}})
    list(APPEND libraries tome_${lower})
  endforeach()
  list(REMOVE_DUPLICATES roots)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  set(TOME_KIND_${layer} ${kind} PARENT_SCOPE)
  set(TOME_ROOTS_${layer} ${roots} PARENT_SCOPE)
  set(TOME_LIBRARIES_${layer} ${libraries} PARENT_SCOPE)
  set(TOME_SOURCES_${layer} ${sources} PARENT_SCOPE)
  # The test doubles are not built with the reader alone.
  if(kind STREQUAL "library" OR (kind STREQUAL "tests" AND NOT TOME_READER_ONLY))
    add_library(tome_${layer} STATIC ${sources})
    target_include_directories(tome_${layer} PUBLIC ${root})
    target_link_libraries(tome_${layer} PUBLIC ${libraries})
    # The program throws nothing and catches nothing: its own code carries no unwinding paths
    # (an exception from the standard library still ends the program, as it did uncaught).
    if(kind STREQUAL "library")
      target_compile_options(tome_${layer} PRIVATE -fno-exceptions ${TOME_NO_UNWIND_TABLES})
    endif()
  endif()
endfunction()

file(STRINGS ${TOME_LAYERS_FILE} tome_layer_lines)
foreach(line IN LISTS tome_layer_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(REGEX MATCHALL "[^ \t]+" fields "${line}")
  if(fields)
    tome_layer(${fields})
  endif()
endforeach()
