/*
 * Builds the component's groundwork: exception texts from message ids, construction and teardown,
 * property setters that normalise what they are given, and wrappers that load and unload the zip
 * and unzip libraries. Reporting runs through ZipLoadStr, which takes an id's text from the string
 * table and lets OnZipStr replace it. ShowZipMessage and ShowExceptionError then set ErrCode and
 * Message, show a box unless Unattended and raise OnMessage, and the drivers read those two fields
 * after each run. It also sets up an empty self-extractor under the archive's name and makes
 * temporary file names.
 */
#include "zip/component/zip_keeper.h"

#include <unistd.h>

#include "platform/dialogs.h"
#include "platform/kernel.h"
#include "zip/component/zip_sfx.h"

// Indexed by the AddStoreSuffixEnum value from assGIF to assEXE, so its order has to follow the
// enum's.
const char* const kStoreSuffixes[18] = {"gif", "png", "z",   "zip", "zoo", "arc", "lzh", "arj", "taz",
                                        "tgz", "lha", "rar", "ace", "cab", "gz",  "gzip", "jar", "exe"};

// ------------------------------------------------------------------------------ EZipKeeper

// The exception's message: the id's text with the argument, or the id and the argument.
EZipKeeper::EZipKeeper(int Id, bool Display)
    : Exception(ZipMessageText(Id).empty() ? Format("ZipKeeper [ %d ]", {Id}) : ZipMessageText(Id)),
      DisplayMsg(Display ? 1 : 0),
      ResId(Id) {}

// Without a text for the id the message shows the id and the number in a fixed form. The number is
// also kept as text in NumArg, so ShowExceptionError can put it into the reported message again.
EZipKeeper::EZipKeeper(int Id, int Number)
    : Exception(ZipMessageText(Id).empty() ? Format("ZipKeeper [ %d ] ,%d", {Id, Number})
                                            : WithZipArgument(ZipMessageText(Id), AnsiString(), IntToStr(Number))),
      ResId(Id),
      NumArg(IntToStr(Number)) {}

// Same as the number form, with the text kept in StrArg.
EZipKeeper::EZipKeeper(int Id, const AnsiString& Text)
    : Exception(ZipMessageText(Id).empty() ? Format("ZipKeeper [ %d ], %s", {Id, Text})
                                            : WithZipArgument(ZipMessageText(Id), Text, AnsiString())),
      ResId(Id),
      StrArg(Text) {}

// ------------------------------------------------------------------------------ TZipKeeper

TZipKeeper::TZipKeeper(TComponent* AOwner) : TComponent(AOwner) {
  // Every built-in suffix up to assJAR starts included, so assEXE and the user's list (assEXT)
  // start out excluded.
  for (int m = assGIF; m <= assJAR; ++m) AddStoreSuffixes.Include(static_cast<AddStoreSuffixEnum>(m));
  sfxIcon_ = std::make_unique<TIcon>();
  zipDll_ = std::make_unique<TZipDll>(this);
  unzDll_ = std::make_unique<TUnzDll>(this);
}

// destroying_ is set before anything is torn down; then the listing, the self-extractor and both
// library loaders are released in that order.
TZipKeeper::~TZipKeeper() {
  BeforeDestruction();
  ClearDirectory();
  ownSfx_.reset();
  zipDll_.reset();
  unzDll_.reset();
}

void TZipKeeper::BeforeDestruction() { destroying_ = true; }

// Each assignment at run time re-reads the listing, even for the same name; in design mode only
// the name is stored.
void TZipKeeper::SetZipFileName(const AnsiString& v) {
  zipFileName_ = v;
  if (!(ComponentState() & csDesigning)) ReadDirectory();
}

// The comparison uses the value as given, before one trailing backslash or PathDelim is dropped,
// so "libs\" is stored as "libs".
void TZipKeeper::SetDLLDirectory(const AnsiString& v) {
  if (v == dllDirectory_) return;
  AnsiString d = v;
  if (!d.empty() && (d.back() == '\\' || d.back() == PathDelim)) d.pop_back();
  dllDirectory_ = d;
}

