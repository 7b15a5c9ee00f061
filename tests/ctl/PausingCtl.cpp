// kordexctl for the tests that kill a backup run half-way: the shipped program's main with the
// repository writer's stage hook set. With KORDEXCTL_TEST_PAUSE=STAGE ("before-ref",
// "after-ref", "checkout") the program stops itself there (SIGSTOP), for its parent to see,
// then kill or continue it.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/kordexctl/CtlGitStore.h"
#include "tools/kordexctl/CtlMain.h"

int main(int argc, char** argv)
{
    CtlGit::SetStageHook(
        [](const char* pszStage)
        {
            const char* pszPause = std::getenv("KORDEXCTL_TEST_PAUSE");
            if (pszPause != nullptr && std::strcmp(pszPause, pszStage) == 0)
                ::raise(SIGSTOP);
        });
    const std::vector<std::string> vArgs(argv + 1, argv + argc);
    return KordexCtlMain(vArgs, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
