// Working values, kept by upper-case name.
#include "base/memvar.h"

#include <map>
#include <string>

namespace tav {
namespace {

std::map<std::string, Value, std::less<>>& table() {
  static std::map<std::string, Value, std::less<>> t;
  return t;
}

std::string upper(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

}  // namespace

Value* memvarFind(std::string_view name) {
  auto it = table().find(upper(name));
  return it == table().end() ? nullptr : &it->second;
}

Value& memvarSet(std::string_view name, Value value) {
  return table().insert_or_assign(upper(name), std::move(value)).first->second;
}

void memvarClear() { table().clear(); }

}  // namespace tav
