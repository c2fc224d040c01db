// The stages of the conversion procedure, each run by the driver at the level TAVRIN.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/call_stack.h"
#include "base/value.h"

namespace tav {

// A working value of the procedure, bound by name at its first assignment and read
// from the same slot afterwards. None of the procedure's names is a field name, so
// reading the slot is what the name resolution would find.
class WorkingValue {
 public:
  explicit WorkingValue(std::string_view name) : name_(name) {}
  WorkingValue& operator=(Value v);
  const Value& operator*() const;
  Value& value();
  // Moves the value out, for an operation whose result is assigned back at once: the
  // piece of the rewrite is then never copied.
  Value take() { return std::move(value()); }

 private:
  std::string_view name_;
  Value* slot_ = nullptr;
};

// Calls the key poll every few steps of a long loop, so the cancel key is seen quickly
// without a system call per record or piece.
class KeyPoller {
 public:
  void operator()();

 private:
  unsigned count_ = 0;
};

// What the start of data.txt says about reading it.
struct ExportLayout {
  // The rewrite reads the export through the decoder (UTF-16, or Mac line ends, or not
  // yet ruled out); false: byte for byte.
  bool decode = false;
  // The import's field-name list that the tag line chooses; empty: every field in order.
  std::vector<std::string> fields;
};

// data.txt to data2.txt in 300-byte pieces, of the decoded export when the start of
// data.txt asks for it; returns what that start says. A failure to open data.txt, to make
// data2.txt empty and new, or to read or write them raises a run-time error that offers
// Retry and Quit: the stage never returns with data2.txt short of the export or left
// from before.
ExportLayout rewriteExport(CallFrame& proc);
// temp.dbf with its 18 rows, tavrin.dbf made from it, data2.txt imported into it with the
// layout's field list.
void defineWorkingTable(CallFrame& proc, const ExportLayout& layout);
// ti.txt, so.txt, au.txt and wos.txt from the working table; returns the names of those
// that could be created, in the order written.
std::vector<std::string> writeOutputs(CallFrame& proc);

}  // namespace tav
