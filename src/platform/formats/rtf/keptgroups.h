#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QVariantMap>

#include <functional>
#include <string_view>

class QTextCursor;
class QTextDocument;

// The parts of a Rich Text file the editor does not show as text but writes back as it read
// them: groups with a place in the text become one object character each (see KeptObject in
// textproperties.h), groups of the whole document stay with the document. Bytes are kept as the
// file had them; only the numbers by which they name fonts and colours change on writing, since
// the written file has tables of its own.
namespace rtf::kept {

// Where the reader keeps a destination group it does not show.
enum class Place : uint8_t {
    None,     // dropped
    Inline,   // an object character at its place (a footnote, a bookmark)
    Document, // with the document (\info, data parts)
    Section,  // with the section it belongs to (headers, footers)
};
Place placeOf(std::string_view destination);

// What the user is told a save loses when a file held the destination, which is read neither as
// text nor kept; empty for parts without content of their own (tables of styles, revision ids).
QString lostPartName(std::string_view destination);

// Document and section formatting words (page size, margins, section kind) kept with the
// document or with the section break before them.
bool isPageWord(std::string_view word);

// The fonts and colours that bytes name by number, looked up in the tables of the file they
// come from, as a map stored beside them.
QVariantMap tablesFor(const QByteArray &bytes, const std::function<std::optional<std::pair<QString, int>>(int)> &font,
                      const std::function<std::optional<QColor>(int)> &color);

// Bytes with their font and colour numbers replaced by the written file's: font(name, charset)
// and color(colour) give those numbers; a number the stored tables lack becomes 0 (the default
// font, the automatic colour).
QByteArray renumbered(const QByteArray &bytes, const QVariantMap &tables,
                      const std::function<int(const QString &, int)> &font,
                      const std::function<int(const QColor &)> &color);

// Whether bytes hold the control word word (\pict, not \picprop).
bool hasWord(QByteArrayView bytes, std::string_view word);

// Whether written bytes end in a control word, which a blank must end before text follows.
bool endsInControlWord(const QByteArray &bytes);

// The format of a kept object character: the format of the text around it (so that its mark is
// drawn in that text's face and size) with the kept bytes.
QTextCharFormat objectFormat(const QTextCharFormat &around, const QByteArray &bytes, int role, const QString &mark,
                             const QVariantMap &tables);
bool isKeptObject(const QTextFormat &format);

// What a document keeps as a whole.
struct DocumentParts {
    QByteArray groups;        // \info and data parts, written after the colour table
    QByteArray page;          // formatting words of the document and its first section
    QByteArray sectionGroups; // headers and footers of the first section
    QVariantMap tables;       // the fonts and colours the three name
    QStringList lost;         // what the file held that is neither shown nor kept, for the user
    bool isEmpty() const { return groups.isEmpty() && page.isEmpty() && sectionGroups.isEmpty() && lost.isEmpty(); }
};
void setDocumentParts(QTextDocument &doc, const DocumentParts &parts);
DocumentParts documentParts(const QTextDocument &doc);

// A field's parts found ahead of reading it: where its result group starts, where that result's
// text starts and ends, where the field ends. Offsets into the bytes scanned, -1 when absent.
struct FieldShape {
    qsizetype end = -1;           // one past the field's closing brace
    qsizetype resultOpen = -1;    // the '{' of {\fldrslt …} or {\*\fldrslt …}
    qsizetype resultContent = -1; // just after the \fldrslt word
    qsizetype resultClose = -1;   // the '}' closing the result
    QByteArray instruction;       // the content of the \fldinst group, as written
};
// data[open] is the '{' of a field group, or of another group whose result shows in its place
// (a shape's \shprslt, an object's \result): resultWord names that result.
FieldShape scanField(QByteArrayView data, qsizetype open, std::string_view resultWord = "fldrslt");

// An EQ field's ruby (\o\al(\s\up N(reading),base)) in its decoded instruction.
struct Ruby {
    QString base;
    QString reading;
};
std::optional<Ruby> rubyOf(const QString &instruction);

} // namespace rtf::kept
