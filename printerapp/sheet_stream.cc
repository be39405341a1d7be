// Holding one finished sheet back.
#include "printerapp/sheet_stream.h"

namespace printerapp {

bool SheetStream::SendHeld(bool last) {
  if (held_.empty()) return true;
  // The sheet writer ended it as "another follows"; only its page end
  // byte depends on what comes after it.
  held_.back() = labelimaging::SheetWriter::PageEnd(last);
  const bool sent = device_->Write(held_.data(), held_.size());
  held_.clear();
  if (sent) ++sheets_sent_;
  return sent;
}

labelimaging::ByteSink* SheetStream::NextSheet() {
  if (!SendHeld(false)) return nullptr;
  return &hold_sink_;
}

bool SheetStream::Finish() { return SendHeld(true); }

}  // namespace printerapp
