#pragma once

#include <QString>

class QPagedPaintDevice;
class QTextDocument;

// Printing a document: on paper, in the preview and into a PDF file alike. The pages are laid
// out anew for the page (the editor's own layout is for the screen), A4 portrait with the margins
// a letter wants, wrapped at the margin, the page number in the footer. The editor's background
// colour is the screen's, not the document's: pages stay white.
namespace printing {

// A4 portrait, margins 25 mm (right 20 mm); the footer lies in the bottom margin.
void setUpPage(QPagedPaintDevice &device);
// Prints the document onto the device, which must be set up for pages; returns the page count.
int print(const QTextDocument &document, QPagedPaintDevice &device);
// Writes the document as a PDF file, replacing the file only once it is complete.
void exportPdf(const QTextDocument &document, const QString &path, const QString &title);
// The footer of page n.
QString footer(int page);

} // namespace printing
