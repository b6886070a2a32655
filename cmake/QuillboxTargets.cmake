# Folder libraries are globbed so that adding a file needs no edit here.
function(qb_sources_of out folder want_ui)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  set(result)
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/${folder} ${f})
    # The programs' own files, and the XML wrapper, which is a library of its own (qb_xml).
    if(rel MATCHES "^cli/" OR rel STREQUAL "main.cpp" OR rel MATCHES "^uXmlHelper\\.")
      continue()
    endif()
    if(rel MATCHES "^ui/")
      if(want_ui)
        list(APPEND result ${f})
      endif()
    elseif(NOT want_ui)
      list(APPEND result ${f})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(qb_add_core name folder)
  qb_sources_of(srcs ${folder} FALSE)
  if(NOT srcs)
    message(FATAL_ERROR "${name}: ${folder}/ has no code for this library")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  target_compile_definitions(${name} PUBLIC
    QB_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} QB_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    QB_VERSION_PATCH=${PROJECT_VERSION_PATCH})
endfunction()

function(qb_add_ui name folder)
  qb_sources_of(srcs ${folder} TRUE)
  if(NOT srcs)
    message(FATAL_ERROR "${name}: ${folder}/ has no code for this library")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/${folder}/ui)
  target_link_libraries(${name} PUBLIC Qt6::Widgets Qt6::WebEngineWidgets ${ARGN})
endfunction()

# tests/<folder>/tst_x.cpp links that folder's core library (or, for a folder of tests without
# a library of its own, the library named after the folder); tests/<folder>/ui/tst_x.cpp its
# widget library and runs offscreen. Every test gets a private HOME.
function(qb_add_tests folder)
  set(core_library qb_${folder})
  if(ARGC GREATER 1)
    set(core_library ${ARGV1})
  endif()
  file(GLOB core_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/tst_*.cpp)
  file(GLOB ui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/ui/tst_*.cpp)
  # One target per folder builds all its tests, so a partial build (the sanitizer run) can ask for them.
  add_custom_target(tests_${folder})
  foreach(t IN LISTS core_tests ui_tests)
    get_filename_component(base ${t} NAME_WE)
    set(target ${folder}_${base})
    list(FIND ui_tests ${t} is_ui)
    add_executable(${target} ${t})
    add_dependencies(tests_${folder} ${target})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QB_PROGRAM_DIR})
    if(is_ui EQUAL -1)
      target_link_libraries(${target} PRIVATE ${core_library} Qt6::Test)
    else()
      target_link_libraries(${target} PRIVATE qb_${folder}_ui Qt6::Test)
    endif()
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    # Qt Test defines the absolute build and source folders for QFINDTESTDATA, which no test here
    # uses; left in, they differ in every clone, and no clone could reuse a test's compile from
    # the compiler cache.
    target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
    add_dependencies(${target} qb_program_folder)
    # Shell tests start the real programs; install tests install everything the build makes.
    foreach(program quillbox quillbox-build quillbox-mediaprobe qb_desktop_icons)
      if(folder MATCHES "^(shell|builder|install)$" AND TARGET ${program})
        add_dependencies(${target} ${program})
      endif()
    endforeach()
    add_test(NAME ${target} COMMAND ${target})
    set(home ${CMAKE_BINARY_DIR}/testhome/${target})
    file(MAKE_DIRECTORY ${home} ${home}/tmp ${home}/run)
    # Qt ignores a runtime folder that others may read.
    file(CHMOD ${home}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(asan_options detect_leaks=1)
    if(NOT is_ui EQUAL -1)
      # Window tests may start the web engine, whose Chromium frees some objects with another
      # size than it allocated them with; that check would stop them in code that is not ours.
      set(asan_options ${asan_options}:new_delete_type_mismatch=0)
    endif()
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_RUNTIME_DIR=${home}/run;TMPDIR=${home}/tmp;LC_ALL=C.UTF-8;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;ASAN_OPTIONS=${asan_options}"
      TIMEOUT 600)
  endforeach()
endfunction()
