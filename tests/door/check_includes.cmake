# Checks every include of parts/, partlib/, engine3d/ and show/ against what its folder may reach.
#
# A project header is named by its path from the root ("machine/machine.h"). Each folder has an
# allow-list of project folders:
#   parts/NAME/  partlib/, engine3d/, machine/ and parts/NAME/ itself (never another part)
#   partlib/     machine/ and partlib/
#   engine3d/    machine/, partlib/ and engine3d/
#   show/        container/, machine/ and show/ (the show core: no platform, so that a browser
#                build can drive it too)
# Any other header is the standard library's, except the window, video, image and operating
# system headers below, which belong to the host.
#
# Run as: cmake -DROOT=<source tree> -P check_includes.cmake
cmake_minimum_required(VERSION 3.20)
set(forbidden_regex "^(SDL[^>\"]*|libav[a-z]*/.*|libswscale/.*|png\\.h|unistd\\.h|fcntl\\.h|dirent\\.h|pthread\\.h|signal\\.h|sys/.*|linux/.*|elf\\.h|dlfcn\\.h|termios\\.h|poll\\.h)$")
set(include_regex "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")

# The root's folders: an include whose first component names one of them is a project header.
file(GLOB root_entries RELATIVE ${ROOT} ${ROOT}/*)
set(project_folders "")
foreach(entry ${root_entries})
  if(IS_DIRECTORY ${ROOT}/${entry})
    list(APPEND project_folders ${entry})
  endif()
endforeach()

set(bad "")
foreach(folder parts partlib engine3d show)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.cpp
       ${ROOT}/${folder}/*.cc)
  list(SORT sources)
  foreach(source ${sources})
    file(RELATIVE_PATH rel ${ROOT} ${source})
    if(folder STREQUAL "parts")
      # The part's own folder, or none for a file straight under parts/.
      string(REGEX MATCH "^parts/[^/]+/" own "${rel}")
      set(allowed partlib/ engine3d/ machine/ ${own})
    elseif(folder STREQUAL "partlib")
      set(allowed machine/ partlib/)
    elseif(folder STREQUAL "show")
      set(allowed container/ machine/ show/)
    else()
      set(allowed machine/ partlib/ engine3d/)
    endif()
    string(REPLACE ";" ", " allowed_text "${allowed}")

    file(STRINGS ${source} lines REGEX "${include_regex}")
    foreach(line ${lines})
      string(REGEX MATCH "${include_regex}" _ "${line}")
      set(quote "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_2}")
      string(STRIP "${line}" shown)
      string(REGEX MATCH "^[^/]+" first "${header}")
      set(project FALSE)
      if(header MATCHES "/" AND first IN_LIST project_folders)
        set(project TRUE)
      endif()
      if(project OR quote STREQUAL "\"")
        set(fits FALSE)
        foreach(prefix ${allowed})
          string(FIND "${header}" "${prefix}" at)
          if(at EQUAL 0)
            set(fits TRUE)
          endif()
        endforeach()
        if(NOT fits)
          string(APPEND bad "  ${rel}: ${shown} (its folder may include ${allowed_text})\n")
        endif()
      elseif(header MATCHES "${forbidden_regex}")
        string(APPEND bad "  ${rel}: ${shown} (a host or platform header)\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "These includes reach past what their folder may use:\n${bad}")
endif()
message(STATUS "parts, partlib, engine3d and show include only what their folders may use")
