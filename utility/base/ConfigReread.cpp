/*
 * Keeps one process-wide handler for each of two requests, reread and import, and passes a request
 * on to whichever handler was set last.
 */
#include "utility/base/ConfigReread.h"

#include <utility>

namespace
{
ConfigReread::Handler& TheHandler()
{
    // Built on first use, so it exists however early a handler is set.
    static ConfigReread::Handler s_fnHandler;
    return s_fnHandler;
}

ConfigImport::Handler& TheImportHandler()
{
    static ConfigImport::Handler s_fnHandler;
    return s_fnHandler;
}
} // namespace

void ConfigReread::SetHandler(Handler fnHandler)
{
    TheHandler() = std::move(fnHandler);
}

bool ConfigReread::Request(Done fnDone)
{
    const Handler& fnHandler = TheHandler();
    return fnHandler ? fnHandler(std::move(fnDone)) : false;
}

void ConfigImport::SetHandler(Handler fnHandler)
{
    TheImportHandler() = std::move(fnHandler);
}

bool ConfigImport::Request()
{
    const Handler& fnHandler = TheImportHandler();
    if (!fnHandler)
        return false;
    // The handler reports no result, so true means only that it was called.
    fnHandler();
    return true;
}
