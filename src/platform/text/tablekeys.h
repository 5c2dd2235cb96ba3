#pragma once

class QKeyEvent;
class QTextEdit;

// Tab and Shift+Tab in a table go to the next and the previous cell and select its text, as in
// word processors; Tab in the last cell adds a row. Returns true when the key was taken.
bool tableTabKey(QTextEdit &edit, const QKeyEvent *event);
