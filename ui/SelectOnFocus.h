#pragma once

class QLineEdit;

// From now on `edit` selects its whole text when it takes the focus by a
// click or by Tab / Backtab, so that what is typed next replaces the text
// (a text copied into it from another field, say). A click that drags out
// a selection of its own keeps that selection. The filter lives as long as
// the edit.
void selectAllOnFocus(QLineEdit* edit);
