// User-level file operations: FOPEN, FCREATE, FREAD, FWRITE, FCLOSE, FERASE and FERROR.
//
// Each checks its arguments, makes one call into the file layer and returns a plain
// value; a failure is reported through the result and the FERROR code, which only these
// operations set. Only FOPEN given a name that is not text raises an error.
#pragma once

#include "base/value.h"

namespace tav {

// Opens an existing file with the low 16 bits of the mode word (absent: 0, read only,
// shared). Returns the handle or -1. A name that is not text raises "BASE" 1/2021
// "Argument error" with the call's arguments and no answer allowed, so the handler
// ends the run (RunEnd); no handle is returned.
Value FOPEN(const Value& name);
Value FOPEN(const Value& name, const Value& mode);
// Creates the file, or empties an existing one (attributes absent: 0). Handle or -1.
Value FCREATE(const Value& name, const Value& attr = Value());
// Reads up to count bytes into the text variable, from its first byte, without
// changing its length; bytes beyond those read keep their values. byRef is the
// variable passed by reference, nullptr when the text was passed by value (nothing is
// read then). A count above the length of the text plus one reads nothing; a count of
// the length plus one reads the length, never a byte past the text. Returns the count
// read.
Value FREAD(const Value& handle, Value* byRef, const Value& count);
// Writes the text, or its first count bytes when a smaller count is given (compared as
// unsigned). Writing 0 bytes cuts the file at the current position. Returns the count
// written.
Value FWRITE(const Value& handle, const Value& text);
Value FWRITE(const Value& handle, const Value& text, const Value& count);
// Closes the handle: true when it closed without error.
Value FCLOSE(const Value& handle);
// Deletes the file: 0 on success, -1 otherwise.
Value FERASE(const Value& name);
// The code the last of these operations left.
Value FERROR();

}  // namespace tav
