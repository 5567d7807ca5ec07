// The class table and the command processor `spcpp`.
//
// A command line is a class name (or "%o") followed by pairs of a parameter
// name written with a leading "-" and its value.  A parameter without a value
// is a query; values come from the line or, printf-like, from the variadic
// arguments ("%i" int, "%f" double, "%o" pointer, "%s" text).
#pragma once

#include <cstdarg>
#include <cstddef>

#include "core/ZR_param.h"

extern "C" {
// The class table, ended by an entry whose name is null.
extern ZR_EXPORT const ZR_class __ZR[];
// Text after the class name of the line being constructed, or null.
extern ZR_EXPORT char* ZR_specialobject;
}

enum {
  ZR_EXEC_TEXT = 1,   // write results as text into the caller's buffer
  ZR_EXEC_STORE = 2,  // store results through pointers from the arguments
};

// Runs a command in store mode.  Returns an error code.
extern "C" ZR_EXPORT ZR_error spcpp(char* command, ...);

// The core.  In text mode `*size` gives the buffer's size in bytes on entry
// and the number of characters written on success.
extern "C" ZR_EXPORT ZR_error spcpp_exec(int flags, char* command, char* text, int* size, va_list* args);

// The same core over another class table (tests register their own classes).
ZR_error spcpp_exec_with(const ZR_class* classes, int flags, char* command, char* text, int* size, va_list* args);

// True while a handler runs on a value that the caller passed as a variadic
// argument ("%i", "%f", "%o", "%s"); false for a value written in the line.
// A hexadecimal number written in a line and a pointer passed as "%o" are
// both type 5: a handler that keeps a raw pointer trusts only the caller's.
bool ZR_valueFromCaller();

// Looks a parameter up through a table and its base chain; null if absent.
ZR_handler ZR_findParam(const ZR_param* table, const char* name);
