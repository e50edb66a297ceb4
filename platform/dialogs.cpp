/*
 * Puts message boxes, open and save dialogs, folder browsing and colour choice behind one path:
 * each call builds a TDialogRequest and first offers it to the hook set by SetDialogHook, whose
 * answer is used as it stands. Without an answer from the hook, nothing is shown on the offscreen
 * or minimal platforms: a message box prints to stderr and returns the answer a cancel would give,
 * and the other dialogs return false. Otherwise a Qt dialog is built, with the Windows-style flags
 * and filters mapped onto it. MessageBeep calls are also counted here.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/qt/control_host.h"
#include "platform/qt/graphics_qt.h"
#include "platform/qt/widgets_qt.h"

namespace {

// Kept as a function-local static, so it is built on first use.
TDialogHook& Hook() {
  static TDialogHook h;
  return h;
}
// Counts every MessageBeep call, even one made without a running application, for MessageBeepCount
// to read.
int gBeeps = 0;

}  // namespace

namespace {

// A hook that tests false gives no answer. A set hook may also return nullopt to let the real
// dialog show.
std::optional<TDialogAnswer> AskHook(const TDialogRequest& r) {
  if (Hook()) return Hook()(r);
  return std::nullopt;
}

}  // namespace

void SetDialogHook(TDialogHook hook) { Hook() = std::move(hook); }
const TDialogHook& DialogHook() { return Hook(); }

// EnsureGuiApplication comes first, so the platform name is read from a running application.
bool DialogsCanShow() {
  EnsureGuiApplication();
  return QGuiApplication::platformName() != QLatin1String("offscreen") &&
         QGuiApplication::platformName() != QLatin1String("minimal");
}

// ------------------------------------------------------------------------------ message boxes

void FillMessageBox(QMessageBox& box, const AnsiString& Text, const AnsiString& Caption, unsigned Flags) {
  box.setWindowTitle(QStr(Caption));
  // The text as it is, never read as mark-up: an HTML editor's messages quote tags all the time.
  box.setTextFormat(Qt::PlainText);
  // A lone CR breaks the line, as the system's message boxes show it.
  box.setText(QStr(Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n')));
  // The icon sits in the bits masked by 0xF0 and the buttons in those masked by 0xF. Any other
  // icon value leaves the box without one.
  switch (Flags & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  // The box (laid out by now) is wide enough for its caption and the frame's buttons: a short
  // text would leave the caption cut off.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    // The width is the caption's width plus 120 pixels for the frame's buttons: a 200-pixel
    // caption gives a 320-pixel spacer, in a new row across all columns.
    int wanted = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 120;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
}

int MessageBox(TWinControl* Owner, const AnsiString& Text, const AnsiString& Caption, unsigned Flags) {
  TDialogRequest req;
  req.Kind = dkMessageBox;
  req.Caption = Caption;
  req.Text = Text;
  req.Flags = Flags;
  req.Owner = DialogOwnerForm(Owner);
  // The fallback is what a box closed without a button, or never shown, returns: Cancel for the
  // sets that have one, No for Yes/No, and OK otherwise.
  unsigned buttons = Flags & 0xF;
  int fallback = buttons == MB_YESNOCANCEL || buttons == MB_OKCANCEL || buttons == MB_RETRYCANCEL ? IDCANCEL
                 : buttons == MB_YESNO                              ? IDNO
                                                                    : IDOK;
  // A hook's result is returned as it is, unchecked against the buttons asked for.
  if (auto a = AskHook(req)) return a->Result;
  if (!DialogsCanShow()) {
    fprintf(stderr, "%s: %s\n", AnsiToUtf8(Caption).c_str(), AnsiToUtf8(Text).c_str());
    return fallback;
  }
  QMessageBox box(DialogOwnerWidget(Owner));
  FillMessageBox(box, Text, Caption, Flags);
  // Buttons are paired with their ids in the order they are added, so map[1] is the second button
  // that MB_DEFBUTTON2 asks for.
  std::vector<std::pair<QPushButton*, int>> map;
  auto add = [&](const char* text, QMessageBox::ButtonRole role, int id) {
    QPushButton* b = box.addButton(QStr(W1251(text)), role);
    map.emplace_back(b, id);
    return b;
  };
  QPushButton* first = nullptr;
  QPushButton* escape = nullptr;
  switch (buttons) {
    case MB_YESNOCANCEL:
      first = add("&Да", QMessageBox::YesRole, IDYES);
      add("&Нет", QMessageBox::NoRole, IDNO);
      escape = add("Отмена", QMessageBox::RejectRole, IDCANCEL);
      break;
    case MB_YESNO:
      first = add("&Да", QMessageBox::YesRole, IDYES);
      escape = add("&Нет", QMessageBox::NoRole, IDNO);
      break;
    case MB_OKCANCEL:
      first = add("Ok", QMessageBox::AcceptRole, IDOK);
      escape = add("Отмена", QMessageBox::RejectRole, IDCANCEL);
      break;
    case MB_RETRYCANCEL:
      first = add("&Повтор", QMessageBox::AcceptRole, IDRETRY);
      escape = add("Отмена", QMessageBox::RejectRole, IDCANCEL);
      break;
    default:
      first = escape = add("Ok", QMessageBox::AcceptRole, IDOK);
      break;
  }
  // The second button is the default when asked (a "No" that a hasty Enter should choose).
  box.setDefaultButton(Flags & MB_DEFBUTTON2 && map.size() > 1 ? map[1].first : first);
  // For a lone OK button, the escape button and the default are the same.
  box.setEscapeButton(escape);
  box.exec();
  // A click on the escape button returns that button's id; a box left with no button clicked
  // returns the fallback.
  for (auto& [b, id] : map)
    if (box.clickedButton() == b) return id;
  return fallback;
}

int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, unsigned Buttons) {
  const char* caption = "";
  unsigned icon = 0;
  switch (DlgType) {
    case mtWarning: caption = "Внимание!"; icon = MB_ICONWARNING; break;
    case mtError: caption = "Ошибка"; icon = MB_ICONSTOP; break;
    case mtInformation: caption = "Информация"; icon = MB_ICONINFORMATION; break;
    case mtConfirmation: caption = "Вопрос"; icon = MB_ICONQUESTION; break;
    default: break;
  }
  unsigned b = MB_OK;
  // Yes, No and Cancel give Yes/No/Cancel, and Yes with No gives Yes/No. Any set with Cancel but
  // not both of the others gives OK/Cancel, so mbYes|mbCancel shows OK and Cancel; every other set
  // shows OK alone.
  bool yes = Buttons & mbYes, no = Buttons & mbNo, cancel = Buttons & mbCancel;
  if (yes && no && cancel) b = MB_YESNOCANCEL;
  else if (yes && no) b = MB_YESNO;
  else if (cancel) b = MB_OKCANCEL;
  // mtCustom takes the application's title; any other type left unmatched has an empty caption.
  AnsiString cap = DlgType == mtCustom ? Application->Title() : W1251(caption);
  return MessageBox(nullptr, Msg, cap, b | icon);
}

void ShowMessage(const AnsiString& Msg) {
  AnsiString caption = Application->Title();
  // With no title set, the program's file name without its extension is used: "/opt/app/htmledit"
  // gives "htmledit".
  if (caption.empty()) caption = ChangeFileExt(ExtractFileName(Application->ExeName()), "");
  MessageBox(nullptr, Msg, caption, MB_OK);
}

void MessageBeep(unsigned) {
  ++gBeeps;
  if (QCoreApplication::instance()) QApplication::beep();
}

int MessageBeepCount() { return gBeeps; }

// ------------------------------------------------------------------------------ file dialogs

std::vector<std::string> FilterToNameFilters(const AnsiString& filter) {
  // The filter alternates names and pattern lists split by '|'. "Web|*.htm; *.html|All|*.*" gives
  // "Web (*.htm *.html)" and "All (*.*)". Patterns are split at ';', trimmed, and dropped when
  // empty; a trailing name with no patterns is dropped; an empty filter gives no entries.
  std::vector<std::string> out;
  std::vector<AnsiString> parts;
  AnsiString cur;
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    AnsiString pats;
    AnsiString p;
    auto flush = [&] {
      AnsiString t = Trim(p);
      if (!t.empty()) pats += (pats.empty() ? "" : " ") + t;
      p.clear();
    };
    for (char c : parts[i + 1]) {
      if (c == ';') flush();
      else p += c;
    }
    flush();
    out.push_back(AnsiToUtf8(parts[i]) + " (" + AnsiToUtf8(pats) + ")");
  }
  return out;
}

// The name is returned unchanged when it is empty, when there is no default, or when it already
// has an extension. A leading dot on the default is dropped, so "page" with ".htm" gives
// "page.htm".
AnsiString AddDefaultExt(const AnsiString& name, const AnsiString& defaultExt) {
  if (name.empty() || defaultExt.empty()) return name;
  if (!ExtractFileExt(name).empty()) return name;
  AnsiString ext = defaultExt[0] == '.' ? defaultExt.substr(1) : defaultExt;
  return name + "." + ext;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TOpenDialog::Execute() {
  TDialogRequest req;
  req.Kind = IsSave() ? dkSaveFile : dkOpenFile;
  // Without a title of its own the dialog is called what it does, as the system's dialogs are.
  req.Caption = !Title.empty() ? Title : W1251(IsSave() ? "Сохранить как" : "Открыть");
  req.Filter = Filter;
  req.FilterIndex = FilterIndex;
  req.DefaultExt = DefaultExt;
  req.FileName = FileName;
  req.InitialDir = InitialDir;
  req.OverwritePrompt = Options & ofOverwritePrompt;
  req.Owner = DialogOwnerForm(Owner());
  // A hook's answer counts only as OK with a non-empty name; FileName is changed only on success.
  if (auto a = AskHook(req)) {
    if (a->Result != IDOK || a->FileName.empty()) return false;
    FileName = AddDefaultExt(a->FileName, DefaultExt);
    return true;
  }
  if (!DialogsCanShow()) return false;
  QFileDialog dlg(DialogOwnerWidget(Owner()), QStr(req.Caption));
  dlg.setAcceptMode(IsSave() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(IsSave() ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QStringList filters;
  for (auto& f : FilterToNameFilters(Filter)) filters << QString::fromStdString(f);
  if (!filters.isEmpty()) {
    dlg.setNameFilters(filters);
    // FilterIndex is 1-based and clamped, so 0 selects the first filter and too large a value the
    // last.
    int i = std::clamp(FilterIndex, 1, static_cast<int>(filters.size())) - 1;
    dlg.selectNameFilter(filters[i]);
  }
  if (!DefaultExt.empty()) dlg.setDefaultSuffix(QStr(DefaultExt));
  if (!(Options & ofOverwritePrompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  // The dialog starts in InitialDir, or else in the folder of the current FileName.
  QString dir = QStr(InitialDir.empty() ? ExtractFileDir(FileName) : InitialDir);
  if (!dir.isEmpty()) dlg.setDirectory(dir);
  if (!FileName.empty()) dlg.selectFile(QStr(ExtractFileName(FileName)));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  FileName = AddDefaultExt(SystemNameToAnsi(dlg.selectedFiles().first().toStdString()), DefaultExt);
  // A selected filter not found in the list, or an empty list, gives an index of -1 and so a
  // FilterIndex of 0.
  FilterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
  return true;
}

TColorDialog::TColorDialog(TComponent* AOwner) : TComponent(AOwner) {}

// Folder is both the starting folder and the result, and it is changed only on success.
bool BrowseForFolder(TWinControl* Owner, const AnsiString& Title, AnsiString& Folder) {
  TDialogRequest req;
  req.Kind = dkBrowseFolder;
  req.Caption = Title;
  req.FileName = Folder;
  req.Owner = DialogOwnerForm(Owner);
  if (auto a = AskHook(req)) {
    if (a->Result != IDOK || a->FileName.empty()) return false;
    Folder = a->FileName;
    return true;
  }
  if (!DialogsCanShow()) return false;
  QString dir = QFileDialog::getExistingDirectory(DialogOwnerWidget(Owner), QStr(Title), QStr(Folder), QFileDialog::ShowDirsOnly);
  // An empty string is what the dialog returns on cancel.
  if (dir.isEmpty()) return false;
  Folder = FromQStr(dir);
  return true;
}

// Color is changed only when the hook answers IDOK or the dialog returns a valid colour; a
// cancelled QColorDialog returns an invalid one.
bool TColorDialog::Execute() {
  TDialogRequest req;
  req.Kind = dkColor;
  req.Color = Color;
  req.Owner = DialogOwnerForm(Owner());
  if (auto a = AskHook(req)) {
    if (a->Result != IDOK) return false;
    Color = a->Color;
    return true;
  }
  if (!DialogsCanShow()) return false;
  QColor c = QColorDialog::getColor(ToQColor(Color), DialogOwnerWidget(Owner()));
  if (!c.isValid()) return false;
  Color = FromQColor(c);
  return true;
}
