#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

// What LibreOffice shows of a Rich Text file, read from what it converts the file to: the tests
// compare a file as another program wrote it with the same file after a save in the editor.
namespace libreoffice {

// The soffice program, empty when LibreOffice is not installed.
QString office();

// Converts files in one start of LibreOffice (each start costs many seconds) to format, into
// outDir, with a private profile under profileDir; false when it did not finish.
bool convert(const QStringList &files, const QString &format, const QString &outDir, const QString &profileDir,
             QString *errors = nullptr);

// From a flat ODF export: the document information, headers and footers, and the paragraphs
// with their notes, links, bookmarks, ruby and breaks, list numbering and heading styles.
QStringList summary(const QByteArray &fodt);

// From an HTML export: the pictures with their sizes and the tables with their rows and cells.
struct Shape {
    QStringList pictures;     // "width x height" each
    QList<QList<int>> tables; // per table, the cells of each row
    bool operator==(const Shape &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Shape &shape);
Shape shapeOf(const QString &html);

} // namespace libreoffice
