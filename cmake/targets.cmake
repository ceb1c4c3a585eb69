# One folder is one target, made of every source file in and below it.

function(qx_folder_sources result)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp *.h)
  set(${result} ${sources} PARENT_SCOPE)
endfunction()

# qx_add_library(<name> [PIXELS] [PUBLIC <target>...] [PRIVATE <target>...])
#
# A static library whose headers are included relative to QX_INCLUDE_ROOT. PIXELS marks code
# that loops over images: optimised builds vectorise it.
function(qx_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg PIXELS "" "PUBLIC;PRIVATE")
  qx_folder_sources(sources)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${QX_INCLUDE_ROOT})
  target_link_libraries(${name} PUBLIC qx_common ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  if(arg_PIXELS)
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O3>)
  endif()
endfunction()

# Gives a shared library or plug-in the file name <file>.so and makes it resolve all it uses.
function(qx_name_shared_library name file)
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${file})
  target_link_options(${name} PRIVATE LINKER:--no-undefined LINKER:--exclude-libs,ALL)
endfunction()

# qx_add_test(<name> [LINK <target>...] [LOADS <target>...])
#
# A GoogleTest program. LOADS names what it loads or starts at run time.
function(qx_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK;LOADS")
  qx_folder_sources(sources)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE qx_test_support ${arg_LINK})
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  if(arg_LOADS)
    add_dependencies(${name} ${arg_LOADS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300)
endfunction()

# Adds those of the listed folders that hold a target.
function(qx_add_folders)
  foreach(folder IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()
