# The kordex program: main() on the utility library, with its language files beside it.
add_executable(kordex ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(kordex PRIVATE kordex_utility)

# Language files in <program folder>/language/utility, copied again whenever one changes.
file(GLOB kordex_language_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/language/utility/*.ini)
set(kordex_language_copies)
foreach(file ${kordex_language_files})
  get_filename_component(name ${file} NAME)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/language/utility/${name})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${copy}
    DEPENDS ${file}
    COMMENT "Language file ${name}")
  list(APPEND kordex_language_copies ${copy})
endforeach()
add_custom_target(kordex_language ALL DEPENDS ${kordex_language_copies})
add_dependencies(kordex kordex_language)

# The agent is started from the program folder; in the build tree it lives in agent/.
add_custom_command(TARGET kordex POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E create_symlink ${CMAKE_BINARY_DIR}/agent/lumor
          ${CMAKE_CURRENT_BINARY_DIR}/lumor)

include(GNUInstallDirs)
install(TARGETS kordex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kordex)
install(FILES ${kordex_language_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/kordex/language/utility
        COMPONENT kordex)
