#pragma once

#include <string_view>

// The client side of a program's own local socket (InstanceName.h): the utility's second start
// and the agent's "Open" ask the running utility to show its window through it.
namespace InstanceClient
{
// Asks the program with this window title to show its window; true when it answered that it
// did. Each step (connect, send, each read) waits at most nTimeoutMs.
bool AskToShow(std::string_view title, int nTimeoutMs = 1000);
} // namespace InstanceClient
