// The library callback: turns each callback action into the component's events and answers,
// written back into the callback record, and the component's own direct calls (ticks,
// messages, progress).
#include <cstring>

#include "platform/controls.h"
#include "zip/component/password_dlg.h"
#include "zip/component/zip_keeper.h"

// ------------------------------------------------------------------------------ TZipStream

void TZipStream::SetPointer(void* Buffer, int64_t Size) {
  // A non-null Buffer switches Read and Seek to that outside memory, starting at position 0. A
  // null Buffer forces the size to 0, so no stale length survives, and Read and Seek go back to
  // the memory stream's own data.
  outside_ = Buffer;
  outsideSize_ = Buffer ? Size : 0;
  outsidePos_ = 0;
}

int64_t TZipStream::Read(void* Buffer, int64_t Count) {
  if (!outside_) return TMemoryStream::Read(Buffer, Count);
  // The count is clamped to what remains and never drops below zero. For example, size 10,
  // position 8 and Count 5 copy 2 bytes, and a position at the end copies nothing.
  int64_t n = std::max<int64_t>(0, std::min(Count, outsideSize_ - outsidePos_));
  if (n > 0) std::memcpy(Buffer, static_cast<char*>(outside_) + outsidePos_, static_cast<size_t>(n));
  outsidePos_ += n;
  return n;
}

int64_t TZipStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (!outside_) return TMemoryStream::Seek(Offset, Origin);
  // The new position is relative to the start, the current position or the end, then clamped to
  // 0..outsideSize_. From position 4, soCurrent with -20 gives 0; on size 10, soEnd with +5 stays
  // at 10.
  int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? outsidePos_ : outsideSize_;
  outsidePos_ = std::clamp<int64_t>(base + Offset, 0, outsideSize_);
  return outsidePos_;
}

void TZipStream::SetSize(int64_t NewSize) {
  // The outside buffer is dropped first, so the resize and the Memory() pointer handed out for
  // kcbMemory refer to the stream's own storage.
  SetPointer(nullptr, 0);
  TMemoryStream::SetSize(NewSize);
}

// ------------------------------------------------------------------------------ dispatcher

unsigned TZipKeeper::Percent(uint64_t Size, uint64_t Done) {
  // Zero for an empty size or nothing done. Sizes up to 214747 multiply before dividing; larger
  // ones divide the size first, so the divisor is at least 2147. For example, 250 of 1000 gives
  // 25, and 250000 of 1000000 gives 250000/10000 = 25.
  if (Size == 0 || Done == 0) return 0;
  if (Size <= 214747) return static_cast<unsigned>(Done * 100 / Size);
  return static_cast<unsigned>(Done / (Size / 100));
}

int32_t TZipKeeper::CallbackFunction(TZipCallbackRecord* Record) {
  // A null record, or a Caller that is not a TZipKeeper, answers -1, the same answer a cancelled
  // dispatch returns.
  if (!Record) return -1;
  auto* keeper = dynamic_cast<TZipKeeper*>(static_cast<TObject*>(Record->Caller));
  if (!keeper) return -1;
  return keeper->DispatchRecord(Record);
}

namespace {

// The library's text as the program shows it (ZipTextToAnsi): trailing blanks and control
// characters cut.
AnsiString RecordName(const TZipCallbackRecord* r) {
  // Reads at most kCallbackTextSize bytes, so a missing terminator does not overrun. A text that
  // fills the buffer is marked full, which lets ZipTextToAnsi try dropping up to three bytes of a
  // UTF-8 sequence that was cut off.
  std::string s(r->Text, strnlen(r->Text, kCallbackTextSize));
  bool full = s.size() + 1 >= kCallbackTextSize;
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  return ZipTextToAnsi(s, full);
}

void PutText(TZipCallbackRecord* r, const std::string& s, size_t max) {
  // Copies at most max bytes and then writes a terminator at Text[n]. The callers pass 511 or 80,
  // and the buffer must hold max+1 bytes.
  size_t n = std::min(s.size(), max);
  std::memcpy(r->Text, s.data(), n);
  r->Text[n] = '\0';
}

}  // namespace

