/*
 * Runs LibreOffice without a window to convert documents and boils its exports down to short
 * values that can be compared. convert starts the program that office finds and waits for it.
 * summary and shapeOf open no files: they take the contents of a flat ODF or an HTML export.
 * summary reads the XML in one forward pass, so a style has to be defined before the text that
 * uses it. The functions share no state.
 */
#include "officeview.h"

#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace libreoffice {

// Looks each name up on the search path in order, so libreoffice is tried only when there is no
// soffice.
QString office()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// The result says that the process ended in time, not that each file was converted, so a caller
// still has to look for the output files.
bool convert(const QStringList &files, const QString &format, const QString &outDir, const QString &profileDir,
             QString *errors)
{
    QProcess process;
    process.setWorkingDirectory(QFileInfo(outDir).absolutePath()); // outDir is made by LibreOffice
    process.start(office(), QStringList{"--headless", "-env:UserInstallation=file://" + profileDir, "--convert-to",
                                        format, "--outdir", outDir}
                                << files);
    // The limit is in milliseconds and covers the whole batch: five minutes. After a timeout the
    // QProcess destructor kills the program when the function returns.
    const bool finished = process.waitForFinished(300000);
    // Filled after a timeout too, with what the program has written so far.
    if (errors)
        *errors = QString::fromLocal8Bit(process.readAllStandardError());
    return finished;
}

// Gives one string per outermost paragraph, with markers in brackets where something other than
// text occurs. A paragraph inside a note joins the one around it: a paragraph "a" with a note "b"
// comes out as "a[note:b]".
QStringList summary(const QByteArray &fodt)
{
    QStringList out;
    QXmlStreamReader xml(fodt);
    QSet<QString> breakStyles;
    // A marker added between paragraphs, such as that of a header, waits here and leads the next
    // paragraph put out.
    QString current;  // the text being gathered
    QStringList open; // what each gathered element is
    QString style;
    QHash<QString, QString> headings;  // paragraph styles that are headings or based on one
    QHash<QString, QString> listLooks; // a list style's first level: its number format or bullet
    QString listStyle;                 // the list style being read
    // A nested list without a style name repeats the enclosing list's, so the size of this list is
    // the nesting depth.
    QStringList lists;                 // the list styles of the lists the text is in
    bool inMeta = false;
    // atEnd is also true after a parse error, so malformed XML ends the loop and the paragraphs
    // completed so far are returned.
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.qualifiedName().toString();
        if (xml.isStartElement()) {
            // A missing attribute gives an empty string, which matches none of the values compared
            // below.
            const auto attr = [&](const char *n) { return xml.attributes().value(QLatin1String(n)).toString(); };
            if (name == u"office:meta")
                inMeta = true;
            else if (inMeta && (name == u"dc:title" || name == u"meta:initial-creator" || name == u"meta:user-defined"))
                out << name + u'=' + attr("meta:name") + xml.readElementText();
            else if (name == u"style:style") {
                style = attr("style:name");
                // The parent is looked at last and overwrites the style's own name: P1 based on
                // Heading_20_1 is kept as Heading_20_1. Just one step up is followed, not a longer
                // chain of parents.
                for (const QString &n : {style, attr("style:parent-style-name")}) {
                    if (n.startsWith(QLatin1String("Heading")))
                        headings.insert(style, n);
                }
            } else if (name == u"text:list-style")
                listStyle = attr("style:name");
            else if ((name == u"text:list-level-style-number" || name == u"text:list-level-style-bullet")
                     && attr("text:level") == u"1" && !listStyle.isEmpty())
                listLooks.insert(listStyle, name.endsWith(u"bullet")
                                                ? attr("text:bullet-char")
                                                : attr("style:num-format") + attr("style:num-suffix"));
            else if (name == u"text:list")
                lists << (attr("text:style-name").isEmpty() && !lists.isEmpty() ? lists.last()
                                                                                : attr("text:style-name"));
            else if (name == u"style:paragraph-properties" && !style.isEmpty()
                     && (attr("fo:break-before") == u"page" || attr("fo:break-after") == u"page"))
                breakStyles.insert(style);
            else if (name == u"style:header" || name == u"style:footer" || name == u"style:header-first"
                     || name == u"style:footer-first" || name == u"style:header-left" || name == u"style:footer-left")
                current += u'<' + name + u'>';
            else if (name == u"text:p" || name == u"text:h") {
                const QString s = attr("text:style-name");
                // The markers depend on open being empty, so a paragraph nested in another adds
                // none. In a second-level list whose first level is numbered "1" with suffix ".",
                // the list marker reads [list 1.:2].
                if (open.isEmpty() && breakStyles.contains(s))
                    current += QStringLiteral("[page]");
                // A list item shows its list's numbering and its depth; a heading its style.
                if (open.isEmpty() && !lists.isEmpty())
                    current += QStringLiteral("[list %1:%2]").arg(listLooks.value(lists.last())).arg(lists.size());
                if (open.isEmpty() && headings.contains(s))
                    current += u'[' + headings.value(s) + u']';
                open << name;
            } else if (name == u"text:note-citation")
                xml.readElementText(); // the number, which each application counts itself
            else if (name == u"text:note")
                current += QStringLiteral("[note:");
            else if (name == u"text:a")
                current += QStringLiteral("[link:%1:").arg(attr("xlink:href"));
            else if (name == u"text:bookmark-start" || name == u"text:bookmark")
                current += QStringLiteral("[bookmark:%1]").arg(attr("text:name"));
            else if (name == u"text:ruby-text")
                current += QStringLiteral("[ruby:%1]").arg(xml.readElementText());
            else if (name == u"text:s")
                current += QString(qMax(1, attr("text:c").toInt()), u' ');
            else if (name == u"text:tab")
                current += u'\t';
            else if (name == u"text:line-break")
                current += u'\n';
        } else if (xml.isEndElement()) {
            // Elements taken with readElementText do not arrive here, since that call has already
            // consumed their end tags.
            if (name == u"office:meta")
                inMeta = false;
            else if (name == u"text:list" && !lists.isEmpty())
                lists.removeLast();
            else if (name == u"text:note" || name == u"text:a")
                current += u']';
            else if (name == u"text:p" || name == u"text:h") {
                if (!open.isEmpty())
                    open.removeLast();
                // Only the end of the outermost paragraph puts the text out; an inner one leaves
                // current to grow.
                if (open.isEmpty()) {
                    out << current;
                    current.clear();
                }
            }
        } else if (xml.isCharacters() && !xml.isWhitespace() && !open.isEmpty()) {
            // Pieces of pure whitespace and text outside paragraphs are dropped, so the
            // indentation of the XML does not show in the result.
            current += xml.text();
        }
    }
    return out;
}

