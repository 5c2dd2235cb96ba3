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
// Faces that documents from Windows name, drawn Mincho as Mincho and Gothic as Gothic, the
// proportional ones through the proportional IPA faces. The document keeps the name it has.
constexpr Substitution kDocumentFaces[] = {
    {u"MS Mincho", "IPAMincho", "IPAPMincho"},
    {u"MS PMincho", "IPAPMincho", "IPAMincho"},
    {u"MS Gothic", "IPAGothic", "IPAPGothic"},
    {u"MS PGothic", "IPAPGothic", "IPAGothic"},
    {u"MS UI Gothic", "IPAPGothic", "IPAGothic"},
    {u"ＭＳ ＵＩ ゴシック", "IPAPGothic", "IPAGothic"},
    {u"游明朝", "IPAMincho", "IPAPMincho"},
    {u"Yu Mincho", "IPAMincho", "IPAPMincho"},
    {u"游明朝 Light", "IPAMincho", "IPAPMincho"},
    {u"游明朝 Demibold", "IPAMincho", "IPAPMincho"},
    {u"游ゴシック", "IPAGothic", "IPAPGothic"},
    {u"Yu Gothic", "IPAGothic", "IPAPGothic"},
    {u"游ゴシック Light", "IPAGothic", "IPAPGothic"},
    {u"Yu Gothic UI", "IPAPGothic", "IPAGothic"},
    {u"メイリオ", "IPAGothic", "IPAPGothic"},
    {u"Meiryo", "IPAGothic", "IPAPGothic"},
    {u"Meiryo UI", "IPAPGothic", "IPAGothic"},
    {u"HG明朝B", "IPAMincho", "IPAPMincho"},
    {u"HG明朝E", "IPAMincho", "IPAPMincho"},
    {u"HGS明朝B", "IPAMincho", "IPAPMincho"},
    {u"HGS明朝E", "IPAMincho", "IPAPMincho"},
    {u"HGP明朝B", "IPAPMincho", "IPAMincho"},
    {u"HGP明朝E", "IPAPMincho", "IPAMincho"},
    {u"HGｺﾞｼｯｸM", "IPAGothic", "IPAPGothic"},
    {u"HGｺﾞｼｯｸE", "IPAGothic", "IPAPGothic"},
    {u"HGPｺﾞｼｯｸM", "IPAPGothic", "IPAGothic"},
    {u"HGPｺﾞｼｯｸE", "IPAPGothic", "IPAGothic"},
    {u"ヒラギノ明朝 ProN", "IPAMincho", "IPAPMincho"},
    {u"ヒラギノ角ゴ ProN", "IPAGothic", "IPAPGothic"},
};
} // namespace

void installJapaneseSubstitutions()
{
    for (const Substitution &entry : kSubstitutions)
        QFont::insertSubstitutions(QString::fromUtf16(entry.windows),
                                   {QString::fromLatin1(entry.ipa), QString::fromLatin1(entry.fallback)});
    for (const Substitution &entry : kDocumentFaces)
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
