#include "platform/desktop/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QRegularExpression>

#include <fontconfig/fontconfig.h>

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

namespace {
// Each installed family's names as fontconfig gives them (English and localised), keyed by each
// of its names in lower case. The fonts a process sees do not change while it runs.
const QHash<QString, QStringList> &namesByFamily()
{
    static const QHash<QString, QStringList> table = [] {
        QHash<QString, QStringList> names;
        FcPattern *pattern = FcPatternCreate();
        FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet *set = FcFontList(nullptr, pattern, objects);
        for (int i = 0; set && i < set->nfont; ++i) {
            QStringList family;
            FcChar8 *value = nullptr;
            for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &value) == FcResultMatch; ++k)
                family << QString::fromUtf8(reinterpret_cast<const char *>(value));
            for (const QString &name : family) {
                QStringList &known = names[name.toLower()];
                for (const QString &other : family) {
                    if (!known.contains(other))
                        known << other;
                }
            }
        }
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return names;
    }();
    return table;
}
} // namespace

QStringList familyNames(const QString &family)
{
    QStringList names{family};
    for (const QString &name : namesByFamily().value(withoutFoundry(family).toLower())) {
        if (name.compare(family, Qt::CaseInsensitive) != 0)
            names << name;
    }
    return names;
}

QString listedFamily(const QString &family)
{
    const QStringList listed = QFontDatabase::families();
    for (const QString &name : familyNames(family)) {
        for (const QString &reported : listed) {
            if (reported.compare(name, Qt::CaseInsensitive) == 0
                || withoutFoundry(reported).compare(name, Qt::CaseInsensitive) == 0)
                return reported;
        }
    }
    return {};
}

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
    for (const Substitution &entry : kSubstitutions) {
        const QString name = QString::fromUtf16(entry.windows);
        if (!names.contains(name) && !listedFamily(QString::fromLatin1(entry.ipa)).isEmpty())
            names << name;
    }
    return names;
}

} // namespace fonts
