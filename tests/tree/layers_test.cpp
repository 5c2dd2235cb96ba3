#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// The source tree keeps its layers: a folder includes only folders below it, and Qt's private
// headers, which change with every Qt release, stay inside the text layout.
namespace {

// Layers from the bottom up. Folders of one rank are siblings and never include each other.
struct Layer {
    const char *folder;
    int rank;
};
constexpr Layer kLayers[] = {
    {"platform/base", 0},     {"platform/encoding", 1}, {"platform/storage", 1}, {"platform/widgets", 1},
    {"platform/graphics", 2}, {"platform/formats", 2},  {"platform/text", 3},    {"platform/desktop", 3},
    {"settings", 10},         {"document", 11},         {"saver", 11},           {"app", 12},
};

// Headers of a higher layer that hold only shared constants and include nothing of ours, so a
// lower layer may use them.
const QStringList kSharedHeaders = {QStringLiteral("platform/text/textproperties.h")};

const Layer *layerOf(const QString &path)
{
    const Layer *best = nullptr;
    for (const Layer &layer : kLayers) {
        const QString folder = QString::fromLatin1(layer.folder) + QLatin1Char('/');
        if (path.startsWith(folder) && (!best || qstrlen(layer.folder) > qstrlen(best->folder)))
            best = &layer;
    }
    return best;
}

struct Include {
    QString file; // relative to src/
    int line = 0;
    QString target;
};

QList<Include> includesUnder(const QString &root, const QRegularExpression &pattern)
{
    QList<Include> found;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        int number = 0;
        while (!file.atEnd()) {
            ++number;
            const QString line = QString::fromUtf8(file.readLine());
            const QRegularExpressionMatch match = pattern.match(line);
            if (match.hasMatch())
                found.append({path.mid(root.size() + 1), number, match.captured(1)});
        }
    }
    return found;
}

const QString kSource = QStringLiteral(QUILLORA_SOURCE_DIR "/src");

TEST(SourceTree, IncludesPointDownwards)
{
    const QList<Include> includes =
        includesUnder(kSource, QRegularExpression(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re")));
    ASSERT_FALSE(includes.isEmpty());
    for (const Include &include : includes) {
        const Layer *from = layerOf(include.file);
        const Layer *to = layerOf(include.target);
        if (!to || kSharedHeaders.contains(include.target))
            continue; // generated forms, or a shared leaf header
        ASSERT_NE(from, nullptr) << qPrintable(include.file) << " lies in no layer";
        if (from == to)
            continue;
        EXPECT_LT(to->rank, from->rank) << qPrintable(include.file) << ':' << include.line << " (" << from->folder
                                        << ") includes " << qPrintable(include.target) << " (" << to->folder << ')';
    }
}

TEST(SourceTree, SharedHeadersIncludeNothingOfOurs)
{
    for (const QString &header : kSharedHeaders) {
        QFile file(kSource + QLatin1Char('/') + header);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(header);
        EXPECT_FALSE(
            QString::fromUtf8(file.readAll()).contains(QRegularExpression(QStringLiteral(R"re(#\s*include\s+")re"))))
            << qPrintable(header);
    }
}

// Qt's private headers come with no compatibility promise; only the text layout may use them,
// and it is rebuilt for each Qt.
TEST(SourceTree, OnlyTheTextLayoutUsesQtPrivateHeaders)
{
    const QRegularExpression privateHeader(
        QStringLiteral(R"re(^\s*#\s*include\s+[<"]([^>"]*(/private/|_p\.h)[^>"]*)[>"])re"));
    const QString root = QStringLiteral(QUILLORA_SOURCE_DIR);
    for (const QString &folder :
         {QStringLiteral("src"), QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("fuzz")}) {
        for (const Include &include : includesUnder(root + QLatin1Char('/') + folder, privateHeader)) {
            const QString path = folder + QLatin1Char('/') + include.file;
            EXPECT_TRUE(path.startsWith(QLatin1String("src/platform/text/"))
                        || path.startsWith(QLatin1String("tests/platform/text/")))
                << qPrintable(path) << ':' << include.line << " includes " << qPrintable(include.target);
        }
    }
}

} // namespace
