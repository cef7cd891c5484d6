# Run at build time (cmake -P): writes sv_version.h with the project's version and, in a git checkout, the
# checkout's description, so a new commit shows in --version without configuring again. Outside a checkout
# (a source tarball) or without git the description is left empty. The header is rewritten only when its
# text changes, so an unchanged build recompiles nothing.
#   -DVERSION=x.y.z -DSOURCE_DIR=<tree> -DOUTPUT=<header> [-DGIT=<git program>]
set(description "")
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --tags --always --dirty
                  OUTPUT_VARIABLE description OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(description "")
  endif()
endif()
set(text "${VERSION}")
if(description)
  set(text "${VERSION} (git ${description})")
endif()
file(WRITE "${OUTPUT}.new"
  "#pragma once\n"
  "// Written at build time by cmake/WriteVersion.cmake.\n"
  "#define SV_VERSION \"${VERSION}\"\n"
  "#define SV_GIT_DESCRIPTION \"${description}\"\n"
  "#define SV_VERSION_TEXT \"${text}\"\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
