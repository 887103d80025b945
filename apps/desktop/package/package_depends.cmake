# Read by cpack when it makes the package: declares each library the programs open themselves
# (TV_OPENED_PACKAGES) unless one they link, whose package dpkg-shlibdeps names with its
# version, already brings it; a package named twice in Depends is a fault.
set(linked_patterns "")
foreach(program IN LISTS TV_PACKAGED_PROGRAMS)
  execute_process(COMMAND ${TV_READELF} -d ${program} OUTPUT_VARIABLE dynamic
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the libraries ${program} links")
  endif()
  string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
  foreach(entry IN LISTS needed)
    string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "*/\\1" pattern "${entry}")
    list(APPEND linked_patterns ${pattern})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES linked_patterns)
execute_process(COMMAND dpkg-query -S ${linked_patterns} OUTPUT_VARIABLE owners ERROR_QUIET)
string(REGEX MATCHALL "(^|\n)[^:, \n]+" linked_packages "${owners}")
list(TRANSFORM linked_packages STRIP)

set(declared "")
foreach(package IN LISTS TV_OPENED_PACKAGES)
  list(FIND linked_packages ${package} linked)
  if(linked EQUAL -1)
    list(APPEND declared ${package})
  endif()
endforeach()
list(JOIN declared ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
