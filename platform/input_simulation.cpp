/*
 * Turns simulated user input into Qt events, sent synchronously with QApplication::sendEvent to a
 * widget of the control's host, and grabs painted pixels back so they can be checked. Key
 * functions pick a target with KeyTargetOf, map a virtual-key code to a Qt key (optionally swapped
 * for a Cyrillic letter) and send a press and then a release. Mouse, wheel and input-method
 * functions aim at InputTargetOf; drops and client grabs aim at the painted client widget. The
 * targeting helpers call HandleNeeded before reading the host, so the window exists. Window and
 * popup grabs run processEvents first, so pending paints land before the pixels are read.
 */
#include "platform/input_simulation.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDropEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include "platform/dialogs.h"
#include "platform/graphics.h"
#include "platform/qt/control_host.h"
#include "platform/qt/graphics_qt.h"
#include "platform/qt/widgets_qt.h"

namespace {

// The painted client widget, even when the control also has a native widget; used where only the
// painted area matters.
QWidget* ClientOf(TWinControl* c) {
  c->HandleNeeded();
  return reinterpret_cast<QWidget*>(c->Host()->Client());
}

// Where a user's keys and clicks land: the native widget of a standard control (an edit, a check
// box, a button), else the painted client area.
QWidget* InputTargetOf(TWinControl* c) {
  c->HandleNeeded();
  if (QWidget* n = c->Host()->Native()) return n;
  return reinterpret_cast<QWidget*>(c->Host()->Client());
}

// Keys land there too, except that an editable combo box types into its text field; without a
// control they go where the keyboard's are going now (an open menu, the focused widget).
QWidget* KeyTargetOf(TWinControl* c) {
  // With no control, an open popup wins over the focused widget, so keys reach a menu first; the
  // result can be null when neither exists.
  if (!c) return QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
  QWidget* w = InputTargetOf(c);
  // Only an editable combo box has a line edit; a non-editable one keeps the combo itself as the
  // target.
  if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) return combo->lineEdit();
  return w;
}

// Only Shift, Ctrl and Alt are mapped here; the mouse-button bits of the shift state are read
// separately by SimulateMouse.
Qt::KeyboardModifiers Modifiers(TShiftState s) {
  Qt::KeyboardModifiers m;
  if (s.Contains(ssShift)) m |= Qt::ShiftModifier;
  if (s.Contains(ssCtrl)) m |= Qt::ControlModifier;
  if (s.Contains(ssAlt)) m |= Qt::AltModifier;
  return m;
}

// Letters and digits rely on contiguous ranges, e.g. 'C' gives Key_A + 2 = Key_C and VK_NUMPAD5
// gives Key_0 + 5 with keypad set, so the caller adds KeypadModifier. An unmapped code gives 0, so
// the event carries only its text.
int QtKeyOf(Word vk, bool& keypad) {
  keypad = false;
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
  if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + (vk - VK_F1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    keypad = true;
    return Qt::Key_0 + (vk - VK_NUMPAD0);
  }
  switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_APPS: return Qt::Key_Menu;
    case VK_OEM_MINUS: return Qt::Key_Minus;
    case VK_OEM_PLUS: return Qt::Key_Equal;
    case VK_OEM_4: return Qt::Key_BracketLeft;
    case VK_OEM_6: return Qt::Key_BracketRight;
    case VK_OEM_1: return Qt::Key_Semicolon;
    case VK_OEM_7: return Qt::Key_Apostrophe;
    case VK_OEM_3: return Qt::Key_QuoteLeft;
    case VK_OEM_5: return Qt::Key_Backslash;
    case VK_OEM_COMMA: return Qt::Key_Comma;
    case VK_OEM_PERIOD: return Qt::Key_Period;
    case VK_OEM_2: return Qt::Key_Slash;
    case VK_MULTIPLY: keypad = true; return Qt::Key_Asterisk;
    case VK_ADD: keypad = true; return Qt::Key_Plus;
    case VK_SUBTRACT: keypad = true; return Qt::Key_Minus;
    case VK_DIVIDE: keypad = true; return Qt::Key_Slash;
    case VK_DECIMAL: keypad = true; return Qt::Key_Period;
    default: return 0;
  }
}

