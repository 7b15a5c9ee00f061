# Pages, their kit and the window reach the record through the catalogue alone: no pointer into
# the registers, no status byte taken by its index, no register address written out. Comments
# may name addresses. Run with -DROOT=<source folder>.
# The same check keeps the controller's facts in their tables below the pages (see the end).
set(hex "[0-9A-Fa-f]")

# Appends "file:line: text" to the variable out for every line of the .h and .cpp files under
# the folders whose code (comments left out, then every match of strip removed) matches
# pattern. With skip_tables the tables themselves (protocol/catalog/ and files whose names end
# in "Table") are not read. Patterns are one expression each: a list of them would be joined
# at their unbalanced brackets.
function(scan_lines out folders pattern strip skip_tables)
  set(found "${${out}}")
  foreach(folder ${folders})
    file(GLOB_RECURSE files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
    foreach(file ${files})
      file(RELATIVE_PATH name ${ROOT} ${file})
      get_filename_component(stem ${file} NAME_WE)
      if(skip_tables AND (name MATCHES "^protocol/catalog/" OR stem MATCHES "Table$"))
        continue()
      endif()
      file(STRINGS ${file} lines)
      set(number 0)
      foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        string(REGEX REPLACE "//.*$" "" code "${line}")
        if(strip)
          string(REGEX REPLACE "${strip}" "" code "${code}")
        endif()
        if(code MATCHES "${pattern}")
          string(APPEND found "${name}:${number}: ${line}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(folders "utility/pages;utility/base;utility/shell")
set(found "")
scan_lines(found "${folders}"
  "RegisterPtr|[bB]y(Live)?Status\\[|Status\\(\\)\\[|(^|[^0-9A-Za-z_])0x${hex}${hex}${hex}${hex}([^0-9A-Za-z_]|$)"
  "" FALSE)
# Protocol bits are named where the protocol states them: a page tests no status or level bit
# written out (the mute bit, an IR status, the factory-data bit). A byte's all-bits 0xFF and
# 0x00 are no protocol facts.
scan_lines(found "${folders}" "([&|^]|[=!]=)[ ]*0x${hex}${hex}([^0-9A-Za-z_]|$)"
  "0x[fF][fF]|0x00" FALSE)
if(found)
  message(FATAL_ERROR "Record bytes reached around the catalogue:\n${found}")
endif()

# Below the pages, command codes and register addresses are stated in the command, status and
# register tables (protocol/catalog/ and files whose names end in "Table") and taken from there:
# no command code as a case label or handed to a frame builder, no register address written
# out. A register address is any four-digit literal of the register space 0x0000..0x37FF (and
# the end marker 0xA000); masks such as 0xFFFF and the other four-digit values above it are no
# addresses.
set(core_found "")
scan_lines(core_found "protocol;link;tools"
  "case 0x${hex}${hex}:|(SendSimple|Build|BuildRequest|BuildAnswer|Answer|StatusFrame|InjectUnsolicited)[(]0x|(^|[^0-9A-Za-z_])0x([0-2]${hex}|3[0-7])${hex}${hex}([^0-9A-Za-z_]|$)|0x[aA]000"
  "" TRUE)
if(core_found)
  message(FATAL_ERROR "Command codes or register addresses written out beside the tables:\n${core_found}")
endif()
