# zorven_add_part(TARGET ENTRY SOURCES...): one part program of the show.
#
# TARGET is the CMake target, ENTRY the container entry name (e.g. TUNNEL6.EXE).
# The executable carries the part marker note, links the part runtime and
# registers itself for the container.
function(zorven_add_part target entry)
  add_executable(${target} ${ARGN} $<TARGET_OBJECTS:zorven_part_marker>)
  target_link_libraries(${target} PRIVATE partlib)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${entry}
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/parts)
  set_property(GLOBAL APPEND PROPERTY ZORVEN_PART_TARGETS ${target})
  set_property(GLOBAL PROPERTY ZORVEN_PART_ENTRY_${entry} ${target})
endfunction()
