# Assembles build/ZORVEN.EXE: the launcher, the data entries and the part programs that exist,
# in directory order, with the playlist of those parts.
if(NOT TARGET zorven-pack OR NOT TARGET zorven-launcher)
  return()
endif()

include(ZorvenPlaylist)
set(pack_args)
set(pack_deps zorven-pack zorven-launcher)
foreach(entry ${ZORVEN_PLAYLIST_ORDER})
  get_property(part_target GLOBAL PROPERTY ZORVEN_PART_ENTRY_${entry})
  if(part_target)
    list(APPEND pack_args --part ${entry}=$<TARGET_FILE:${part_target}>)
    list(APPEND pack_deps ${part_target})
  endif()
endforeach()
if(TARGET zorven_assets)
  list(APPEND pack_deps zorven_assets)
endif()

# The pack is cheap (under a megabyte) and rewrites the file only when its bytes change,
# so it runs on every build and always reflects the current data and parts.
add_custom_target(zorven_container ALL
  COMMAND zorven-pack --out ${CMAKE_BINARY_DIR}/ZORVEN.EXE
          --launcher $<TARGET_FILE:zorven-launcher>
          --data-dir ${CMAKE_BINARY_DIR}/data ${pack_args}
  DEPENDS ${pack_deps}
  COMMENT "Packing ZORVEN.EXE"
  VERBATIM)
