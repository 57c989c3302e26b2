# Installs the build into a temporary prefix and starts what was installed:
# nerrik-tool on the installed sample programs, and the program itself, which
# must take its database folder from XDG_DATA_HOME and write nothing into the
# prefix.
#   cmake -DBUILD=<build folder> -P InstallCheck.cmake
if(DEFINED ENV{TMPDIR})
  set(tmp "$ENV{TMPDIR}")
else()
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 10 tag)
set(root "${tmp}/nerrik-install-${tag}")
set(prefix "${root}/prefix")
set(samples "${prefix}/share/nerrik/Примеры программ")

macro(fail text)
  file(REMOVE_RECURSE "${root}")
  message(FATAL_ERROR "${text}")
endmacro()

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  fail("cmake --install failed: ${error}")
endif()

foreach(file bin/nerrik bin/nerrik-tool share/nerrik/help/index.htm share/nerrik/help/Module_MT.htm
    share/nerrik/Lectures/index.htm "share/nerrik/Примеры программ/Сложение.mnr"
    share/applications/nerrik.desktop share/icons/hicolor/48x48/apps/nerrik.png
    share/icons/hicolor/scalable/apps/nerrik.svg share/man/man1/nerrik-tool.1.gz share/doc/nerrik/copyright)
  if(NOT EXISTS "${prefix}/${file}")
    fail("not installed: ${file}")
  endif()
endforeach()

function(tool expected)
  execute_process(COMMAND "${prefix}/bin/nerrik-tool" ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
    ERROR_VARIABLE error TIMEOUT 60)
  if(NOT result EQUAL 0 OR NOT output MATCHES "${expected}")
    file(REMOVE_RECURSE "${root}")
    message(FATAL_ERROR "nerrik-tool ${ARGN}: ${result}\n${output}${error}")
  endif()
endfunction()
tool("R1: 5\n" urm run "${samples}/Сложение.mnr" R1=2 R2=3)
tool("R1: 12\n" urm run "${samples}/Умножение.mnr" R1=3 R2=4)
tool("tape: 1111\n" mt run "${samples}/Унарный инкремент.mt" --tape 111)
tool("tape: 1000\n" mt run "${samples}/Двоичный инкремент.mt" --tape 111)

# The installed program: its database goes to the user's data folder, nothing into the prefix.
file(GLOB_RECURSE before RELATIVE "${prefix}" "${prefix}/*")
set(environment env QT_QPA_PLATFORM=offscreen HOME=${root}/home XDG_DATA_HOME=${root}/data
  XDG_RUNTIME_DIR=${root}/run NERRIK_DATA=)
file(MAKE_DIRECTORY "${root}/run" "${root}/home")
execute_process(COMMAND timeout 4 ${environment} "${prefix}/bin/nerrik" OUTPUT_QUIET ERROR_QUIET)
if(NOT IS_DIRECTORY "${root}/data/nerrik")
  fail("the installed program made no data folder under XDG_DATA_HOME")
endif()

# An interpreter alone has no database: it makes no data folder.
execute_process(COMMAND timeout 3 env QT_QPA_PLATFORM=offscreen HOME=${root}/home XDG_DATA_HOME=${root}/alone
  XDG_RUNTIME_DIR=${root}/run "${prefix}/bin/nerrik" /mnr OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 124)
  fail("the installed URM interpreter did not keep running: ${result}")
endif()
if(EXISTS "${root}/alone")
  fail("the interpreter alone made a data folder")
endif()

# A bad --data: the message on the terminal, no folder made.
execute_process(COMMAND timeout 4 ${environment} "${prefix}/bin/nerrik" --data "${root}/none"
  OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT error MATCHES "nerrik: Папка данных, указанная ключом --data, не существует: ${root}/none")
  fail("no message for a missing --data folder: ${error}")
endif()
if(EXISTS "${root}/none")
  fail("a missing --data folder was made")
endif()

file(GLOB_RECURSE after RELATIVE "${prefix}" "${prefix}/*")
if(NOT before STREQUAL after)
  fail("the installed program wrote into its prefix")
endif()
file(REMOVE_RECURSE "${root}")