// An empty list also drops assEXT, so StoreSuffixList adds nothing of the user's.
void TZipKeeper::SetExtAddStoreSuffixes(const AnsiString& v) {
  if (v.empty()) {
    AddStoreSuffixes.Exclude(assEXT);
    extStoreSuffixes_.clear();
    return;
  }
  // Every extension gets a leading dot and a following ":".
  AnsiString r;
  bool start = true;
  // ',', ';' and ':' each become ':', and an extension not starting with '.' gets one. "TXT;.doc"
  // becomes ".txt:.doc:" after the closing ':' and lower-casing.
  for (char c : v) {
    if (c == ',' || c == ';' || c == ':') {
      r += ':';
      start = true;
      continue;
    }
    if (start && c != '.') r += '.';
    start = false;
    r += c;
  }
  if (r.empty() || r.back() != ':') r += ':';
  extStoreSuffixes_ = AnsiLowerCase(r);
  AddStoreSuffixes.Include(assEXT);
}

// Each included built-in adds ".ext:", then the user's list, which already ends in ':', and the
// last ':' is dropped. gif and png alone give ".gif:.png"; nothing included gives an empty string.
AnsiString TZipKeeper::StoreSuffixList() const {
  AnsiString s;
  for (int m = assGIF; m <= assEXE; ++m)
    if (AddStoreSuffixes.Contains(static_cast<AddStoreSuffixEnum>(m))) s += AnsiString(".") + kStoreSuffixes[m] + ":";
  if (AddStoreSuffixes.Contains(assEXT)) s += extStoreSuffixes_;
  if (!s.empty()) s.pop_back();
  return s;
}

// ------------------------------------------------------------------------------ libraries

int TZipKeeper::LoadZipLibrary() {
  // The loader's result, or 0 after its EZipKeeper has been reported.
  try {
    return zipDll_->LoadChecked(173, true);
  } catch (const EZipKeeper& e) {
    ShowExceptionError(e);
    return 0;
  }
}

int TZipKeeper::LoadUnzipLibrary() {
  try {
    return unzDll_->LoadChecked(172, true);
  } catch (const EZipKeeper& e) {
    ShowExceptionError(e);
    return 0;
  }
}

// Both pass true, where the drivers pass false after a run.
void TZipKeeper::UnloadZipLibrary() { zipDll_->Unload(true); }
void TZipKeeper::UnloadUnzipLibrary() { unzDll_->Unload(true); }

// ------------------------------------------------------------------------------ reporting

AnsiString TZipKeeper::ZipLoadStr(int Id) {
  // The string table's text, which OnZipStr may replace.
  AnsiString s = ZipMessageText(Id);
  if (OnZipStr.Assigned()) OnZipStr(this, Id, s);
  return s;
}

// The text ends with a space, so an appended argument stays apart.
AnsiString TZipKeeper::MissingText(int Id) {
  return "ZipMsgXX.res is probably not linked to the executable\nMissing String ID is: " + IntToStr(Id) + " ";
}

// ErrCode and Message are set before the box is shown. OnMessage gets 0 as its code here, while
// ShowExceptionError passes the id.
void TZipKeeper::ShowZipMessage(int Id, const AnsiString& Extra) {
  AnsiString text = ZipLoadStr(Id);
  if (text.empty()) text = MissingText(Id);
  text += Extra;
  message_ = text;
  errCode_ = Id;
  if (!Unattended) ShowMessage(text);
  CallEvent(OnMessage, this, 0, text);
}

// The sentence is chosen by ErrCode as it stands at the call (kzeOpen, kzeRead, otherwise a write
// failure) and followed by the system's text for runSysError_.
AnsiString TZipKeeper::RunFailure(const AnsiString& Archive) const {
  if (runSysError_ != 0) {
    const char* what = errCode_ == kzeOpen   ? "Не удаётся открыть архив \"%s\". %s"
                       : errCode_ == kzeRead ? "Не удаётся прочитать архив \"%s\". %s"
                                             : "Не удаётся записать архив \"%s\". %s";
    return Format(W1251(what), {Archive, SysErrorMessage(runSysError_)});
  }
  // Without the system's reason the library's own words say more than nothing.
  return errCode_ != 0 && !message_.empty() ? message_ : AnsiString("fatal Dll error");
}

