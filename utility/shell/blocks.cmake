# Interface texts and fonts, shared by the main form and the pages.
target_sources(kordex_utility PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LangText.h
  ${CMAKE_CURRENT_LIST_DIR}/LangText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiFonts.h
  ${CMAKE_CURRENT_LIST_DIR}/UiFonts.cpp
)
