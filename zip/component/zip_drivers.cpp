// The add and extract drivers: check the component's state, fill the parameter record of the
// library, run it and clean up on every path out.
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "zip/component/zip_keeper.h"

namespace {

// Strings and arrays of one parameter record, freed together after the library call.
class TRecordStrings {
public:
  // Each string sits in its own heap block, so the pointer returned stays valid while later
  // strings are added and the vector grows; all of them live until this object is destroyed.
  const char* Keep(const std::string& s) {
    store_.push_back(std::make_unique<std::string>(s));
    return store_.back()->c_str();
  }
  // An empty string reaches the record as null rather than as a pointer to an empty string.
  const char* KeepOrNull(const std::string& s) { return s.empty() ? nullptr : Keep(s); }

private:
  std::vector<std::unique_ptr<std::string>> store_;
};

// "mm dd yy" of a date counted in days from 1899-12-30.
void FormatAddFrom(double date, char out[8]) {
  // Traced with date 25569: days is 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, giving d
  // 1, m 1, y 1970, so the output is "01 01 70". The cast drops any fraction of a day.
  int64_t days = static_cast<int64_t>(date) - 25569 + 719468;  // to days from 0000-03-01
  // Floor division, so a negative day count falls in the era before rather than being rounded
  // toward zero.
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t doe = days - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // The computed year starts in March, so January and February count toward the next calendar
  // year.
  int y = static_cast<int>(yoe + era * 400 + (m <= 2));
  char buf[16];
  // Taking the year modulo 100 twice keeps a negative year at two non-negative digits. Only the 8
  // characters of "mm dd yy" are copied, with no terminating zero, so out holds exactly those 8
  // bytes.
  snprintf(buf, sizeof buf, "%02d %02d %02d", m % 100, d % 100, ((y % 100) + 100) % 100);
  std::memcpy(out, buf, 8);
}

// When absolute() fails, the system name is returned as given, possibly relative; otherwise it is
// made absolute and normalised, so "a/../b" becomes "b" under the current directory.
std::string FullPath(const AnsiString& dir) {
  std::error_code ec;
  auto p = std::filesystem::absolute(AnsiToSystemName(dir), ec);
  return ec ? AnsiToSystemName(dir) : p.lexically_normal().string();
}

// The parameter records take -1 for true and 0 for false.
int32_t Flag(bool b) { return b ? -1 : 0; }

}  // namespace

// Returns -255 and does nothing while any add, extract or library run is in progress. Otherwise
// the busy flag covers the run, is cleared whether ExtAdd returns or throws, and the result is the
// ErrCode the run left (0 when nothing was reported).
int TZipKeeper::Add() {
  if (Busy()) return -255;
  busyOperation_ = true;
  try {
    ExtAdd();
  } catch (...) {
    busyOperation_ = false;
    throw;
  }
  busyOperation_ = false;
  return errCode_;
}

// Same guard, flag handling and result as Add, around ExtExtract.
int TZipKeeper::Extract() {
  if (Busy()) return -255;
  busyOperation_ = true;
  try {
    ExtExtract();
  } catch (...) {
    busyOperation_ = false;
    throw;
  }
  busyOperation_ = false;
  return errCode_;
}

