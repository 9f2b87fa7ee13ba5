# Packs files into a static library holding a zlib-compressed table by id.
#   wdc_pack_resources(<target> ENTRIES <id> <file> [<id> <file> ...])
# The packer is our own small build-time tool; the library registers nothing
# by itself: a program installs the table with platform::InstallResourceTable.
add_executable(wdc_respack ${CMAKE_CURRENT_LIST_DIR}/../src/platform/tools/respack.cpp)
target_link_libraries(wdc_respack PRIVATE ZLIB::ZLIB)

function(wdc_pack_resources target)
  cmake_parse_arguments(ARG "" "SYMBOL" "ENTRIES" ${ARGN})
  if(NOT ARG_SYMBOL)
    set(ARG_SYMBOL ${target})
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  set(args)
  set(deps)
  list(LENGTH ARG_ENTRIES n)
  set(i 0)
  while(i LESS n)
    list(GET ARG_ENTRIES ${i} id)
    math(EXPR j "${i} + 1")
    list(GET ARG_ENTRIES ${j} file)
    list(APPEND args ${id} ${file})
    list(APPEND deps ${file})
    math(EXPR i "${i} + 2")
  endwhile()
  add_custom_command(OUTPUT ${out}
    COMMAND wdc_respack ${out} ${ARG_SYMBOL} ${args}
    DEPENDS wdc_respack ${deps}
    COMMENT "Packing resources of ${target}")
  add_library(${target} STATIC ${out})
  target_link_libraries(${target} PUBLIC wdc_core)
endfunction()