int32_t TZipKeeper::DispatchRecord(TZipCallbackRecord* Record) {
  if (destroying_) return -1;
  // Only the low byte of ActionCode selects the action. The handlers change v1 and v2 through
  // references, and these are written back into the record even when a handler threw.
  int action = Record->ActionCode & 0xFF;
  int32_t v1 = Record->Value1;
  int64_t v2 = Record->Value2;
  AnsiString text = RecordName(Record);
  try {
    RunDispatch(action, v1, v2, Record, text);
  } catch (const Exception& e) {
    // Only the first exception is kept, tagged with its action number; message code 9 later shows
    // it. Any exception cancels the run.
    if (eventError_.empty()) eventError_ = " #" + IntToStr(action) + " \"" + e.Message() + "\"";
    Cancel = true;
  } catch (const std::exception& e) {
    if (eventError_.empty()) eventError_ = " #" + IntToStr(action) + " \"" + e.what() + "\"";
    Cancel = true;
  }
  Record->Value1 = v1;
  Record->Value2 = v2;
  if (OnAfterCallback.Assigned()) {
    CallBackInfo info;
    info.Caller = this;
    info.ActionCode = action;
    info.ErrorCode = v1;
    info.FileSize = v2;
    info.FileNameOrMsg = text;
    bool abort = Cancel;
    try {
      OnAfterCallback(&info, abort);
    } catch (const Exception& e) {
      if (eventError_.empty()) eventError_ = " #" + IntToStr(action) + " \"" + e.Message() + "\"";
      abort = true;
    } catch (const std::exception& e) {
      if (eventError_.empty()) eventError_ = " #" + IntToStr(action) + " \"" + e.what() + "\"";
      abort = true;
    }
    if (abort) Cancel = true;
  } else {
    // With no after-callback handler, pending messages are processed instead.
    ProcessMessages();
  }
  // -1 tells the library to stop; 0 lets it go on.
  return Cancel ? -1 : 0;
}

void TZipKeeper::Dispatch(int Action, int64_t Value1, int64_t Value2, const AnsiString& Text) {
  if (destroying_) return;
  // There is no record here, so actions that write answers into the record's text skip that step.
  // Value1 is cut to 32 bits.
  int32_t v1 = static_cast<int32_t>(Value1);
  int64_t v2 = Value2;
  RunDispatch(Action, v1, v2, nullptr, Text);
  if (OnAfterCallback.Assigned()) {
    CallBackInfo info;
    info.Caller = this;
    info.ActionCode = Action;
    info.ErrorCode = v1;
    info.FileSize = v2;
    info.FileNameOrMsg = Text;
    bool abort = Cancel;
    OnAfterCallback(&info, abort);
    if (abort) Cancel = true;
  } else {
    ProcessMessages();
  }
  // Unlike the library path, exceptions from handlers propagate, and a cancel raises error 11007.
  if (Cancel) throw EZipKeeper(11007, true);
}

