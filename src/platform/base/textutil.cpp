/*
 * Finds the last delimiter and last dot of a path text by position alone, without touching the
 * file system, and lowers ASCII letters.
 */
#include "platform/base/textutil.h"

namespace textutil {

bool isPathDelimiter(QChar c)
{
    return c == u'/' || c == u'\\' || c == u':';
}

namespace {
qsizetype lastDelimiter(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isPathDelimiter(path.at(i)))
            return i;
    }
    return -1;
}

qsizetype extensionStart(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last delimiter belongs to a folder: "a.b/c" has its dot at 1 and its
    // delimiter at 3, giving -1. ".profile" counts wholly as extension, since 0 > -1.
    return dot > lastDelimiter(path) ? dot : -1;
}
} // namespace

QString fileNamePart(const QString &path)
{
    return path.mid(lastDelimiter(path) + 1);
}

QString replaceExtension(const QString &path, const QString &ext)
{
    const qsizetype dot = extensionStart(path);
    return (dot < 0 ? path : path.left(dot)) + ext;
}

QString extensionOf(const QString &path)
{
    const qsizetype dot = extensionStart(path);
    return dot < 0 ? QString() : path.mid(dot);
}

QString lowerAscii(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

} // namespace textutil
