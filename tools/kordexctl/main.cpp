/*
 * Hands the arguments after the program name to KordexCtlMain and returns its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/kordexctl/CtlMain.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> vArgs(argv + 1, argv + argc);
    return KordexCtlMain(vArgs, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
