# The programs' version: PROJECT_VERSION (project() in CMakeLists.txt is the one place it is set), plus the
# git description when built from a checkout. Defines sv_version_header, which writes
# ${SV_GENERATED_DIR}/sv_version.h on every build (see WriteVersion.cmake).
set(SV_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${SV_GENERATED_DIR})
find_package(Git QUIET)
add_custom_target(sv_version_header
  COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DOUTPUT=${SV_GENERATED_DIR}/sv_version.h -DGIT=${GIT_EXECUTABLE}
          -P ${CMAKE_CURRENT_LIST_DIR}/WriteVersion.cmake
  BYPRODUCTS ${SV_GENERATED_DIR}/sv_version.h
  COMMENT "Version header"
  VERBATIM)