// Clearing the last run's count, code and message first lets Add return 0 when nothing below
// reports.
void TZipKeeper::ExtAdd() {
  successCnt_ = 0;
  errCode_ = 0;
  message_.clear();
  // With no file specs only a freshen can go on. An update request becomes a freshen in AddOptions
  // itself, which stays changed after the call, and "*.*" is added as the spec.
  if (fSpecArgs_.Count() == 0) {
    if (AddOptions.Contains(AddUpdate)) {
      AddOptions.Exclude(AddUpdate);
      AddOptions.Include(AddFreshen);
    }
    if (!AddOptions.Contains(AddFreshen)) {
      ShowZipMessage(10301, AnsiString());
      return;
    }
    fSpecArgs_.Add("*.*");
  }
  // The erase option turns on spanning and the wiping of files; both properties stay changed after
  // the call.
  if (AddOptions.Contains(AddDiskSpanErase)) {
    AddOptions.Include(AddDiskSpan);
    SpanOptions.Include(spWipeFiles);
  }
  if (zipFileName_.empty()) {
    ShowZipMessage(10102, AnsiString());
    return;
  }
  // Without Unattended this check does not apply, so an encrypted add with an empty Password goes
  // on to the library.
  if (Unattended && AddOptions.Contains(AddEncrypt) && Password.empty()) {
    ShowZipMessage(10302, AnsiString());
    return;
  }
  AnsiString target = zipFileName_;
  // A spanned add refuses freshen, update and an upper-cased ".EXE" extension before any temporary
  // file is named.
  if (AddOptions.Contains(AddDiskSpan)) {
    if (AddOptions.Contains(AddFreshen) || AddOptions.Contains(AddUpdate)) {
      ShowZipMessage(10303, AnsiString());
      return;
    }
    if (AnsiUpperCase(ExtractFileExt(zipFileName_)) == ".EXE") {
      ShowZipMessage(11041, AnsiString());
      return;
    }
    // The library builds an ordinary archive, which is then copied out into volumes.
    target = MakeTempFileName("zip", ".zip");
    if (target.empty()) {
      ShowZipMessage(11027, AnsiString());
      return;
    }
    if (Verbose && OnMessage.Assigned()) OnMessage(this, 0, "Temporary zipfile: " + target);
  }
  // A library add already running ends the call here with nothing reported.
  if (busyZip_) return;
  // A new ".EXE" archive starts as an empty self-extractor; the builder's exceptions reach the
  // caller.
  if (target == zipFileName_ && AnsiUpperCase(ExtractFileExt(zipFileName_)) == ".EXE" && !FileExists(zipFileName_) &&
      dataStart_ == 0)
    CreateEmptySFX();
  // RunAdd gets either the real archive or the temporary file, and tells them apart by comparing
  // with zipFileName_.
  RunAdd(target);
  // The listing is re-read only when entries were added: a failed add keeps the old one. A file
  // the run left out stays reported: the re-read does not clear the run's error.
  if (successCnt_ > 0) {
    // KeepRunError puts back the run's code and message only when ReadDirectory itself ends with
    // ErrCode 0.
    TRunError runError = SaveRunError();
    ReadDirectory();
    KeepRunError(runError);
  }
}

