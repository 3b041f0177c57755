#pragma once
// A DateValue in the object archive: its four 32-bit words. A date read
// from a file whose month or day is out of any calendar's range is read as
// no date rather than handed to the date code.

#include "foundation/dates/DateValue.h"
#include "foundation/storage/ObjectArchive.h"

inline void ArchiveTransferDateValue(CObjectArchive& archive, DateValue& date) {
  if (!archive.IsDataPass()) return;
  auto flags = static_cast<int32_t>(date.flags);
  archive.TransferInt32(flags);
  date.flags = static_cast<uint32_t>(flags);
  archive.TransferInt32(date.year);
  archive.TransferInt32(date.month);
  archive.TransferInt32(date.day);
  if (archive.IsReading() && (date.month < 0 || date.month > 13 || date.day < 0 || date.day > 31)) date.Clear();
}