// Each action reads its inputs from v1 and v2 and leaves its answers there; the result is always
// 0.
int TZipKeeper::RunDispatch(int Action, int32_t& v1, int64_t& v2, TZipCallbackRecord* Record, const AnsiString& text) {
  switch (Action) {
    case kcbTick:
      CallEvent(OnTick, this);
      break;
    case kcbNewItem:
      CallEvent(OnProgress, this, NewFile, text, static_cast<uint64_t>(v2));
      if (OnItemProgress.Assigned()) {
        // The per-item counters are reset only when an item-progress handler is assigned.
        itemSize_ = static_cast<uint64_t>(v2);
        itemDone_ = 0;
        itemName_ = text;
        OnItemProgress(this, text, itemSize_, 0);
      }
      break;
    case kcbProgress:
      CallEvent(OnProgress, this, ProgressUpdate, AnsiString(), static_cast<uint64_t>(v2));
      // v2 is an increment. For example, with an item size of 1000, two updates of 300 report 30
      // and then 60 percent, while the same bytes also add to the total.
      itemDone_ += static_cast<uint64_t>(v2);
      CallEvent(OnItemProgress, this, itemName_, itemSize_, static_cast<int>(Percent(itemSize_, itemDone_)));
      totalDone_ += static_cast<uint64_t>(v2);
      CallEvent(OnTotalProgress, this, totalSize_, static_cast<int>(Percent(totalSize_, totalDone_)));
      break;
    case kcbEndOfBatch:
      CallEvent(OnProgress, this, EndOfBatch, AnsiString(), uint64_t(0));
      itemSize_ = itemDone_ = totalDone_ = 0;
      itemName_.clear();
      // A percent of -1 marks the end of the batch to the item and total handlers.
      CallEvent(OnItemProgress, this, AnsiString(), uint64_t(0), -1);
      CallEvent(OnTotalProgress, this, uint64_t(0), -1);
      break;
    case kcbMessage:
      message_ = text;
      // A non-zero v1 marks an error: its low byte becomes errCode_ and v2 becomes the system
      // error.
      if (v1 != 0) {
        runSysError_ = static_cast<int>(v2);
        errCode_ = v1 & 0xFF;
        if (errCode_ == 9 && !eventError_.empty()) message_ = "Exception in Event " + eventError_;
        fullErrCode_ = v1;
      }
      CallEvent(OnMessage, this, static_cast<int>(v1), message_);
      break;
    case kcbTotalFiles:
      CallEvent(OnProgress, this, TotalFiles2Process, AnsiString(), static_cast<uint64_t>(v2));
      break;
    case kcbTotalSize:
      // A new total size restarts the running total and clears the current item.
      totalSize_ = static_cast<uint64_t>(v2);
      totalDone_ = 0;
      itemName_.clear();
      itemSize_ = 0;
      CallEvent(OnProgress, this, TotalSize2Process, AnsiString(), static_cast<uint64_t>(v2));
      break;
    case kcbNewName:
      if (OnSetNewName.Assigned()) {
        AnsiString name = text;
        bool changed = false;
        OnSetNewName(this, name, changed);
        if (changed && Record) {
          // The changed name is written as a system name of at most 511 bytes, and v1=1 reports
          // it. Without a handler, v1 is left as the library sent it.
          PutText(Record, AnsiToSystemName(name), 511);
          v1 = 1;
        } else {
          v1 = 0;
        }
      }
      break;
    case kcbPassword:
      PasswordAction(v1, v2, Record, text);
      break;
    case kcbCrcError:
      if (OnCRC32Error.Assigned()) {
        bool doExtract = true;
        OnCRC32Error(this, text, static_cast<uint32_t>(v1), static_cast<uint32_t>(v2), doExtract);
        // Extraction proceeds by default; with no handler, the answer is 2.
        v1 = doExtract ? 1 : 0;
      } else {
        v1 = 2;
      }
      break;
    case kcbOverwrite:
      if (OnExtractOverwrite.Assigned()) {
        bool doOverwrite = (v2 & 0xFF) != 0;
        // The default answer comes from v2's low byte. Bit 16 of v1 is passed as a flag and its
        // low 16 bits as a number; the decision is returned in v2.
        OnExtractOverwrite(this, text, (v1 >> 16 & 1) != 0, doOverwrite, v1 & 0xFFFF);
        v2 = doOverwrite ? 1 : 0;
      }
      break;
    case kcbSkipped:
      if (v1 != 0) {
        errCode_ = v1 & 0xFF;
        fullErrCode_ = v1;
      }
      // The skip type is v2's low byte minus one, so 1 maps to the enum's first value.
      CallEvent(OnExtractSkipped, this, text, static_cast<UnZipSkipTypes>((v2 & 0xFF) - 1), static_cast<int>(v1));
      break;
    case kcbComment:
      if (OnFileComment.Assigned() && Record) {
        // The existing comment sits at kCallbackCommentOffset inside the text buffer. A changed
        // comment is written at the start of the buffer, and v2 reports its length capped at 511.
        AnsiString comment(Record->Text + kCallbackCommentOffset,
                           strnlen(Record->Text + kCallbackCommentOffset, kCallbackTextSize - kCallbackCommentOffset));
        bool changed = false;
        OnFileComment(this, text, comment, changed);
        if (changed) PutText(Record, comment, 511);
        v1 = changed ? 1 : 0;
        v2 = std::min<int64_t>(static_cast<int64_t>(comment.size()), 511);
      }
      break;
    case kcbMemory:
      try {
        stream_.SetSize(v2);
        // v2 arrives as the requested size and leaves as the address of the stream's memory. If
        // the resize fails, v1=1 and v2=0.
        v2 = reinterpret_cast<intptr_t>(stream_.Memory());
      } catch (const std::exception&) {
        v1 = 1;
        v2 = 0;
      }
      break;
    case kcbExtraData:
      if (OnFileExtra.Assigned() && Record) {
        const char* src = nullptr;
        // The library passes a pointer to the extra data inside the text buffer; v2 is its length.
        std::memcpy(&src, Record->Text + kCallbackPointerOffset, sizeof src);
        extraData_.assign(src && v2 > 0 ? src : "", src && v2 > 0 ? static_cast<size_t>(v2) : 0);
        bool changed = false;
        OnFileExtra(this, text, extraData_, changed);
        if (changed) {
          // Data of 1 to 511 bytes goes inline into the text; empty or longer data is passed as a
          // pointer into extraData_. That pointer holds only while extraData_ is not changed.
          // v1=-1 reports the change.
          if (!extraData_.empty() && extraData_.size() <= 511) {
            std::memcpy(Record->Text, extraData_.data(), extraData_.size());
          } else {
            const char* p = extraData_.data();
            std::memcpy(Record->Text + kCallbackPointerOffset, &p, sizeof p);
          }
          v2 = static_cast<int64_t>(extraData_.size());
          v1 = -1;
        }
      }
      break;
    case kcbNewExtra: {
      CallEvent(OnProgress, this, NewExtra, text, static_cast<uint64_t>(v2));
      if (OnItemProgress.Assigned()) {
        itemSize_ = static_cast<uint64_t>(v2);
        itemDone_ = 0;
        // The item's name comes from string 11400+v1, or the record's text when that string is
        // empty.
        AnsiString name = ZipLoadStr(11400 + v1);
        itemName_ = name.empty() ? text : name;
        OnItemProgress(this, itemName_, itemSize_, 0);
      }
      break;
    }
    case kcbExtraProgress:
      CallEvent(OnProgress, this, ExtraUpdate, itemName_, static_cast<uint64_t>(v2));
      // Extra-data progress updates only the item and leaves the total untouched.
      itemDone_ += static_cast<uint64_t>(v2);
      CallEvent(OnItemProgress, this, itemName_, itemSize_, static_cast<int>(Percent(itemSize_, itemDone_)));
      break;
    default:
      break;
  }
  return 0;
}

