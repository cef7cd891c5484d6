# The install as a user gets it, moved after installing: every program answers --version with this version,
# the game plays on the installed data set when started from / and volley-data checks it, and without that data set it stops with
# status 1 naming where it looked.
#   cmake -DBUILD_DIR=<build> -DVERSION=x.y.z -DGAMESDIR=games -DBINDIR=bin -DGAMEDATADIR=share/games/skyvolley
#         -P InstallTest.cmake
# Outside the build folder: a program there would fall back to the source tree's data set.
execute_process(COMMAND mktemp -d --tmpdir sv-install-XXXXXX OUTPUT_VARIABLE root OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot make a temporary folder")
endif()
function(fail text)
  file(REMOVE_RECURSE ${root})
  message(FATAL_ERROR "${text}")
endfunction()
file(MAKE_DIRECTORY ${root}/home/config ${root}/home/data ${root}/player)
# The programs never see the real user's settings or files.
set(env ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${root}/home/config XDG_DATA_HOME=${root}/home/data)

function(run)
  cmake_parse_arguments(RUN "" "EXPECT" "COMMAND" ${ARGN})
  execute_process(COMMAND ${env} ${RUN_COMMAND} WORKING_DIRECTORY / RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT status STREQUAL RUN_EXPECT)
    fail("${RUN_COMMAND}: status ${status}, expected ${RUN_EXPECT}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${root}/installed
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("cmake --install failed: ${err}")
endif()
file(RENAME ${root}/installed ${root}/moved)
set(prefix ${root}/moved)

foreach(program ${GAMESDIR}/volley ${BINDIR}/volley-data ${BINDIR}/volley-server)
  get_filename_component(name ${program} NAME)
  run(COMMAND ${prefix}/${program} --version EXPECT 0)
  if(NOT out MATCHES "^${name} ${VERSION}( \\(git [^)]+\\))?\n$")
    fail("${name} --version printed '${out}'")
  endif()
endforeach()

run(COMMAND ${prefix}/${GAMESDIR}/volley --headless --frames 30 --offline --data-dir ${root}/player EXPECT 0)

# From / (no resources/ there) the designers' tool checks the installed data set.
run(COMMAND ${prefix}/${BINDIR}/volley-data check EXPECT 0)
string(FIND "${out}" "check ${prefix}/${GAMEDATADIR}: " at)
if(at EQUAL -1)
  fail("volley-data check did not check the installed data set: ${out}")
endif()

file(RENAME ${prefix}/${GAMEDATADIR} ${root}/data-set-moved-away)
run(COMMAND ${prefix}/${GAMESDIR}/volley --headless --frames 30 --offline --data-dir ${root}/player EXPECT 1)
string(FIND "${err}" "data set is not in ${prefix}/${GAMEDATADIR}" at)
if(at EQUAL -1)
  fail("the missing data set's message does not name where the game looked: ${err}")
endif()
file(REMOVE_RECURSE ${root})
