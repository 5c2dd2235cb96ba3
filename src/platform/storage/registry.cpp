#include "platform/storage/registry.h"

#include "platform/base/errors.h"
#include "platform/storage/atomicfile.h"
#include "platform/storage/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kHive = QStringLiteral("HKEY_CURRENT_USER");

QStringList keyParts(const QString &path)
{
    return path.split(u'\\', Qt::SkipEmptyParts);
}

QStringList fullParts(const QString &key)
{
    return QStringList{kHive} + keyParts(key);
}

QString displayKey(const QString &key)
{
    return fullParts(key).join(u'\\');
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

QString escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'"')
            out += QStringLiteral("\\\"");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

// Reads a quoted text starting at text[pos] == '"'; on success pos is just past the closing quote.
bool readQuoted(const QString &text, qsizetype &pos, QString &out)
{
    if (pos >= text.size() || text.at(pos) != u'"')
        return false;
    out.clear();
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            pos = i + 1;
            return true;
        }
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            if (next == u'n')
                out += u'\n';
            else if (next == u'r')
                out += u'\r';
            else if (next == u'\\' || next == u'"')
                out += next;
            else {
                // Not an escape this store writes: keep it as it stands.
                out += u'\\';
                out += next;
            }
            continue;
        }
        out += c;
    }
    return false;
}

// "hex:" or "hex(N):" followed by comma-separated byte pairs; fills type and the bytes.
bool parseHex(const QString &data, RegistryStore::Value::Type &type, int &hexType, QByteArray *bytes)
{
    qsizetype pos;
    if (data.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        type = RegistryStore::Value::Type::Binary;
        hexType = 3;
        pos = 4;
    } else if (data.startsWith(QLatin1String("hex("), Qt::CaseInsensitive)) {
        const qsizetype close = data.indexOf(QLatin1String("):"), 4);
        if (close < 5 || close > 12)
            return false;
        bool ok = false;
        hexType = data.mid(4, close - 4).toInt(&ok, 16);
        if (!ok)
            return false;
        type = hexType == 3 ? RegistryStore::Value::Type::Binary : RegistryStore::Value::Type::Other;
        pos = close + 2;
    } else {
        return false;
    }
    const QStringList items = data.mid(pos).split(u',');
    if (items.size() == 1 && items.first().trimmed().isEmpty())
        return true;
    for (const QString &item : items) {
        const QString b = item.trimmed();
        if (b.size() != 2 || !isHexDigit(b.at(0)) || !isHexDigit(b.at(1)))
            return false;
        if (bytes)
            bytes->append(static_cast<char>(b.toInt(nullptr, 16)));
    }
    return true;
}

// Parses the data after '='; false when it is not a value this store understands.
bool parseData(const QString &data, RegistryStore::Value &value)
{
    if (data.startsWith(u'"')) {
        qsizetype pos = 0;
        if (!readQuoted(data, pos, value.text))
            return false;
        if (!data.mid(pos).trimmed().isEmpty())
            return false;
        value.type = RegistryStore::Value::Type::String;
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = data.mid(6);
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        for (const QChar c : digits) {
            if (!isHexDigit(c))
                return false;
        }
        value.type = RegistryStore::Value::Type::Dword;
        value.raw = data;
        return true;
    }
    int hexType = 0;
    if (parseHex(data, value.type, hexType, nullptr)) {
        value.raw = data;
        return true;
    }
    return false;
}

bool parseValueLine(const QString &line, RegistryStore::Value &value)
{
    qsizetype pos = 0;
    if (line.startsWith(u'@')) {
        value.name.clear();
        pos = 1;
    } else if (!readQuoted(line, pos, value.name)) {
        return false;
    }
    while (pos < line.size() && isBlank(line.at(pos)))
        ++pos;
    if (pos >= line.size() || line.at(pos) != u'=')
        return false;
    return parseData(line.mid(pos + 1).trimmed(), value);
}

// Key paths are kept as their parts joined by single '\\' (as the parser and ensureKey make
// them), so keys compare as whole texts, without splitting every key of the store.
RegistryStore::Key *findKey(RegistryStore::Document &doc, const QStringList &parts)
{
    const QString path = parts.join(u'\\');
    for (RegistryStore::Key &key : doc.keys) {
        if (key.path.size() == path.size() && key.path.compare(path, Qt::CaseInsensitive) == 0)
            return &key;
    }
    return nullptr;
}

const RegistryStore::Key *findKey(const RegistryStore::Document &doc, const QStringList &parts)
{
    return findKey(const_cast<RegistryStore::Document &>(doc), parts);
}

