// The dBASE table kind of work area: one table file held open exclusively, one record buffer.
//
// Errors (subsystem "DBFNTX"; file name with extension and the file layer's code unless
// said): 20/1004 create (retry, default); 20/1021 too many fields (name as given, neither);
// 21/1001 open (retry, default); 23/1010 header or descriptors short (retry, default);
// 32/1012 corruption: unknown version byte, a header that does not fit its file
// (retry, default), a bad type letter, empty name, field of no bytes, no field at all
// or record over 65,535 bytes (default);
// 39/1025 write not allowed (neither, no file name); 23/1010 a record short (neither);
// 24/1011 a record, header or end-of-file byte write short, a commit or a close that
// fails (neither; a table whose creation could not write its header is removed, and the
// description says ", table removed"); 33/1020 data type and 34/1021 data
// width (default, the field name as the operation).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "base/owned_file.h"
#include "table/work_area.h"

namespace tav {

// The calendar date that header writes record.
struct DbfDate {
  int year = 1900;
  int month = 1;
  int day = 1;
};

// Today's date for header writes: the local clock's, unless a test fixed it.
DbfDate dbfToday();

class DbfArea final : public WorkArea {
 public:
  DbfArea() = default;
  // Closes the file without writing: the close sequence does the writing, this is the
  // safety net for a run that ends while the area is open.
  ~DbfArea() override;

  bool goTo(std::uint32_t recNo) override;
  bool goTop() override;
  bool skip(std::int64_t n) override;
  bool skipRaw(std::int64_t n) override;
  bool addField(const FieldDef& field) override;
  bool append() override;
  bool flush() override;
  bool getRec(std::string_view& image) override;
  bool getValue(std::size_t index, Value& out) override;
  bool goCold() override;
  bool goHot() override;
  bool putRec(std::string_view image) override;
  bool putValue(std::size_t index, const Value& value) override;
  std::uint32_t recCount() const override { return recCount_; }
  std::uint32_t recNo() const override { return recNo_; }
  bool close() override;
  bool create(const OpenInfo& info) override;
  Value info(AreaInfo what) const override;
  bool newArea() override;
  bool open(const OpenInfo& info) override;
  std::string_view sysName() const override { return kDbfDriver; }
  bool readHeader() override;
  bool writeHeader() override;

  bool hot() const { return hot_; }
  // The open file's handle, kNoFile when none: for reading the file as it stands where
  // a second open of a file held without sharing is refused.
  FileHandle handle() const { return file_.get(); }

 private:
  enum class LoadResult { kOk, kRetryable, kFinal };

  LoadResult loadHeader(ErrorRecord& rec);
  LoadResult loadFields(ErrorRecord& rec);
  bool openFile(std::string_view name, std::uint16_t flags, ErrorRecord& rec);
  // The header (and the end-of-file byte, and the cut after it) as writeHeader writes
  // it, without raising: false with the write error in `failure`.
  bool storeHeader(ErrorRecord& failure);
  bool storeDescriptors(ErrorRecord& failure);
  void dropCreated(ErrorRecord& failure);
  bool readRecord();
  // Writes the record if it is hot and, either way, leaves it cold. A record that could
  // not be written is given up (never written again, an appended one no longer counted)
  // and `failure` gets its write error for the caller to raise. True when nothing failed.
  bool storeHotRecord(ErrorRecord& failure);
  void dropAppendedRecord();
  bool loadBuffer();
  void blankBuffer();
  std::uint64_t recordOffset(std::uint32_t recNo) const;
  std::uint32_t countFromFileSize(std::uint64_t size) const;
  ErrorRecord fileError(int genCode, int subCode, unsigned flags) const;

  OwnedFile file_;
  std::string fileName_;
  std::uint8_t header_[kDbfHeaderSize] = {};
  std::uint32_t headerLen_ = 0;
  std::uint32_t recCount_ = 0;
  std::uint32_t recNo_ = 0;
  std::vector<char> buffer_;
  bool positioned_ = false;
  bool bufferValid_ = false;
  bool hot_ = false;
  bool appending_ = false;  // the hot record is a new one, not yet in the file
  bool headerPending_ = false;
  bool deleted_ = false;
  bool shared_ = false;
  bool readOnly_ = false;
};

}  // namespace tav
