#pragma once

#include <QString>

class QWidget;

// Stands in for the system help viewer: a separate, non-modal window showing the help file (HTML
// inside) at its contents. It looks for a file named without a folder next to the executable
// first, then in the installed data folder (share/quillora beside the executable's bin/), and
// reports a missing file itself.
namespace HelpViewer {

// Returns the path found, or an empty text when the file is missing.
QString locate(const QString &fileName);
// Opens (or raises) the viewer on the file; returns at once.
void showHelpTopics(const QString &fileName, QWidget *owner);
// Closes the viewer, if open (the window it helps with is closing).
void closeViewer();

} // namespace HelpViewer
