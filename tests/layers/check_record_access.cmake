# Pages, their kit and the window reach the record through the catalogue alone: no pointer into
# the registers, no status byte taken by its index, no register address written out. Comments
# may name addresses. Run with -DROOT=<source folder>.
# The same check keeps the controller's facts in their tables below the pages (see the end).
set(folders utility/pages utility/base utility/shell)
set(hex "[0-9A-Fa-f]")
# One expression: a list of them would be joined at their unbalanced brackets.
set(pattern "RegisterPtr|[bB]y(Live)?Status\\[|Status\\(\\)\\[|(^|[^0-9A-Za-z_])0x${hex}${hex}${hex}${hex}([^0-9A-Za-z_]|$)")
set(found "")
foreach(folder ${folders})
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(code MATCHES "${pattern}")
        file(RELATIVE_PATH name ${ROOT} ${file})
        string(APPEND found "${name}:${number}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
# Protocol bits are named where the protocol states them: a page tests no status or level bit
# written out (the mute bit, an IR status, the factory-data bit). A byte's all-bits 0xFF and
# 0x00 are no protocol facts.
set(bit_pattern "([&|^]|[=!]=)[ ]*0x${hex}${hex}([^0-9A-Za-z_]|$)")
foreach(folder ${folders})
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX REPLACE "//.*$" "" code "${line}")
      string(REGEX REPLACE "0x[fF][fF]|0x00" "" code "${code}")
      if(code MATCHES "${bit_pattern}")
        file(RELATIVE_PATH name ${ROOT} ${file})
        string(APPEND found "${name}:${number}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Record bytes reached around the catalogue:\n${found}")
endif()

# Below the pages, command codes and register addresses are stated in the command, status and
# register tables (protocol/catalog/ and files whose names end in "Table") and taken from there:
# no command code as a case label or handed to a frame builder, no register address written
# out.
set(core_folders protocol link tools)
# A register address is any four-digit literal of the register space 0x0000..0x37FF (and the
# end marker 0xA000); masks such as 0xFFFF and the other four-digit values above it are no
# addresses.
set(core_pattern "case 0x${hex}${hex}:|(SendSimple|Build|BuildRequest|BuildAnswer|Answer|StatusFrame|InjectUnsolicited)[(]0x|(^|[^0-9A-Za-z_])0x([0-2]${hex}|3[0-7])${hex}${hex}([^0-9A-Za-z_]|$)|0x[aA]000")
set(core_found "")
foreach(folder ${core_folders})
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(file ${files})
    file(RELATIVE_PATH name ${ROOT} ${file})
    get_filename_component(stem ${file} NAME_WE)
    if(name MATCHES "^protocol/catalog/" OR stem MATCHES "Table$")
      continue()
    endif()
    file(STRINGS ${file} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(code MATCHES "${core_pattern}")
        string(APPEND core_found "${name}:${number}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(core_found)
  message(FATAL_ERROR "Command codes or register addresses written out beside the tables:\n${core_found}")
endif()
