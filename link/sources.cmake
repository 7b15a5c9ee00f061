# The device links: serial port, serial transport, network transport, and the event loop that
# programs without a GUI drive them with.
add_library(kordex_link STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AddressCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnswerScan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameSender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReplyTimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerialPort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KordexComm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KordexSock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinkFlow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinkSession.cpp
)
target_link_libraries(kordex_link PUBLIC kordex_protocol kordex_common PkgConfig::SERIALPORT)
