// The default error handler, its message, and the report that Quit leaves on the error stream.
#pragma once

#include <string>

#include "base/error.h"
#include "base/value.h"

namespace tav {

// The one-line message of a record: "Error SUBSYSTEM/SUBCODE  Description: file".
std::string ERRORMESSAGE(const ErrorRecord& rec);

// The default handler. Settles a few errors silently (zero divisor with substitute,
// lock failure with retry, a sharing-violation open error or an append-lock failure
// with default, which also sets NETERR); shows every other one in an alert offering
// Quit and, as the record allows, Retry and Default. Returns true (retry), false
// (default) or the substituted value; Quit writes the report, sets the error level
// to 1 and ends the run (throws RunEnd).
Value DEFERROR(ErrorRecord& rec);

// Installs DEFERROR as the error handler.
void ERRORSYS();

}  // namespace tav
