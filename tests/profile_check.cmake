# Test of a profile-guided build (cmake -P, BUILD set to the build folder and
# TARGETS to the profiled targets, joined by commas): every object file of
# those targets has its profile under the name the compiler looks for, so
# that a change in the objects' paths cannot leave the build optimised
# without a profile and without a word (a missing profile is no warning there).
if(NOT DEFINED BUILD OR NOT DEFINED TARGETS)
  message(FATAL_ERROR "profile_check.cmake: BUILD and TARGETS must be set")
endif()
string(REPLACE "," ";" targets "${TARGETS}")
set(checked 0)
foreach(target IN LISTS targets)
  file(GLOB_RECURSE objects RELATIVE ${BUILD} ${BUILD}/CMakeFiles/${target}.dir/*.o)
  foreach(object IN LISTS objects)
    string(REGEX REPLACE "\\.o$" ".gcda" profile_name ${object})
    string(REPLACE "/" "#" profile_name ${profile_name})
    if(NOT EXISTS ${BUILD}/pgo/profile/${profile_name})
      message(FATAL_ERROR "no profile for ${object}: pgo/profile/${profile_name} is missing")
    endif()
    math(EXPR checked "${checked} + 1")
  endforeach()
endforeach()
# The entry points and the four libraries hold well over 20 files.
if(checked LESS 20)
  message(FATAL_ERROR "only ${checked} object files found in ${BUILD}")
endif()
message(STATUS "${checked} object files, each with its profile")
