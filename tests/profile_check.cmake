# Test of a profile-guided build (cmake -P, BUILD set to the build folder,
# TARGETS to the profiled targets and PROGRAMS to the programs among them,
# each list joined by commas): every object file that the programs link has
# its profile under the name the compiler looks for, so that a change in the
# objects' paths cannot leave the build optimised without a profile and
# without a word (a missing profile is no warning there). Which objects of
# the libraries a program links is read from its linker map (BUILD/NAME.map):
# one that no program calls is not linked, and has no profile to have.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED BUILD OR NOT DEFINED TARGETS OR NOT DEFINED PROGRAMS)
  message(FATAL_ERROR "profile_check.cmake: BUILD, TARGETS and PROGRAMS must be set")
endif()
string(REPLACE "," ";" targets "${TARGETS}")
string(REPLACE "," ";" programs "${PROGRAMS}")
set(linked "")
foreach(program IN LISTS programs)
  if(NOT EXISTS ${BUILD}/${program}.map)
    message(FATAL_ERROR "no linker map ${BUILD}/${program}.map")
  endif()
  file(STRINGS ${BUILD}/${program}.map members REGEX "lib[a-z_]+\\.a\\([^)]+\\.o\\)")
  foreach(line IN LISTS members)
    string(REGEX MATCH "lib[a-z_]+\\.a\\([^)]+\\.o\\)" member "${line}")
    list(APPEND linked "${member}")
  endforeach()
endforeach()
set(checked 0)
foreach(target IN LISTS targets)
  file(GLOB_RECURSE objects RELATIVE ${BUILD} ${BUILD}/CMakeFiles/${target}.dir/*.o)
  foreach(object IN LISTS objects)
    if(NOT target IN_LIST programs)
      get_filename_component(name ${object} NAME)
      if(NOT "lib${target}.a(${name})" IN_LIST linked)
        continue()
      endif()
    endif()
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
