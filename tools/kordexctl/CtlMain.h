#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "link/LinkTiming.h"

// kordexctl as a function: the arguments after the program name, the output and error streams
// and whether standard error is a terminal (progress bars) or not (plain lines). Returns the
// exit status; on failure one line "kordexctl: reason" goes to err. timing: the links' own waits
// (tests that count frames give unhurried ones).
int KordexCtlMain(const std::vector<std::string>& vArgs, std::ostream& out, std::ostream& err,
                  bool bTerminal, const stLinkTiming& timing = {});