// The box appears only when DisplayMsg is 1, and never when Unattended; Message and OnMessage get
// the text either way.
void TZipKeeper::ShowExceptionError(const EZipKeeper& E) {
  errCode_ = E.ResId;
  AnsiString text = ZipLoadStr(E.ResId);
  if (!text.empty()) {
    text = WithZipArgument(text, E.StrArg, E.NumArg);
  } else {
    // Without a text the argument (a path, a number) is still what the user needs to know.
    text = MissingText(E.ResId);
    text += E.StrArg.empty() ? E.NumArg : E.StrArg;
  }
  if (E.DisplayMsg == 1 && !Unattended) ShowMessage(text);
  message_ = text;
  CallEvent(OnMessage, this, errCode_, text);
}

// ------------------------------------------------------------------------------ self-extractor

TCustomZipSFX* TZipKeeper::SFXBuilder() {
  // An assigned SFXSlave is always used. The own builder is made without an owner, kept in ownSfx_
  // and released by the destructor.
  if (SFXSlave) return SFXSlave;
  if (!ownSfx_) ownSfx_ = std::make_unique<TZipSFX>(nullptr);
  return ownSfx_.get();
}

void TZipKeeper::CreateEmptySFX() {
  TCustomZipSFX* b = SFXBuilder();
  b->SetIcon(SFXIcon());
  b->DialogTitle = SFXCaption;
  b->CommandLine = SFXCommandLine;
  b->DefaultExtractPath = SFXDefaultDir;
  b->MessageFlags = 0;
  // A message starting with character 1 or 2 asks for a question box or a warning box.
  if (!SFXMessage.empty() && (SFXMessage[0] == 1 || SFXMessage[0] == 2)) {
    // The marker character is removed from SFXMessage itself, so a later call finds no marker and
    // leaves the flags at 0.
    b->MessageFlags = SFXMessage[0] == 1 ? 65 : 36;
    SFXMessage.erase(0, 1);
  }
  b->Message = SFXMessage;
  TSFXOptions o;
  if (SFXOptions.Contains(SFXAskCmdLine)) o.Include(soAskCmdLine);
  if (SFXOptions.Contains(SFXAskFiles)) o.Include(soAskFiles);
  if (SFXOptions.Contains(SFXAutoRun)) o.Include(soAutoRun);
  if (SFXOptions.Contains(SFXHideOverWriteBox)) o.Include(soHideOverWriteBox);
  if (SFXOptions.Contains(SFXNoSuccessMsg)) o.Include(soNoSuccessMsg);
  b->Options = o;
  // OvrAlways overwrites, OvrNever skips, and any other mode asks.
  b->OverwriteMode = SFXOverWriteMode == OvrAlways ? somOverwrite : SFXOverWriteMode == OvrNever ? somSkip : somAsk;
  b->SFXPath = SFXPath;
  b->SourceFile = zipFileName_;
  // Source and target are both the archive name; every property is set before BuildEmpty.
  b->TargetFile = zipFileName_;
  b->BuildEmpty();
}

// ------------------------------------------------------------------------------ temporary names

AnsiString TZipKeeper::MakeTempFileName(const AnsiString& Prefix, const AnsiString& Extension) {
  AnsiString folder;
  if (!TempDir.empty()) {
    // A nonempty TempDir property is itself given a trailing delimiter.
    TempDir = IncludeTrailingPathDelimiter(TempDir);
    folder = TempDir;
  } else {
    folder = GetTempPath();
  }
  // The system creates the file to make the name unique. It is deleted before the extension
  // changes, so the returned name names no file; an empty name from the system is returned as it
  // is.
  AnsiString name = GetTempFileName(folder, Prefix);
  if (name.empty()) return name;
  DeleteFile(name);
  return ChangeFileExt(name, Extension);
}
