#include "platform/desktop/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QRegularExpression>

namespace fonts {

namespace {
struct Substitution {
    const char16_t *windows;
    const char *ipa;
    const char *fallback;
};
constexpr Substitution kSubstitutions[] = {
    {u"ＭＳ ゴシック", "IPAGothic", "IPAPGothic"},
    {u"ＭＳ Ｐゴシック", "IPAPGothic", "IPAGothic"},
    {u"ＭＳ 明朝", "IPAMincho", "IPAPMincho"},
    {u"ＭＳ Ｐ明朝", "IPAPMincho", "IPAMincho"},
};
} // namespace

void installJapaneseSubstitutions()
{
    for (const Substitution &entry : kSubstitutions)
        QFont::insertSubstitutions(QString::fromUtf16(entry.windows),
                                   {QString::fromLatin1(entry.ipa), QString::fromLatin1(entry.fallback)});
}

QStringList substitutedFaceNames()
{
    QStringList names;
    for (const Substitution &entry : kSubstitutions)
        names << QString::fromUtf16(entry.windows);
    return names;
}

QString withoutFoundry(const QString &family)
{
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
    return QString(family).remove(foundry);
}

QStringList installedFaceNames()
{
    // Qt tells apart one family made by several foundries as "C059 [urw]", "C059 [UKWN]": a face
    // name is the family alone, and one entry serves them all.
    QStringList names;
    for (const QString &family : QFontDatabase::families()) {
        const QString name = withoutFoundry(family);
        if (!names.contains(name))
            names << name;
    }
    // Documents from Windows use these faces; they are drawn through their substitutes.
    const QStringList installed = QFontDatabase::families();
    for (const Substitution &entry : kSubstitutions) {
        const QString name = QString::fromUtf16(entry.windows);
        if (!names.contains(name) && installed.contains(QString::fromLatin1(entry.ipa)))
            names << name;
    }
    return names;
}

} // namespace fonts
