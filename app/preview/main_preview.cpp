#include "app/preview/main_preview.h"

#include "app/main_window.h"
#include "platform/application.h"
#include "platform/safe_file.h"
#include "platform/shortcuts.h"
#include "platform/sysutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <vector>

TMainPreview* MainPreview = nullptr;

namespace {

// The n-th name a preview of the document may take: the first is the document name +
// "-preview.htm", the others "-preview (n).htm" in the same folder.
AnsiString PreviewFileName(const AnsiString& DocumentName, const AnsiString& UntitledFolder, int n) {
  const AnsiString suffix = n <= 1 ? AnsiString("-preview.htm") : "-preview (" + IntToStr(n) + ").htm";
  if (DocumentName == UntitledName()) return UntitledFolder + PathDelim + W1251("Новый") + suffix;
  // Beside the document; a long name is cut so that the file's name fits where the document's does.
  return FittedFileName(ExtractFileDir(DocumentName), ExtractFileName(DocumentName), suffix);
}

// The preview files the program wrote, each with what the file looked like just after: one that
// still looks so is the program's own, to be written again and deleted. They are listed by their
// full names in the settings folder, for every window and every run (a page viewed in the
// browser stays); the list keeps only the files that still look so. Each use reads it once and
// writes it back as one step, under the settings folder's update lock, so that two windows'
// previews do not drop each other's entries.
struct TOwnPreview {
  AnsiString Name;
  TFileIdentity Id;
};

AnsiString OwnPreviewsList() { return SettingsDir() + "preview-files.lst"; }

// The names a preview may take: the first and the 99,999th ("-preview (99999).htm").
constexpr int kLastPreviewName = 99999;

bool LooksAsWritten(const TOwnPreview& p) {
  TFileIdentity now;
  return GetFileIdentity(ResolveSystemName(p.Name), now) && now == p.Id;
}

// The listed files that are still as the program wrote them; a list that cannot be read is
// empty. An entry of a name that is not a full one (as earlier versions wrote some) cannot say
// which file it meant, and is dropped.
std::vector<TOwnPreview> ListedPreviews() {
  std::vector<TOwnPreview> own;
  try {
    if (!FileExists(OwnPreviewsList())) return own;
    TStringList lines;
    lines.LoadFromFile(OwnPreviewsList());
    for (int i = 0; i < lines.Count(); ++i) {
      std::istringstream in(lines.Get(i));
      TOwnPreview p;
      long long dev = 0, ino = 0, size = 0, ms = 0, mns = 0, cs = 0, cns = 0;
      if (!(in >> dev >> ino >> size >> ms >> mns >> cs >> cns) || in.get() != ' ') continue;
      std::getline(in, p.Name);
      p.Id.dev = static_cast<dev_t>(dev);
      p.Id.ino = static_cast<ino_t>(ino);
      p.Id.size = static_cast<off_t>(size);
      p.Id.mtime = {static_cast<time_t>(ms), static_cast<long>(mns)};
      p.Id.ctime = {static_cast<time_t>(cs), static_cast<long>(cns)};
      if (!p.Name.empty() && p.Name[0] == PathDelim && LooksAsWritten(p)) own.push_back(p);
    }
  } catch (const Exception&) {
  }
  return own;
}

bool IsListed(const std::vector<TOwnPreview>& Listed, const AnsiString& Name) {
  return std::any_of(Listed.begin(), Listed.end(), [&](const TOwnPreview& p) { return p.Name == Name; });
}

// Writes the list with Name's entry replaced by Written (or only taken out). A file that cannot
// be listed (the list cannot be written, or the name holds a line break) is taken for a user's
// the next time: it is left alone, and the next preview goes beside it.
void ListPreviews(std::vector<TOwnPreview> Listed, const AnsiString& Name, const TOwnPreview* Written) {
  Listed.erase(std::remove_if(Listed.begin(), Listed.end(), [&](const TOwnPreview& p) { return p.Name == Name; }),
               Listed.end());
  if (Written && Name.find_first_of("\r\n") == AnsiString::npos) Listed.push_back(*Written);
  AnsiString text;
  for (const TOwnPreview& p : Listed) {
    const TFileIdentity& id = p.Id;
    text += IntToStr(static_cast<int64_t>(id.dev)) + " " + IntToStr(static_cast<int64_t>(id.ino)) + " " +
            IntToStr(id.size) + " " + IntToStr(id.mtime.tv_sec) + " " + IntToStr(id.mtime.tv_nsec) + " " +
            IntToStr(id.ctime.tv_sec) + " " + IntToStr(id.ctime.tv_nsec) + " " + p.Name + "\n";
  }
  try {
    SafeWriteFile(OwnPreviewsList(), text, 0600);
  } catch (const Exception&) {
  }
}

// Whether anything bears the name: a file, a folder or a link, even one leading nowhere.
bool NameTaken(const AnsiString& Name) {
  struct stat st;
  return ::lstat(ResolveSystemName(Name).c_str(), &st) == 0;
}

// Takes a free name by making an empty file of it, so that the preview never replaces a file
// made under that name meanwhile. EEXIST when it is taken; 0 or another error otherwise.
int ClaimName(const AnsiString& Name) {
  int fd = ::open(AnsiToSystemName(Name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace

AnsiString PreviewFileName(const AnsiString& DocumentName, const AnsiString& UntitledFolder) {
  return PreviewFileName(DocumentName, UntitledFolder, 1);
}

AnsiString WritePreviewFile(TStrings* Lines, const AnsiString& DocumentName, const AnsiString& UntitledFolder) {
  // Full names, whatever the folder the program was started in.
  const AnsiString document = DocumentName == UntitledName() ? DocumentName : ExpandFileName(DocumentName);
  const AnsiString folder = ExpandFileName(UntitledFolder);
  TSharedFileUpdate update(OwnPreviewsList());
  std::vector<TOwnPreview> listed = ListedPreviews();
  AnsiString name;
  bool claimed = false;
  for (int n = 1;; ++n) {
    if (n > kLastPreviewName)
      throw EFCreateError(Format(W1251("Копия страницы для просмотра не записана: все имена от \"%s\" до \"%s\" "
                                       "заняты другими файлами. Удалите ненужные из них."),
                                 {PreviewFileName(document, folder, 1), PreviewFileName(document, folder, kLastPreviewName)}));
    name = PreviewFileName(document, folder, n);
    if (IsListed(listed, name)) break;
    if (NameTaken(name)) continue;
    const int err = ClaimName(name);
    if (err == EEXIST) continue;
    // Any other failure is the save's to report, as the file stream words it.
    claimed = err == 0;
    break;
  }
  try {
    Lines->SaveToFile(name);
  } catch (...) {
    if (claimed) ::unlink(AnsiToSystemName(name).c_str());
    throw;
  }
  TOwnPreview written{name, {}};
  if (GetFileIdentity(ResolveSystemName(name), written.Id)) ListPreviews(std::move(listed), name, &written);
  return name;
}

void DeletePreviewFile(const AnsiString& FileName) {
  TSharedFileUpdate update(OwnPreviewsList());
  std::vector<TOwnPreview> listed = ListedPreviews();
  // A file already gone is simply not there to delete; one put in its place is not the preview's.
  if (!IsListed(listed, FileName)) return;
  DeleteFile(FileName);
  ListPreviews(std::move(listed), FileName, nullptr);
}

TMainPreview::TMainPreview(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(W1251("Предварительный просмотр"));
  SetBounds(0, 0, 640, 480);

  ActionManager1 = new TActionManager(this);
  ActionManager1->SetName("ActionManager1");
  struct Row {
    TAction*& action;
    const char* name;
    const char* caption;
    TShortCut shortCut;
    const char* hint;
    void (TMainPreview::*handler)(TObject*);
  };
  const Row rows[] = {
      {BrvBack, "BrvBack", "Назад", TShortCut(scAlt | VK_LEFT), "На предыдущую страницу", &TMainPreview::BrvBackExecute},
      {BrvNext, "BrvNext", "Вперёд", TShortCut(scAlt | VK_RIGHT), "На следующую страницу", &TMainPreview::BrvNextExecute},
      {BrvHome, "BrvHome", "Домой", 0, "На редактируемую страницу", &TMainPreview::FormShow},
      {BrvReload, "BrvReload", "Перезагрузить", VK_F5, "Обновить страницу", &TMainPreview::BrvReloadExecute},
      {BrvStop, "BrvStop", "Остановить", 0, "Остановить загрузку страницы", &TMainPreview::BrvStopExecute},
      {Action1, "Action1", "Печать", TShortCut(scCtrl | 'P'), "Распечатать страницу на принтере", &TMainPreview::Action1Execute},
      {BrvExit, "BrvExit", "Выход", VK_ESCAPE, "", &TMainPreview::BrvExitExecute},
  };
  for (const Row& r : rows) {
    r.action = ActionManager1->NewAction(r.name, AnsiString(), W1251(r.caption), r.shortCut);
    r.action->SetHint(W1251(r.hint));
    r.action->OnExecute = TNotifyEvent(this, r.handler);
  }

  ActionToolBar1 = new TActionToolBar(this);
  ActionToolBar1->SetName("ActionToolBar1");
  ActionToolBar1->SetAlign(alTop);
  ActionToolBar1->SetParent(this);
  TActionClientItem* items = ActionManager1->AddActionBar(ActionToolBar1);
  for (const Row& r : rows) items->AddAction(r.action);
  ActionToolBar1->RecreateControls();

  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetName("StatusBar1");
  StatusBar1->SetAlign(alBottom);
  StatusBar1->SetHeight(19);
  StatusBar1->Panels()->Add()->SetWidth(50);
  StatusBar1->SetParent(this);

  WebBrowser1 = new TWebBrowser(this);
  WebBrowser1->SetName("WebBrowser1");
  WebBrowser1->SetAlign(alClient);
  WebBrowser1->SetParent(this);
  WebBrowser1->OnDocumentComplete = TDocumentCompleteEvent(this, &TMainPreview::WebBrowser1DocumentComplete);

  OnShow = TNotifyEvent(this, &TMainPreview::FormShow);
  OnHide = TNotifyEvent(this, &TMainPreview::FormHide);
  OnClose = TCloseEvent(this, &TMainPreview::FormClose);
  RestoreFormPosition(this, kSettingsFileName);
}

TMainPreview::~TMainPreview() {
  if (MainPreview == this) MainPreview = nullptr;
}

void TMainPreview::FormShow(TObject*) {
  if (Main->Settings()->ReadString("General", "Style", "XP") == "Standard")
    ActionManager1->SetStyle(StandardStyle());
  else
    ActionManager1->SetStyle(XPStyle());
  Main->SetEnabled(false);
  WebBrowser1->Navigate(file_);
}

void TMainPreview::FormHide(TObject*) {
  SaveFormPosition(this, kSettingsFileName);
  Main->SetEnabled(true);
  DeletePreviewFile(file_);
}

void TMainPreview::FormClose(TObject*, TCloseAction& Action) {
  // A closed preview is not shown again (each preview makes its own window): it goes, and with
  // it the browser engine's page and the window's drawing surfaces, once the closing message is
  // handled. Hidden first, so that the placement is saved and the file deleted as on any hide.
  Hide();
  Action = caFree;
}

void TMainPreview::WebBrowser1DocumentComplete(TObject*, const AnsiString& URL) {
  StatusBar1->Panels()->Items(0)->SetText(URL);
}

void TMainPreview::BrvBackExecute(TObject*) { WebBrowser1->GoBack(); }
void TMainPreview::BrvNextExecute(TObject*) { WebBrowser1->GoForward(); }
void TMainPreview::BrvReloadExecute(TObject*) { WebBrowser1->Refresh(); }
void TMainPreview::BrvStopExecute(TObject*) { WebBrowser1->Stop(); }
void TMainPreview::Action1Execute(TObject*) { WebBrowser1->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER); }
void TMainPreview::BrvExitExecute(TObject*) { Close(); }
