# Profile-guided optimisation of a Release build made with g++.
#
# The programs' hot paths are a long chain of small branches per script line
# (which command, which macro, which colour), and the compiler lays them out
# far better when it knows which way they go. So a Release build first makes
# an instrumented copy of the programs in pgo/build of the build folder (the
# same sources and options, with -fprofile-generate), runs it on a training
# set in pgo/training (cmake/pgo_training.cmake: the bundled examples, a
# generated script and a generated colour file), and then compiles the
# programs' own libraries with the profile it recorded in pgo/profile. The
# training set is made by the benchmark's generator with another seed, so
# the profile is never that of a measured input.
#
# It is asked for with -DZYN_PGO=ON and applies to a Release build made with
# g++ that is no cross, sanitizer or fuzz build (a cross build's programs
# cannot run on the building machine). The test is made at every configure,
# so that a build folder switched to another type is built plainly.
# ZYN_PGO_GENERATE is set by the outer build for the instrumented one only.

option(ZYN_PGO "Optimise a Release build made with g++ from a profile of a training run" OFF)
set(ZYN_PGO_GENERATE "" CACHE PATH "Internal: the folder where the instrumented build writes its profile")
mark_as_advanced(ZYN_PGO_GENERATE)
set(zyn_pgo_active OFF)
if(ZYN_PGO AND NOT ZYN_PGO_GENERATE AND CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND NOT CMAKE_CROSSCOMPILING AND NOT ZYN_SANITIZE AND NOT ZYN_FUZZ)
  set(zyn_pgo_active ON)
endif()

# The targets that the profile covers: the programs and the libraries they
# are made of (the tests and the benchmark link these and keep their own code
# as it is).
set(zyn_pgo_libraries zyn_console zyn_interpreter zyn_tester)
if(viewer_src)
  list(APPEND zyn_pgo_libraries zyn_viewer)
endif()
set(zyn_pgo_programs zyntest tintview)

# The names of the profile's files are made from the object files' paths
# below the build folder, so that the instrumented and the optimised build,
# each in its own folder, find the same names.
if(ZYN_PGO_GENERATE)
  foreach(target IN LISTS zyn_pgo_libraries zyn_pgo_programs)
    target_compile_options(${target} PRIVATE -fprofile-generate=${ZYN_PGO_GENERATE}
                                             -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  endforeach()
  foreach(target IN LISTS zyn_pgo_programs)
    target_link_options(${target} PRIVATE -fprofile-generate=${ZYN_PGO_GENERATE})
  endforeach()
elseif(zyn_pgo_active)
  include(ExternalProject)
  set(zyn_pgo_dir ${CMAKE_BINARY_DIR}/pgo)
  set(zyn_pgo_profile ${zyn_pgo_dir}/profile)
  set(zyn_pgo_build ${zyn_pgo_dir}/build)
  # The instrumented build, made again (as far as its sources changed) on
  # every build of the optimised one. It is compiled with the same options,
  # or the profile would not match the code. Under make it shares the outer make's
  # jobs; a build tool of another kind gets the build's own command.
  set(zyn_pgo_targets zyntest tintview make_bench_inputs)
  if(CMAKE_GENERATOR MATCHES "Make")
    set(zyn_pgo_build_command $(MAKE) ${zyn_pgo_targets})
  else()
    set(zyn_pgo_build_command ${CMAKE_COMMAND} --build ${zyn_pgo_build} --target ${zyn_pgo_targets})
  endif()
  ExternalProject_Add(zyn_pgo_instrumented
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${zyn_pgo_build}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
               -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
               -DCMAKE_CXX_FLAGS_RELEASE=${CMAKE_CXX_FLAGS_RELEASE}
               -DZYN_WERROR=${ZYN_WERROR}
               -DZYN_TESTS=OFF
               -DZYN_PGO=OFF
               -DZYN_PGO_GENERATE=${zyn_pgo_profile}
    BUILD_COMMAND ${zyn_pgo_build_command}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${zyn_pgo_build}/zyntest ${zyn_pgo_build}/tintview ${zyn_pgo_build}/bench/make_bench_inputs)
  # The training run, again whenever an instrumented program changed; it
  # starts from an empty profile, since the counts of every run add up.
  set(zyn_pgo_stamp ${zyn_pgo_profile}.stamp)
  add_custom_command(
    OUTPUT ${zyn_pgo_stamp}
    COMMAND ${CMAKE_COMMAND} -DZYNTEST=${zyn_pgo_build}/zyntest -DTINTVIEW=${zyn_pgo_build}/tintview
            -DMAKE_INPUTS=${zyn_pgo_build}/bench/make_bench_inputs -DEXAMPLES=${PROJECT_SOURCE_DIR}/examples
            -DPROFILE=${zyn_pgo_profile} -DTRAINING=${zyn_pgo_dir}/training -DSTAMP=${zyn_pgo_stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/pgo_training.cmake
    DEPENDS ${zyn_pgo_build}/zyntest ${zyn_pgo_build}/tintview ${zyn_pgo_build}/bench/make_bench_inputs
            ${PROJECT_SOURCE_DIR}/cmake/pgo_training.cmake
    COMMENT "Training run of the instrumented programs (profile-guided optimisation)"
    VERBATIM)
  add_custom_target(zyn_pgo_profile DEPENDS ${zyn_pgo_stamp})
  add_dependencies(zyn_pgo_profile zyn_pgo_instrumented)
  foreach(target IN LISTS zyn_pgo_libraries zyn_pgo_programs)
    add_dependencies(${target} zyn_pgo_profile)
    # A file that the training never reached has no profile and is compiled
    # as usual; so is a function whose code changed since the profile (the
    # training runs again before the next build in any case).
    target_compile_options(${target} PRIVATE -fprofile-use=${zyn_pgo_profile} -fprofile-partial-training
                                             -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Wno-missing-profile
                                             -Wno-error=coverage-mismatch)
  endforeach()
  # The linker's map of each program names the library objects it links,
  # for the test that each of them has its profile (tests/profile_check.cmake).
  foreach(target IN LISTS zyn_pgo_programs)
    target_link_options(${target} PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/${target}.map)
  endforeach()
endif()