// TCleanup's destructor undoes the run's state on every return and on any exception leaving the
// method, including the early returns before the library is loaded.
void TZipKeeper::RunAdd(const AnsiString& Archive) {
  struct TCleanup {
    TZipKeeper* k;
    AnsiString temporary;
    bool held = false;
    ~TCleanup() {
      // temporary is empty when Archive is the real archive, so only a temporary spanning archive
      // is deleted, and only if the run has not cleared the name to keep that file.
      if (!temporary.empty()) DeleteFile(temporary);
      k->fSpecArgs_.Clear();
      k->fSpecArgsExcl_.Clear();
      // held is set only after a successful load, so Unload is called only to match one.
      if (held) k->zipDll_->Unload(false);
      k->extraData_.clear();
      k->Cancel = false;
      k->busyZip_ = false;
    }
  } cleanup{this, Archive == zipFileName_ ? AnsiString() : Archive};
  try {
    // A zero result ends the run with cleanup only; an EZipKeeper from loading is reported and
    // ends the run the same way.
    if (zipDll_->LoadChecked(173, false) == 0) return;
    cleanup.held = true;
  } catch (const EZipKeeper& e) {
    ShowExceptionError(e);
    return;
  }
  busyZip_ = true;
  Cancel = false;
  try {
    // rec holds pointers into keep, specs and excludes, all declared in this same block, so they
    // outlive the Exec call.
    TZipParams rec{};
    TRecordStrings keep;
    // Unattended runs pass no owner window.
    rec.OwnerWindow = Unattended ? nullptr : static_cast<void*>(Application->MainForm());
    rec.Caller = static_cast<TObject*>(this);
    rec.Version = 173;
    rec.Callback = &TZipKeeper::CallbackFunction;
    rec.Trace = Flag(Trace);
    // Only the first 81 characters of Password are sent, as UTF-8; an empty password goes as null.
    rec.Password = keep.KeepOrNull(AnsiToUtf8(Password.substr(0, 81)));
    rec.StoreSuffixes = keep.KeepOrNull(StoreSuffixList());
    rec.Encrypt = Flag(AddOptions.Contains(AddEncrypt));
    rec.HiddenFiles = Flag(AddOptions.Contains(AddHiddenFiles));
    rec.Volume = Flag(AddOptions.Contains(AddVolume));
    rec.Spanned = Flag(!cleanup.temporary.empty());
    rec.NoDirEntries = Flag(!AddOptions.Contains(AddSeparateDirs));
    rec.FromDate = Flag(AddOptions.Contains(AddFromDate));
    rec.Verbose = Flag(Verbose || Trace);
    rec.Quiet = -1;
    rec.Level = AddCompLevel;
    rec.JunkDirs = Flag(!AddOptions.Contains(AddDirNames));
    // Recursion is given as 0xFFFF or 0 rather than -1 or 0, and each spec starts from this value.
    rec.Recurse = AddOptions.Contains(AddRecurseDirs) ? 0xFFFF : 0;
    rec.Grow = Flag(!AddOptions.Contains(AddSafe));
    rec.ForceDos = Flag(AddOptions.Contains(AddForceDOS));
    rec.Move = Flag(AddOptions.Contains(AddMove));
    rec.Update = Flag(AddOptions.Contains(AddUpdate));
    // With update set, freshen goes as 0, so the library never gets both.
    rec.Freshen = AddOptions.Contains(AddUpdate) ? 0 : Flag(AddOptions.Contains(AddFreshen));
    rec.ZipTime = Flag(AddOptions.Contains(AddZipTime));
    FormatAddFrom(AddFrom, rec.Date);
    rec.ArchiveName = keep.Keep(ResolveSystemName(Archive));
    rec.TempDir = keep.KeepOrNull(AnsiToSystemName(TempDir));
    rec.ArchiveComment = keep.KeepOrNull(zipComment_);
    // These two fields take 1, not -1, for true.
    rec.ArchiveOnly = AddOptions.Contains(AddArchiveOnly) ? 1 : 0;
    rec.ResetArchive = AddOptions.Contains(AddResetArchive) ? 1 : 0;
    rec.Recycle = Flag(HowToDelete == htdAllowUndo);
    // Only cpOEM sends 2; every other CodePage sends 0.
    rec.OemNames = CodePage == cpOEM ? 2 : 0;
    // The real archive's folder, not the temporary target's, is created on request and must exist;
    // otherwise EZipKeeper 10308 with the folder is raised, reported by the catch below, and Exec
    // is never reached.
    AnsiString folder = ExtractFileDir(zipFileName_);
    if (AddOptions.Contains(AddForceDest) && !folder.empty()) ForceDirectories(folder);
    if (!folder.empty() && !DirectoryExists(folder)) throw EZipKeeper(10308, folder);
    std::vector<TZipFileSpec> specs(static_cast<size_t>(fSpecArgs_.Count()));
    // RootDir is made absolute once, and every spec shares the same pointer.
    const char* root = RootDir.empty() ? nullptr : keep.Keep(FullPath(RootDir));
    for (int i = 0; i < fSpecArgs_.Count(); ++i) {
      AnsiString line = fSpecArgs_[i];
      TZipFileSpec& s = specs[static_cast<size_t>(i)];
      s.Recurse = rec.Recurse;
      size_t start = 0;
      // A leading '>' forces recursion for this spec and '|' turns it off; the character is not
      // part of the spec.
      if (!line.empty() && line[0] == '>') s.Recurse = 0xFFFF, start = 1;
      else if (!line.empty() && line[0] == '|') s.Recurse = 0, start = 1;
      s.Encrypt = rec.Encrypt;
      AnsiString pw = Password;
      size_t end = line.size();
      size_t lt = line.find('<');
      if (lt != AnsiString::npos) {
        pw.clear();
        s.Encrypt = 65535;
        if (lt + 1 < line.size() && line[lt + 1] != ' ') pw = line.substr(lt + 1);
        else s.Encrypt = 0;
        end = lt;
      }
      // The spec is the trimmed text between the prefix and '<'; std::min keeps the substring's
      // start no later than its end.
      s.Spec = keep.Keep(ResolveSystemName(Trim(line.substr(std::min(start, end), end - std::min(start, end)))));
      // An empty password, whether Password was empty or '<' cleared it, goes as null.
      s.Password = keep.KeepOrNull(AnsiToUtf8(pw));
      s.RootDir = root;
    }
    std::vector<const char*> excludes;
    // Exclusions go as given, only converted to system names.
    for (int i = 0; i < fSpecArgsExcl_.Count(); ++i) excludes.push_back(keep.Keep(AnsiToSystemName(fSpecArgsExcl_[i])));
    // A spanned add leaves out the target and its earlier volumes, named by their full paths, as
    // an ordinary add leaves out its archive.
    if (!cleanup.temporary.empty())
      for (auto& v : OwnVolumes(zipFileName_)) excludes.push_back(keep.Keep(v));
    rec.SpecCount = fSpecArgs_.Count();
    rec.Specs = specs.data();
    rec.ExcludeCount = static_cast<int32_t>(excludes.size());
    rec.Excludes = excludes.empty() ? nullptr : excludes.data();
    rec.Check = kParamsCheck;
    // The event error and the system error are reset just before Exec, so RunFailure reads only
    // what this run set.
    eventError_.clear();
    runSysError_ = 0;
    successCnt_ = zipDll_->Exec(&rec);
    // A negative count means the whole run failed. It is reported as 10101 with RunFailure's
    // account appended, and the count is set to 0 so ExtAdd keeps the old listing.
    if (successCnt_ < 0) {
      successCnt_ = 0;
      ShowZipMessage(10101, RunFailure(Archive));
    }
    // A file, or files together, too large for the volumes were refused before anything was
    // written (the library names the file, or nothing for the files together); said as the
    // other refusals of a spanned add are.
    if (!cleanup.temporary.empty() && successCnt_ == 0 && errCode_ == kzeSpanSize)
      ShowExceptionError(EZipKeeper(11048, message_.empty() ? SpanRefusal(TSpanRefusal::Files, zipFileName_)
                                                            : SpanRefusal(TSpanRefusal::File, message_)));
    // Volumes are written only when the library added something to the temporary archive.
    if (!cleanup.temporary.empty() && successCnt_ > 0) {
      int r;
      TRunError runError = SaveRunError();
      try {
        r = WriteSpan(Archive, zipFileName_);
        // On success the library's error for a file it left out is kept over WriteSpan's clearing,
        // as far as KeepRunError allows.
        if (r == 0) KeepRunError(runError);
      } catch (const EZipKeeper&) {
        r = -1;
        ShowZipMessage(10101, AnsiString());
      }
      // A failed or throwing WriteSpan sets the count to 0, so ExtAdd does not re-read the
      // listing.
      if (r != 0) {
        successCnt_ = 0;
        if (AddOptions.Contains(AddMove)) {
          // The library has moved the files into the temporary archive: it stays, or they would
          // be lost with it.
          cleanup.temporary.clear();
          AnsiString text = "Moved files kept in: " + Archive;
          if (!Unattended) ShowMessage(text);
          CallEvent(OnMessage, this, 0, text);
        }
      }
    }
  } catch (const EZipKeeper& e) {
    // An EZipKeeper is reported with its own id and argument; any other exception becomes 10101.
    ShowExceptionError(e);
  } catch (const Exception&) {
    ShowZipMessage(10101, AnsiString());
  } catch (const std::exception&) {
    ShowZipMessage(10101, AnsiString());
  }
}

