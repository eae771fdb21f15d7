# Writes the version header: the project's version, with `git describe` when the sources are a git
# checkout. Run at every build, so a new commit shows; the file is rewritten only when its text changes,
# so nothing is rebuilt otherwise.
#   cmake -DSOURCE_DIR=... -DVERSION=... -DOUTPUT=... -P write_version.cmake
set(text "${VERSION}")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  # A fixed abbreviation, so the same commit reads the same in every clone.
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --always --dirty --abbrev=12
                  OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0 AND described)
    set(text "${VERSION} (git ${described})")
  endif()
endif()
set(content "// Written by cmake/write_version.cmake.\n#define HOVETRA_VERSION_TEXT \"${text}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