RegistryStore::Value *findValue(RegistryStore::Key &key, const QString &name)
{
    for (RegistryStore::Line &line : key.lines) {
        if (!line.isComment && line.value.name.compare(name, Qt::CaseInsensitive) == 0)
            return &line.value;
    }
    return nullptr;
}

const RegistryStore::Value *findValue(const RegistryStore::Key &key, const QString &name)
{
    return findValue(const_cast<RegistryStore::Key &>(key), name);
}

// A key exists when it has a section or when a key below it has one.
bool hasKey(const RegistryStore::Document &doc, const QStringList &parts)
{
    if (parts.size() <= 1)
        return true;
    const QString path = parts.join(u'\\');
    for (const RegistryStore::Key &key : doc.keys) {
        if (key.path.startsWith(path, Qt::CaseInsensitive)
            && (key.path.size() == path.size() || key.path.at(path.size()) == u'\\'))
            return true;
    }
    return false;
}

// Adds a section for the key and for every key above it (below the hive) that does not exist
// yet; returns the key's section.
RegistryStore::Key &ensureKey(RegistryStore::Document &doc, const QStringList &parts, bool *changed)
{
    for (qsizetype n = qMin<qsizetype>(2, parts.size()); n < parts.size(); ++n) {
        const QStringList prefix = parts.first(n);
        if (!hasKey(doc, prefix)) {
            doc.keys.push_back({prefix.join(u'\\'), {}});
            *changed = true;
        }
    }
    if (!findKey(doc, parts)) {
        doc.keys.push_back({parts.join(u'\\'), {}});
        *changed = true;
    }
    return *findKey(doc, parts);
}

