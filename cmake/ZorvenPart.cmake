# zorven_add_part(TARGET ENTRY SOURCES...): one part program of the show.
#
# TARGET is the CMake target, ENTRY the container entry name (e.g. TUNNEL6.EXE).
# The executable carries the part marker note, links the part runtime and
# registers itself for the container.
#
# In the web build the same sources link to a WebAssembly module whose undefined functions become
# its imports (the page checks them against the door before it runs an image), which is then
# asyncified, so that the retrace hand-over import can stop the instance and let it be resumed,
# and given the part marker section: web/images/ENTRY is the image the web container holds.
function(zorven_add_part target entry)
  add_executable(${target} ${ARGN} $<TARGET_OBJECTS:zorven_part_marker>)
  target_link_libraries(${target} PRIVATE partlib)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${entry}
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/parts)
  if(EMSCRIPTEN)
    set_target_properties(${target} PROPERTIES SUFFIX .wasm)
    target_link_options(${target} PRIVATE ${ZORVEN_WASM_LINK_OPTIONS})
    set(image ${CMAKE_BINARY_DIR}/images/${entry})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/images
      COMMAND ${ZORVEN_WASM_OPT} ${ZORVEN_WASM_OPT_FEATURES} --asyncify
              --pass-arg=asyncify-imports@zorven.hand_over -O2
              $<TARGET_FILE:${target}> -o ${image}.async
      COMMAND ${ZORVEN_NODE} ${CMAKE_SOURCE_DIR}/web/tools/mark_part.mjs ${image}.async ${image}
      COMMAND ${CMAKE_COMMAND} -E remove ${image}.async
      VERBATIM)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZORVEN_PART_TARGETS ${target})
  set_property(GLOBAL PROPERTY ZORVEN_PART_ENTRY_${entry} ${target})
endfunction()

