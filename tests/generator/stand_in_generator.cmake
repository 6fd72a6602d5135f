# cmake -D WRITE=<bytes> -P stand_in_generator.cmake --digits N --output FILE ...
#
# A generator that succeeds but writes WRITE (the right first digits, too few
# of them) whatever --digits asks for: check_generator.cmake must refuse it.

foreach(i RANGE ${CMAKE_ARGC})
  if(CMAKE_ARGV${i} STREQUAL "--output")
    math(EXPR next "${i} + 1")
    file(WRITE "${CMAKE_ARGV${next}}" "${WRITE}")
  endif()
endforeach()