// One 10x20 picture and a table of two rows with two cells each print as "pictures: 10x20; tables:
// [ 2 2 ]".
std::ostream &operator<<(std::ostream &out, const Shape &shape)
{
    out << "pictures: " << shape.pictures.join(u' ').toStdString() << "; tables:";
    for (const QList<int> &rows : shape.tables) {
        out << " [";
        for (const int cells : rows)
            out << ' ' << cells;
        out << " ]";
    }
    return out;
}

Shape shapeOf(const QString &html)
{
    Shape shape;
    static const QRegularExpression img(QStringLiteral(R"(<img\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption);
    // Takes the digits with or without an opening quote. A tag without the attribute gives an
    // empty capture, so a picture with no size at all is listed as "x".
    static const QRegularExpression width(QStringLiteral(R"(\bwidth="?(\d+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression height(QStringLiteral(R"(\bheight="?(\d+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (auto it = img.globalMatch(html); it.hasNext();) {
        const QString tag = it.next().captured();
        shape.pictures.append(width.match(tag).captured(1) + u'x' + height.match(tag).captured(1));
    }
    static const QRegularExpression tags(QStringLiteral(R"(<(/?)(table|tr|td)\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Nesting level of tables. Rows and cells count at level 1 only, so a table inside a cell
    // changes nothing in the outer table's numbers and gets no entry of its own.
    int depth = 0;
    for (auto it = tags.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool close = !m.captured(1).isEmpty();
        const QString tag = m.captured(2).toLower();
        if (tag == QLatin1String("table")) {
            // Changed before the test below, so that the opening tag of an outermost table is seen
            // at level 1.
            depth += close ? -1 : 1;
            if (!close && depth == 1)
                shape.tables.append(QList<int>());
        } else if (depth == 1 && !close && tag == QLatin1String("tr")) {
            shape.tables.last().append(0);
        } else if (depth == 1 && !close && tag == QLatin1String("td") && !shape.tables.last().isEmpty()) {
            // Adds to the newest row; the check for an empty table skips a cell that comes before
            // any row, where there would be no last element to count in.
            ++shape.tables.last().last();
        }
    }
    return shape;
}

} // namespace libreoffice