void TZipKeeper::ExtExtract() {
  // Reset as in ExtAdd; the password request count is saved because an unattended run may zero it
  // below.
  successCnt_ = 0;
  errCode_ = 0;
  message_.clear();
  unsigned savedReqCount = passwordReqCount_;
  if (zipFileName_.empty()) {
    ShowZipMessage(10102, AnsiString());
    return;
  }
  if (!FileExists(zipFileName_)) {
    ShowZipMessage(11001, AnsiString());
    return;
  }
  // An empty listing is read first. If it stays empty, 11002 is shown only when ReadDirectory did
  // not report an error of its own.
  if (dir_.empty()) {
    ReadDirectory();
    if (dir_.empty()) {
      if (errCode_ == 0) ShowZipMessage(11002, AnsiString());
      return;
    }
  }
  // An extract already running in the library ends the call here.
  if (busyUnzip_) return;
  bool zeroed = false;
  // Unattended with no Password and no OnPasswordError, the library is given zero password retries
  // through PasswordRepeat and 10502 is reported, yet the extract still runs; the count is
  // restored at the end.
  if (Unattended && Password.empty() && !OnPasswordError.Assigned()) {
    passwordReqCount_ = 0;
    zeroed = true;
    ShowZipMessage(10502, AnsiString());
  }
  Cancel = false;
  busyUnzip_ = true;
  bool held = false;
  // A volume set is read from one ordinary archive joined from its volumes.
  AnsiString joined, archive = zipFileName_;
  bool ready = true;
  // For a volume set, joined starts as TempDir with a trailing delimiter, or empty, which names no
  // file, so ReadSpan makes a temporary archive and puts its name in joined. A failed join skips
  // loading and the run.
  if (spanned_) {
    joined = TempDir.empty() ? AnsiString() : IncludeTrailingPathDelimiter(TempDir);
    ready = ReadSpan(zipFileName_, joined) == 0;
    archive = joined;
  }
  try {
    // held is set only on a nonzero load result; without it no record is built.
    if (ready && unzDll_->LoadChecked(172, false) != 0) held = true;
  } catch (const EZipKeeper& e) {
    ShowExceptionError(e);
  }
  if (held) {
    try {
      TUnzParams rec{};
      TRecordStrings keep;
      rec.OwnerWindow = Unattended ? nullptr : static_cast<void*>(Application->MainForm());
      rec.Caller = static_cast<TObject*>(this);
      // The version sent is the loaded library's own, where RunAdd sends a fixed value.
      rec.Version = unzDll_->Version();
      rec.Callback = &TZipKeeper::CallbackFunction;
      rec.Trace = Flag(Trace);
      // Password always goes as a string, empty rather than null.
      rec.Password = keep.Keep(AnsiToUtf8(Password));
      rec.Test = Flag(ExtrOptions.Contains(ExtrTest));
      rec.Quiet = -1;
      rec.Verbose = Flag(Verbose || Trace);
      rec.Update = Flag(ExtrOptions.Contains(ExtrUpdate));
      rec.Freshen = ExtrOptions.Contains(ExtrUpdate) ? 0 : Flag(ExtrOptions.Contains(ExtrFreshen));
      rec.DirNames = Flag(ExtrOptions.Contains(ExtrDirNames));
      rec.OverWrite = Flag(ExtrOptions.Contains(ExtrOverWrite));
      rec.ArchiveName = keep.Keep(AnsiToSystemName(archive));
      // PasswordRepeat is the count in effect now, which is zero in the unattended case above.
      rec.PasswordRepeat = static_cast<int32_t>(passwordReqCount_);
      // cpOEM maps to 2, cpNone to 1, anything else to 0.
      rec.CodePage = static_cast<int16_t>(CodePage == cpOEM ? 2 : CodePage == cpNone ? 1 : 0);
      // A base directory still missing after optional creation throws EZipKeeper 10504, which the
      // catch below reports.
      if (!ExtrBaseDir.empty()) {
        if (ExtrOptions.Contains(ExtrForceDirs)) ForceDirectories(ExtrBaseDir);
        if (!DirectoryExists(ExtrBaseDir)) throw EZipKeeper(10504, ExtrBaseDir);
        rec.BaseDir = keep.Keep(AnsiToSystemName(ExtrBaseDir));
      }
      std::vector<TUnzFileSpec> specs;
      // No specs, or "*.*" as the first spec, sends an empty list; only the first entry is
      // compared.
      if (fSpecArgs_.Count() > 0 && fSpecArgs_[0] != "*.*") {
        specs.resize(static_cast<size_t>(fSpecArgs_.Count()));
        for (int i = 0; i < fSpecArgs_.Count(); ++i)
          specs[static_cast<size_t>(i)].Spec = keep.Keep(AnsiToSystemName(fSpecArgs_[i]));
      }
      rec.SpecCount = static_cast<int32_t>(specs.size());
      rec.Specs = specs.empty() ? nullptr : specs.data();
      rec.Check = kParamsCheck;
      eventError_.clear();
      runSysError_ = 0;
      successCnt_ = unzDll_->Exec(&rec);
      // As in RunAdd: a negative count becomes 0 and 10101 is reported with RunFailure's account
      // of the joined or the real archive.
      if (successCnt_ < 0) {
        successCnt_ = 0;
        ShowZipMessage(10101, RunFailure(archive));
      }
    } catch (const EZipKeeper& e) {
      ShowExceptionError(e);
    } catch (const Exception&) {
      // Other exceptions are reported here as 10501, not as 10101 the way the add does.
      ShowZipMessage(10501, AnsiString());
    } catch (const std::exception&) {
      ShowZipMessage(10501, AnsiString());
    }
  }
  // Teardown runs in sequence after the try: the joined archive is deleted, the specs cleared, the
  // request count restored only if it was zeroed, and the library unloaded only if it was loaded.
  if (!joined.empty()) DeleteFile(joined);
  fSpecArgs_.Clear();
  if (zeroed) passwordReqCount_ = savedReqCount;
  if (held) unzDll_->Unload(false);
  Cancel = false;
  busyUnzip_ = false;
}
