// Working values, kept by upper-case name.
#include "base/memvar.h"

#include "base/base_state.h"
#include "base/text.h"

namespace tav {
namespace {

std::map<std::string, Value, std::less<>>& table() { return baseState().memvars; }

}  // namespace

Value* memvarFind(std::string_view name) {
  // Both lookup and assignment upper-case the name, so "abc" and "ABC" reach one entry.
  auto it = table().find(textUpper(name));
  return it == table().end() ? nullptr : &it->second;
}

Value& memvarSet(std::string_view name, Value value) {
  // A later assignment overwrites the value in its map node, so pointers from memvarFind see the
  // new value.
  return table().insert_or_assign(textUpper(name), std::move(value)).first->second;
}

void memvarClear() { table().clear(); }

}  // namespace tav
