#pragma once
// Files of lines that every window of the program saves (the notes, the autocorrect and
// completion lists): what a window writes when another window saved the file since this one read
// it, so that neither window's lines are lost.
#include "platform/sysutils.h"

// The lines of Own (this window's) with the changes that Theirs (the file as another window saved
// it) made to Base (the file as this window last read or wrote it; nullptr when unknown, and then
// the lines Own and Theirs have in common, in order, stand for it). Each side's deletions and
// insertions are made, also where they meet: a line one side deleted stays deleted beside the
// lines the other inserted next to it. Where both changed the same lines differently, or inserted
// different lines at one place, Own's lines stay in place and Theirs' follow, as they are, at the
// end: under Heading when one is given, unless they are under one already (they begin with it, or
// the file has them below one and so does the merged text). Lines end in "\r\n", as the lists
// write them.
AnsiString MergedLines(const AnsiString* Base, const AnsiString& Own, const AnsiString& Theirs,
                       const AnsiString& Heading);