// Holds an exclusive flock on the store's lock file for as long as it lives.
class StoreLock final {
public:
    explicit StoreLock(const QString &storePath)
    {
        const QString lockPath = storePath + QStringLiteral(".lock");
        if (!QDir().mkpath(QFileInfo(storePath).absolutePath())) {
            m_error = QStringLiteral("%1 のフォルダを作成できません。").arg(storePath);
            return;
        }
        m_fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = QStringLiteral("%1: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        int rc;
        do {
            rc = ::flock(m_fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            m_error = QStringLiteral("%1: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~StoreLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing the last descriptor releases the flock
    }
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    const QString &error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

} // namespace

RegistryStore::RegistryStore(const QString &filePath) : m_filePath(filePath) {}

QString RegistryStore::defaultPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/pimko/registry.reg");
}

namespace {
// A key's parts as one text: equal texts, the same key (letter case aside).
QString foldedKey(const QStringList &parts)
{
    return parts.join(u'\\').toCaseFolded();
}
} // namespace

RegistryStore::Document RegistryStore::parse(const QByteArray &bytes)
{
    Document doc;
    // Keys and values are found through these, so a store of many thousands of keys or values
    // is read in one pass instead of a search of all read so far for every line.
    QHash<QString, size_t> keyIndex;
    std::vector<QHash<QString, size_t>> valueIndex;
    qsizetype current = -1;
    bool seenContent = false;

    auto keepLine = [&](Line line) {
        line.isComment = true;
        if (current >= 0)
            doc.keys[static_cast<size_t>(current)].lines.push_back(std::move(line));
        else
            doc.preamble.push_back(std::move(line));
    };
    auto keepAsComment = [&](const QString &text) {
        keepLine({true, text.startsWith(u';') ? text : QStringLiteral(";") + text, {}, {}});
    };
    // Its bytes are all that is known of a line that is not UTF-8: decoding it with replacement
    // characters and writing that back would destroy it at the first update of another value.
    // Carriage returns at their end are line end, as the blanks that end a readable line are: all
    // of them go, or a line ending in CR CR would lose one at every rewrite.
    auto keepBytes = [&](QByteArray raw) {
        while (raw.endsWith('\r'))
            raw.chop(1);
        keepLine({true, {}, {}, raw});
    };

    qsizetype lineStart = 0;
    const qsizetype size = bytes.size();
    auto nextLine = [&]() {
        qsizetype end = bytes.indexOf('\n', lineStart);
        if (end < 0)
            end = size;
        const QByteArray line = bytes.sliced(lineStart, end - lineStart);
        lineStart = end + 1;
        return line;
    };
    auto withoutCr = [](QByteArray raw) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        return raw;
    };

    while (lineStart <= size) {
        const QByteArray original = nextLine();
        const QByteArray raw = withoutCr(original);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(raw);
        if (utf8.hasError()) {
            keepBytes(original);
            continue;
        }
        const QString line = decoded.trimmed();
        if (line.isEmpty())
            continue;
        if (!seenContent) {
            seenContent = true;
            if (line == QLatin1String("REGEDIT4") || line == QLatin1String("Windows Registry Editor Version 5.00"))
                continue;
        }
        if (line.startsWith(u';')) {
            keepAsComment(line);
            continue;
        }
        if (line.startsWith(u'[')) {
            const QStringList parts = line.endsWith(u']') ? keyParts(line.mid(1, line.size() - 2)) : QStringList();
            if (parts.isEmpty() || parts.first().startsWith(u'-')) {
                current = -1;
                keepAsComment(line);
                continue;
            }
            // A key written twice is one key: later values join (and override) the first section.
            const QString folded = foldedKey(parts);
            const auto found = keyIndex.constFind(folded);
            if (found != keyIndex.constEnd()) {
                current = static_cast<qsizetype>(*found);
            } else {
                current = static_cast<qsizetype>(doc.keys.size());
                keyIndex.insert(folded, doc.keys.size());
                doc.keys.push_back({parts.join(u'\\'), {}});
                valueIndex.emplace_back();
            }
            continue;
        }
        // Binary data may go on over several lines, each but the last ending in '\'.
        QString joined = line;
        QList<QByteArray> physical{original};
        const bool binary = line.contains(QLatin1String("=hex"), Qt::CaseInsensitive);
        while (binary && joined.endsWith(u'\\') && lineStart <= size) {
            const QByteArray next = nextLine();
            physical.append(next);
            joined.chop(1);
            joined += QString::fromUtf8(withoutCr(next)).trimmed();
        }
        Value value;
        if (current < 0 || !parseValueLine(joined, value)) {
            for (const QByteArray &p : physical) {
                QStringDecoder check(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                const QString text = check.decode(withoutCr(p));
                if (check.hasError())
                    keepBytes(p);
                else
                    keepAsComment(text.trimmed());
            }
            continue;
        }
        Key &key = doc.keys[static_cast<size_t>(current)];
        QHash<QString, size_t> &values = valueIndex[static_cast<size_t>(current)];
        const QString folded = value.name.toCaseFolded();
        const auto found = values.constFind(folded);
        if (found != values.constEnd()) {
            Value &existing = key.lines[*found].value;
            const QString name = existing.name;
            existing = value;
            existing.name = name;
        } else {
            values.insert(folded, key.lines.size());
            key.lines.push_back({false, {}, value});
        }
    }
    return doc;
}

QByteArray RegistryStore::serialize(const Document &document)
{
    QByteArray out("REGEDIT4\n");
    auto comment = [&out](const Line &line) {
        out += line.bytes.isEmpty() ? line.comment.toUtf8() : line.bytes;
        out += '\n';
    };
    for (const Line &line : document.preamble)
        comment(line);
    for (const Key &key : document.keys) {
        out += '\n';
        out += (u'[' + key.path + QStringLiteral("]\n")).toUtf8();
        for (const Line &line : key.lines) {
            if (line.isComment) {
                comment(line);
                continue;
            }
            const Value &v = line.value;
            QString text = v.name.isEmpty() ? QStringLiteral("@") : u'"' + escapeText(v.name) + u'"';
            text += u'=';
            text += v.type == Value::Type::String ? u'"' + escapeText(v.text) + u'"' : v.raw;
            text += u'\n';
            out += text.toUtf8();
        }
    }
    out += '\n';
    return out;
}

RegistryStore::Document RegistryStore::load(bool *ok) const
{
    return *loadShared(ok);
}

namespace {
// What identifies one version of the store's file: a new file renamed into place has another
// inode, a file changed where it is another modification or change time.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileVersion &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
               && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
               && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// The last store parsed in this process: every read of an unchanged file is answered from it
// instead of reading and parsing the whole file again.
struct ParsedStore {
    std::mutex lock;
    QString path;
    FileVersion version;
    std::shared_ptr<const RegistryStore::Document> document;
};

ParsedStore &lastParsed()
{
    static ParsedStore store;
    return store;
}
} // namespace

std::shared_ptr<const RegistryStore::Document> RegistryStore::loadShared(bool *ok) const
{
    *ok = true;
    const QByteArray encodedPath = QFile::encodeName(m_filePath);
    struct stat st {};
    if (::stat(encodedPath.constData(), &st) != 0)
        return std::make_shared<const Document>();
    const FileVersion version{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    ParsedStore &cache = lastParsed();
    {
        const std::lock_guard<std::mutex> guard(cache.lock);
        if (cache.document && cache.path == m_filePath && cache.version == version)
            return cache.document;
    }
    // A FIFO or a device in its place is not read (it would block or never end).
    QByteArray bytes;
    if (!regularfile::read(m_filePath, bytes).isNull()) {
        *ok = false;
        return std::make_shared<const Document>();
    }
    auto document = std::make_shared<const Document>(parse(bytes));
    // Kept under the version seen before reading: a file replaced in between has another one,
    // so the next read reads it again.
    const std::lock_guard<std::mutex> guard(cache.lock);
    cache.path = m_filePath;
    cache.version = version;
    cache.document = document;
    return document;
}

bool RegistryStore::keyExists(const QString &key) const
{
    bool ok = false;
    return hasKey(*loadShared(&ok), fullParts(key));
}

void RegistryStore::modify(const QString &failure, const std::function<bool(Document &)> &change)
{
    auto fail = [&](const QString &reason) { throw AppError(failure + u'\n' + reason); };
    StoreLock lock(m_filePath);
    if (!lock.error().isEmpty())
        fail(lock.error());
    bool ok = false;
    Document doc = load(&ok);
    if (!ok)
        fail(QStringLiteral("%1 を読み込めません。").arg(m_filePath));
    if (!change(doc))
        return;
    try {
        // Never in place: readers take no lock and count on seeing a whole file.
        writeFileAtomically(m_filePath, serialize(doc), InPlaceFallback::Refused);
    } catch (const AppError &e) {
        fail(e.message());
    }
}

void RegistryStore::createKey(const QString &key)
{
    modify(QStringLiteral("レジストリキー %1 を作成できません。").arg(displayKey(key)), [&](Document &doc) {
        bool changed = false;
        ensureKey(doc, fullParts(key), &changed);
        return changed;
    });
}

namespace {
QString stringValue(const RegistryStore::Document &doc, const QString &key, const QString &name)
{
    using Value = RegistryStore::Value;
    const RegistryStore::Key *k = findKey(doc, fullParts(key));
    if (!k)
        return {};
    const Value *v = findValue(*k, name);
    if (!v)
        return {};
    if (v->type == Value::Type::String)
        return v->text;
    // Strings kept in hexadecimal form (REG_SZ, REG_EXPAND_SZ) are strings too.
    Value::Type type;
    int hexType = 0;
    QByteArray bytes;
    if (v->type == Value::Type::Other && parseHex(v->raw, type, hexType, &bytes) && (hexType == 1 || hexType == 2)) {
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        return QString::fromUtf8(bytes);
    }
    throw AppError(QStringLiteral("レジストリ値 \"%2\" (キー %1) は文字列ではありません。").arg(displayKey(key), name));
}

bool setStrings(RegistryStore::Document &doc, const QString &key, const QList<std::pair<QString, QString>> &values)
{
    using Value = RegistryStore::Value;
    bool changed = false;
    RegistryStore::Key &k = ensureKey(doc, fullParts(key), &changed);
    for (const auto &[name, value] : values) {
        if (Value *v = findValue(k, name)) {
            if (v->type != Value::Type::String || v->text != value) {
                v->type = Value::Type::String;
                v->text = value;
                v->raw.clear();
                changed = true;
            }
        } else {
            Value added;
            added.name = name;
            added.text = value;
            k.lines.push_back({false, {}, added});
            changed = true;
        }
    }
    return changed;
}

QString writeFailure(const QString &key, const QString &name)
{
    return QStringLiteral("レジストリ値 \"%2\" (キー %1) を書き込めません。").arg(displayKey(key), name);
}
} // namespace

QString RegistryStore::readString(const QString &key, const QString &name) const
{
    bool ok = false;
    return stringValue(*loadShared(&ok), key, name);
}

void RegistryStore::writeString(const QString &key, const QString &name, const QString &value)
{
    writeStrings(key, {{name, value}});
}

void RegistryStore::writeStrings(const QString &key, const QList<std::pair<QString, QString>> &values)
{
    const QString firstName = values.isEmpty() ? QString() : values.first().first;
    modify(writeFailure(key, firstName), [&](Document &doc) { return setStrings(doc, key, values); });
}

void RegistryStore::updateStrings(const QString &key, const QStringList &names, const StringUpdate &update)
{
    modify(writeFailure(key, names.value(0)), [&](Document &doc) {
        QStringList current;
        for (const QString &name : names)
            current.append(stringValue(doc, key, name));
        return setStrings(doc, key, update(hasKey(doc, fullParts(key)), current));
    });
}
