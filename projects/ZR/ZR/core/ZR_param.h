// A class's parameter table: its constructor and one handler per named
// parameter, chained to the base class's table.  What the command processor
// (core/ZR_command.h) looks parameters up in, and what every class that
// answers commands defines.
#pragma once

#include <cstddef>

#include "core/ZR_object.h"

typedef ZR_Object* (*ZR_ctor)();
typedef ZR_value (*ZR_handler)(ZR_Object* self, ZR_value v);

// One entry of a class's parameter table.  Entry 0 holds the constructor
// under the name "", entries 1..n the parameter handlers, and the closing
// entry a null name and the base class's table.
struct ZR_param {
  const char* name;
  union {
    ZR_ctor ctor;
    ZR_handler handler;
    const ZR_param* base;
  };
  constexpr ZR_param(const char* n, std::nullptr_t) : name(n), ctor(nullptr) {}
  constexpr ZR_param(const char* n, ZR_ctor c) : name(n), ctor(c) {}
  constexpr ZR_param(const char* n, ZR_handler h) : name(n), handler(h) {}
  constexpr ZR_param(const char* n, const ZR_param* b) : name(n), base(b) {}
};

struct ZR_class {
  const char* name;
  const ZR_param* descriptor;
};

// Adapts a handler written for its own class, `static ZR_value m_x(C*, ZR_value)`,
// to the table's signature.
template <class C, ZR_value (*F)(C*, ZR_value)>
ZR_value ZR_handler_of(ZR_Object* self, ZR_value v) {
  return F(static_cast<C*>(self), v);
}

// The default constructor entry for a class built with `new C`.
template <class C>
ZR_Object* ZR_ctor_of() {
  return new C;
}
