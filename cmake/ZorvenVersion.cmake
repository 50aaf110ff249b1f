# Writes the version header: the project's version and, in a git checkout, the commit the build
# comes from (with a mark when the tree holds changes not committed). Run at every build by
# the target zorven_version; the header is rewritten only when its text changes.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P ZorvenVersion.cmake
set(commit "")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=7 HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    set(commit "")
  else()
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain
                            --untracked-files=no
                    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(changes)
      string(APPEND commit ", with changes not committed")
    endif()
  endif()
endif()
set(text "// The show's version, written by cmake/ZorvenVersion.cmake at build time.\n#pragma once\n\n")
string(APPEND text "#define ZORVEN_VERSION \"${VERSION}\"\n")
string(APPEND text "#define ZORVEN_COMMIT \"${commit}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
