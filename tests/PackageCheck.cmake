# Makes the Debian package of the build in a temporary folder and lets lintian
# judge it: no error is allowed.
#   cmake -DBUILD=<build folder> -DCPACK=<cpack> -P PackageCheck.cmake
if(DEFINED ENV{TMPDIR})
  set(tmp "$ENV{TMPDIR}")
else()
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 10 tag)
set(root "${tmp}/nerrik-package-${tag}")

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is missing (scripts/debian-packages.txt lists it)")
endif()
execute_process(COMMAND "${CPACK}" -G DEB -B "${root}" --config "${BUILD}/CPackConfig.cmake"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
file(GLOB packages "${root}/*.deb")
if(NOT result EQUAL 0 OR NOT packages)
  file(REMOVE_RECURSE "${root}")
  message(FATAL_ERROR "cpack failed:\n${output}${error}")
endif()
execute_process(COMMAND "${LINTIAN}" --fail-on error ${packages}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
file(REMOVE_RECURSE "${root}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian found errors:\n${output}${error}")
endif()