// Finds vk's index in the QWERTY-ordered kLatin and returns the character at the same index of
// kRu; e.g. 'W' is index 1, so it gets kRu's second letter. Only upper-case codes match, and a
// code that is not a letter gives 0.
int RussianLetterOf(Word vk) {
  static const char kLatin[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
  static const char16_t kRu[] = u"ЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ";
  for (int i = 0; kLatin[i]; ++i)
    if (kLatin[i] == vk) return kRu[i];
  return 0;
}

}  // namespace

namespace {
void SendKey(TWinControl* control, QEvent::Type type, Word vk, TShiftState shift, const std::string& text,
             bool russianLayout) {
  QWidget* w = KeyTargetOf(control);
  if (!w) return;
  bool keypad;
  int key = QtKeyOf(vk, keypad);
  // Only letter keys are replaced; every other key keeps the code QtKeyOf gave it.
  if (russianLayout)
    if (int ru = RussianLetterOf(vk)) key = ru;
  Qt::KeyboardModifiers m = Modifiers(shift);
  if (keypad) m |= Qt::KeypadModifier;
  // The text is passed as given; an empty text makes a key event that types nothing, as for
  // modifiers or shortcuts.
  QKeyEvent e(type, key, m, QString::fromStdString(text));
  QApplication::sendEvent(w, &e);
}
}  // namespace

void SimulateKeyStroke(TWinControl* control, Word vk, TShiftState shift, const std::string& text,
                       bool russianLayout) {
  // The target is looked up again for the release. With no control, a press that opens a menu or
  // moves the focus therefore sends its release to the new target.
  SendKey(control, QEvent::KeyPress, vk, shift, text, russianLayout);
  SendKey(control, QEvent::KeyRelease, vk, shift, text, russianLayout);
}

void SimulateKeyPress(TWinControl* control, Word vk, TShiftState shift) {
  SendKey(control, QEvent::KeyPress, vk, shift, std::string(), false);
}

void SimulateKeyRelease(TWinControl* control, Word vk, TShiftState shift) {
  SendKey(control, QEvent::KeyRelease, vk, shift, std::string(), false);
}

// Each UTF-16 unit becomes a press and a release keyed by its upper-cased code. So 'a' and 'A'
// both send 0x41, and only 'A' has Shift, on the press alone. A newline becomes Return with the
// text "\r". A character outside the BMP is sent as two separate surrogate units.
void SimulateTyping(TWinControl* control, const std::string& utf8) {
  QWidget* w = KeyTargetOf(control);
  for (QChar ch : QString::fromStdString(utf8)) {
    QString t(ch);
    int key = ch.toUpper().unicode();
    if (ch == '\n') key = Qt::Key_Return, t = "\r";
    QKeyEvent press(QEvent::KeyPress, key, ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, t);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
    QApplication::sendEvent(w, &release);
  }
}

void SimulateMouse(TWinControl* control, TSimulatedMouse kind, TMouseButton button, int x, int y,
                   TShiftState shift) {
  QWidget* w = InputTargetOf(control);
  // Any button that is neither right nor middle counts as left.
  Qt::MouseButton b = button == mbRight ? Qt::RightButton : button == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
  QEvent::Type type = kind == smPress ? QEvent::MouseButtonPress
                      : kind == smRelease ? QEvent::MouseButtonRelease
                      : kind == smMove ? QEvent::MouseMove : QEvent::MouseButtonDblClick;
  // The held buttons come from ssLeft and ssRight in the shift state, plus the button on a press
  // or double click. So a left release with an empty shift state reports Left as the button and no
  // buttons held.
  Qt::MouseButtons held;
  if (shift.Contains(ssLeft)) held |= Qt::LeftButton;
  if (shift.Contains(ssRight)) held |= Qt::RightButton;
  if (kind == smPress || kind == smDoubleClick) held |= b;
  QPointF local(x, y);
  // A move reports NoButton as the changing button but keeps the held buttons for drags; the
  // global position maps the local point through the widget.
  QMouseEvent e(type, local, w->mapToGlobal(local), kind == smMove ? Qt::NoButton : b, held, Modifiers(shift));
  QApplication::sendEvent(w, &e);
}

