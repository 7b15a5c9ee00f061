#pragma once

#include <functional>

// After the controller changed its configuration outside the pages (import, factory reset,
// factory data commands, firmware), its record is read again before anything can write from
// it. The main form does the reading; a page that sends such a command asks for it here, since
// pages do not know the form.
namespace ConfigReread
{
// bOk is false when the link ended before the record was read.
using Done = std::function<void(bool bOk)>;
using Handler = std::function<bool(Done)>;

// The form registers itself (an empty handler removes it).
void SetHandler(Handler fnHandler);
// Reads the whole record again: the pages are disabled until it is read and then refreshed.
// Returns false when there is no ready controller (fnDone is not called then).
bool Request(Done fnDone = {});
} // namespace ConfigReread

// A page that asks for the whole configuration file to be imported (the infrared projector's
// Import, whose codes live in the configuration) hands the request to the form the same way.
namespace ConfigImport
{
using Handler = std::function<void()>;

void SetHandler(Handler fnHandler);
// Returns false when no form is there to import.
bool Request();
} // namespace ConfigImport
