// The main window's conversions: the whole document from one code page to another, and the
// selection's case, transliteration and numbers.
#include <cstring>

#include "app/conversions/text_conversions.h"
#include "app/main_window.h"
#include "platform/dialogs.h"

namespace {

struct TCodingAction {
  const char* Name;
  TCodePage Source, Target;
};

const TCodingAction kCodingActions[] = {
    {"Win2Koi", cpWIN, cpKOI}, {"Win2Dos", cpWIN, cpALT}, {"win2iso", cpWIN, cpISO},
    {"Koi2Win", cpKOI, cpWIN}, {"Koi2Dos", cpKOI, cpALT}, {"koi2iso", cpKOI, cpISO},
    {"Dos2Win", cpALT, cpWIN}, {"Dos2Koi", cpALT, cpKOI}, {"dos2iso", cpALT, cpISO},
    {"Iso2Win", cpISO, cpWIN}, {"Iso2Koi", cpISO, cpKOI}, {"Iso2Dos", cpISO, cpALT},
};

// The selection replaced by Text; with no selection an empty text changes nothing.
void ReplaceSelection(TSrcEdit* Editor, const AnsiString& Text) {
  if (Text.empty() && !Editor->SelAvail()) return;
  Editor->SetSelText(Text);
}

}  // namespace

void TMain::Koding(TCodePage Source, TCodePage Target) {
  cpcon->SetInputCodePage(Source);
  cpcon->SetOutputCodePage(Target);
  SrcEdit1->SetEnabled(false);
  try {
    SrcEdit1->MapText(CodePageMap(cpcon->InputCodePage(), cpcon->OutputCodePage()));
  } catch (...) {
    SrcEdit1->SetEnabled(true);
    throw;
  }
  SrcEdit1->SetEnabled(true);
}

void TMain::CodingExecute(TObject* Sender) {
  auto* a = dynamic_cast<TAction*>(Sender);
  if (!a) return;
  for (const TCodingAction& c : kCodingActions)
    if (a->Name() == c.Name) Koding(c.Source, c.Target);
}

void TMain::Win2MacExecute(TObject*) { Koding(cpWIN, cpMAC); }
void TMain::Koi2MacExecute(TObject*) { Koding(cpKOI, cpMAC); }
void TMain::Dos2MacExecute(TObject*) { Koding(cpALT, cpMAC); }

void TMain::Action6Execute(TObject*) { ReplaceSelection(SrcEdit1, AnsiUpperCase(SrcEdit1->SelText())); }
void TMain::Action7Execute(TObject*) { ReplaceSelection(SrcEdit1, AnsiLowerCase(SrcEdit1->SelText())); }
void TMain::Action8Execute(TObject*) { ReplaceSelection(SrcEdit1, proper(SrcEdit1->SelText())); }
void TMain::Rus2TransExecute(TObject*) { ReplaceSelection(SrcEdit1, TranslitRus2Lat(SrcEdit1->SelText())); }

void TMain::int2strExecute(TObject*) {
  AnsiString sel = SrcEdit1->SelText();
  // A selection that is not a number of at most 12 digits stays as it is.
  if (!IsNumberWordsInput(sel)) {
    MessageBeep(MB_OK);
    return;
  }
  ReplaceSelection(SrcEdit1, NumberToWords(sel));
}

void TMain::Ara2RimExecute(TObject*) {
  // Not a number: the parser's conversion error goes to the application's handler and the text
  // stays as it is.
  int n = StrToInt(SrcEdit1->SelText());
  // A negative number has no Roman numeral: its text is kept rather than replaced by nothing.
  if (n < 0) {
    MessageBeep(MB_OK);
    return;
  }
  ReplaceSelection(SrcEdit1, IntToRoman(n));
}
