# zel_static_library(NAME DIR LIBS...): a static library of every .cpp under DIR (recursively),
# except main.cpp, so adding a unit never needs a CMake change.
function(zel_static_library name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  list(APPEND _srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# zel_test(NAME DIR LABEL LIBS...): one GoogleTest program from every .cpp under DIR, with the
# shared main of tests/support; widgets run offscreen.
function(zel_test name dir label)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE zel_testmain ${ARGN})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${label}" TIMEOUT 900
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZEL_BUILD_DIR=${CMAKE_BINARY_DIR};ZEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
