# The data the tests and benchmarks read, all of it the project's own: the
# golden streams are carried in tests/data/vectors; the benchmark corpus is
# laid out in the build folder from files of Debian's packages and a few
# carried ones (tests/data/corpus/README.md), each checked against its hash.
set(TARN_VECTORS_DIR ${CMAKE_SOURCE_DIR}/tests/data/vectors)
set(TARN_CORPUS_DIR ${CMAKE_BINARY_DIR}/corpus)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_corpus ${CMAKE_SOURCE_DIR}/tests/data/corpus)
file(GLOB_RECURSE _carried ${_corpus}/program/* ${_corpus}/text/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/corpus.stamp
  COMMAND ${Python3_EXECUTABLE} ${_corpus}/assemble ${TARN_CORPUS_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/corpus.stamp
  DEPENDS ${_corpus}/assemble ${_corpus}/SOURCES.tsv ${_carried}
  COMMENT "Laying out the benchmark corpus"
  VERBATIM)
add_custom_target(tarn_corpus ALL DEPENDS ${CMAKE_BINARY_DIR}/corpus.stamp)

# tarn_use_test_data(TARGET): where the target finds the data, and the corpus
# laid out before it is built.
function(tarn_use_test_data target)
  target_compile_definitions(${target} PRIVATE
    TARN_VECTORS_DIR="${TARN_VECTORS_DIR}" TARN_CORPUS_DIR="${TARN_CORPUS_DIR}")
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(${target} tarn_corpus)
endfunction()