// ------------------------------------------------------------------------------ passwords

void TZipKeeper::PasswordAction(int32_t& v1, int64_t& v2, TZipCallbackRecord* Record, const AnsiString& Name) {
  AnsiString pw;
  // v2 arrives as the repeat count.
  uint32_t repeat = static_cast<uint32_t>(v2);
  TPasswordButton action = pwbOk;
  bool cancelAll = false, abort = false;
  if (OnPasswordError.Assigned()) {
    OnPasswordError(this, Record && Record->IsZipAction != 0, pw, Name, repeat, action);
    // Any button other than Ok discards the password.
    if (action != pwbOk) pw.clear();
    cancelAll = action == pwbCancelAll;
    abort = action == pwbAbort;
  } else {
    // Bit 0 of v1 asks for confirmation, meaning the password is entered twice.
    pw = AskPassword((v1 & 1) != 0);
    cancelAll = lastPasswordAnswer_ == pwbCancelAll;
    abort = lastPasswordAnswer_ == pwbAbort;
  }
  if (!pw.empty()) {
    // The password is written as UTF-8 of at most 80 bytes.
    if (Record) PutText(Record, AnsiToUtf8(pw), 80);
    v1 = 1;
  } else {
    v1 = 0;
    // An empty answer resets the repeat count.
    repeat = 0;
  }
  // The count returned is capped at 15.
  v2 = repeat > 15 ? 15 : repeat;
  // Cancel-all clears the record's action code, and abort cancels the whole run.
  if (cancelAll && Record) Record->ActionCode = 0;
  if (abort) Cancel = true;
}

AnsiString TZipKeeper::GetPassword(const AnsiString& Caption, const AnsiString& Prompt, unsigned Buttons, TModalResult& Result) {
  TPasswordDlg dlg(this, Buttons);
  AnsiString pw = dlg.ShowForm(Caption, Prompt);
  Result = dlg.ModalResult();
  switch (Result) {
    case mrOk: lastPasswordAnswer_ = pwbOk; break;
    case mrCancel: lastPasswordAnswer_ = pwbCancel; break;
    case TPasswordDlg::mrCancelAll: lastPasswordAnswer_ = pwbCancelAll; break;
    // Any result other than Ok, Cancel or Cancel-all counts as abort.
    default: lastPasswordAnswer_ = pwbAbort; break;
  }
  return pw;
}

AnsiString TZipKeeper::AskPassword(bool Confirm) {
  if (Unattended) {
    // Unattended runs show a message instead of a dialog and answer with an empty password.
    ShowZipMessage(Confirm ? 10150 : 10151, AnsiString());
    return AnsiString();
  }
  AnsiString caption = ZipLoadStr(10154), prompt = ZipLoadStr(10155);
  TModalResult r;
  if (!Confirm) return GetPassword(caption, prompt, TPasswordDlg::pbOk | TPasswordDlg::pbCancel | TPasswordDlg::pbCancelAll, r);
  AnsiString first = GetPassword(caption, prompt, TPasswordDlg::pbOk | TPasswordDlg::pbCancel, r);
  if (r != mrOk || first.empty()) return AnsiString();
  AnsiString second = GetPassword(caption, ZipLoadStr(10156), TPasswordDlg::pbOk | TPasswordDlg::pbCancel, r);
  // When both entries differ, message 10104 is shown and an empty password returned.
  if (r == mrOk && !second.empty() && second != first) {
    ShowZipMessage(10104, AnsiString());
    return AnsiString();
  }
  return second;
}
