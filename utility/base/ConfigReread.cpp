#include "utility/base/ConfigReread.h"

#include <utility>

namespace
{
ConfigReread::Handler& TheHandler()
{
    static ConfigReread::Handler s_fnHandler;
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
