#pragma once

#include <ostream>
#include <string>
#include <vector>

// kordexctl as a function: the arguments after the program name, the output and error streams
// and whether standard error is a terminal (progress bars) or not (plain lines). Returns the
// exit status; on failure one line "kordexctl: reason" goes to err.
int KordexCtlMain(const std::vector<std::string>& vArgs, std::ostream& out, std::ostream& err,
                  bool bTerminal);