void SimulateWheel(TWinControl* control, int delta, TShiftState shift) {
  QWidget* w = InputTargetOf(control);
  // The wheel sits at local point (1,1); delta is the vertical angle delta, where Qt's usual notch
  // is 120.
  QPointF local(1, 1);
  QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Modifiers(shift),
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

void SimulateInputMethodCommit(TWinControl* control, const std::string& utf8) {
  QWidget* w = InputTargetOf(control);
  // A commit-only event, with no preedit, inserts the string as a finished composition.
  QInputMethodEvent e;
  e.setCommitString(QString::fromStdString(utf8));
  QApplication::sendEvent(w, &e);
}

void SimulateFileDrop(TWinControl* control, const std::vector<std::string>& paths, int x, int y) {
  QWidget* w = ClientOf(control);
  QMimeData data;
  QList<QUrl> urls;
  for (const auto& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
  data.setUrls(urls);
  // The drop follows only if the drag-enter was accepted, as a real drag drops only where entering
  // was accepted; no drag-move is sent in between.
  QDragEnterEvent enter(QPoint(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  if (!enter.isAccepted()) return;
  QDropEvent drop(QPointF(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
}

void SimulateKeyboardHolding(TShiftState held) {
  // Per the header, the modifiers answer key-state queries until EndSimulatedKeyboard clears them
  // by passing false.
  SimulateKeyboardModifiers(true, Modifiers(held));
}

void EndSimulatedKeyboard() {
  SimulateKeyboardModifiers(false, Qt::NoModifier);
}

void SimulateNoActiveWindow() {
  // A QApplication must exist before its active window can be cleared.
  EnsureGuiApplication();
  QApplication::setActiveWindow(nullptr);
}

// SetBounds sets the control's own geometry; once the handle exists, the frame gets the same size
// and Layout places the client. processEvents lets the first paint run before returning.
void ShowForTest(TWinControl* control, int width, int height) {
  control->SetBounds(0, 0, width, height);
  control->HandleNeeded();
  QWidget* f = control->Host()->Frame();
  f->resize(width, height);
  control->Host()->Layout();
  f->show();
  QApplication::processEvents();
}

namespace {
QImage Grab(TWinControl* control) {
  QWidget* w = ClientOf(control);
  return w->grab().toImage();
}
}  // namespace

bool SaveClientImage(TWinControl* control, const std::string& path) { return Grab(control).save(QString::fromStdString(path)); }

TColor ClientPixel(TWinControl* control, int x, int y) {
  QImage img = Grab(control);
  // A point outside the grabbed image gives clNone rather than reading out of range.
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return clNone;
  QRgb p = img.pixel(x, y);
  // RGB packs the channels in the $00BBGGRR order the header documents.
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

namespace {
QImage WindowImage(TWinControl* control) {
  QApplication::processEvents();
  return control->Host()->Frame()->grab().toImage();
}

QImage PopupImage() {
  QApplication::processEvents();
  QWidget* popup = QApplication::activePopupWidget();
  // A null image means no popup is open, which the popup save and grab functions report as false.
  return popup ? popup->grab().toImage() : QImage();
}
}  // namespace

bool HoldsPixelCopy(TWinControl* control) {
  // HandleAllocated is checked first, so the host is never read for a control without a window.
  return control->HandleAllocated() && control->Host()->Retained();
}

bool SaveWindowImage(TWinControl* control, const std::string& path) {
  if (!control->HandleAllocated()) return false;
  return WindowImage(control).save(QString::fromStdString(path), "PNG");
}

bool SavePopupImage(const std::string& path) {
  QImage image = PopupImage();
  return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

bool GrabWindowImage(TWinControl* control, TBitmap& image) {
  if (!control->HandleAllocated()) return false;
  // The conversion gives the bitmap a fixed 32-bit RGB format whatever format the grab returned.
  BitmapImage(&image) = WindowImage(control).convertToFormat(QImage::Format_RGB32);
  return true;
}

bool GrabPopupImage(TBitmap& image) {
  QImage popup = PopupImage();
  if (popup.isNull()) return false;
  BitmapImage(&image) = popup.convertToFormat(QImage::Format_RGB32);
  return true;
}

// Fills a message box the way a shown message is filled, then reads Qt's label named
// qt_msgbox_label and gives an empty string if it is absent. Rich text, whether explicit or
// detected under AutoText, goes through QTextDocument so markup is dropped, leaving the text as
// displayed.
std::string ShownMessageText(const AnsiString& Text) {
  EnsureGuiApplication();
  QMessageBox box;
  FillMessageBox(box, Text, AnsiString(), MB_OK);
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (!label) return std::string();
  QString shown = label->text();
  bool rich = label->textFormat() == Qt::RichText ||
              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown));
  if (rich) {
    QTextDocument d;
    d.setHtml(shown);
    shown = d.toPlainText();
  }
  return shown.toStdString();
}
