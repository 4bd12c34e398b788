# The training run of the instrumented programs (cmake -P; see
# cmake/profile_guided.cmake). Runs, in the folder TRAINING:
#   - zyntest on each bundled example (copied there: a run writes a .LOG file
#     beside its script), and its --check on them;
#   - zyntest on a generated script of 200,000 lines;
#   - tintview on a generated colour file of 20 MB, on the screen and as a
#     web page (--html).
# The inputs are made with a seed of their own, not the benchmark's. Every
# run has standard input and output on files, as a run whose keys have
# ended; colours on and a UTF-8 locale, as on a terminal. A run's exit status
# is not looked at (an example may end on a script error on purpose); a
# training that leaves no profile fails the build.
foreach(var ZYNTEST TINTVIEW MAKE_INPUTS EXAMPLES PROFILE TRAINING STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "pgo_training.cmake: ${var} is not set")
  endif()
endforeach()

set(ENV{LC_ALL} C.UTF-8)
file(REMOVE_RECURSE ${PROFILE} ${TRAINING})
file(MAKE_DIRECTORY ${TRAINING})
set(seed 20261224)

function(make_input kind size file)
  execute_process(COMMAND ${MAKE_INPUTS} ${kind} ${size} ${file} ${seed} RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pgo_training.cmake: cannot make ${file}")
  endif()
endfunction()

function(train)
  execute_process(COMMAND ${ARGN} INPUT_FILE /dev/null OUTPUT_FILE ${TRAINING}/output.txt
                  ERROR_FILE ${TRAINING}/errors.txt WORKING_DIRECTORY ${TRAINING})
endfunction()

file(GLOB examples ${EXAMPLES}/*.zyn)
foreach(example IN LISTS examples)
  get_filename_component(name ${example} NAME)
  file(COPY ${example} DESTINATION ${TRAINING})
  train(${ZYNTEST} --no-delay --seed=1 --color=always ${TRAINING}/${name})
  train(${ZYNTEST} --check ${TRAINING}/${name})
endforeach()

make_input(script 200000 ${TRAINING}/training.zyn)
train(${ZYNTEST} --no-delay --seed=1 --color=always ${TRAINING}/training.zyn)
make_input(colour 20000000 ${TRAINING}/training.txt)
train(${TINTVIEW} --no-delay --color=always ${TRAINING}/training.txt)
train(${TINTVIEW} --html ${TRAINING}/training.txt)

file(GLOB_RECURSE profile_files ${PROFILE}/*.gcda)
if(NOT profile_files)
  message(FATAL_ERROR "pgo_training.cmake: the training left no profile in ${PROFILE}")
endif()
# The inputs go: the profile is all that the build needs.
file(REMOVE_RECURSE ${TRAINING})
file(TOUCH ${STAMP})
