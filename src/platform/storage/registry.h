#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The current user's registry, kept in one text file in the REGEDIT4 syntax (UTF-8):
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\pimko\Quillora\std]
//   "BackColor"="16777215"
//   "Count"=dword:0000000a
//
// Several editor processes share the file. Every change re-reads it under an exclusive flock on
// a lock file beside it, changes one thing and renames a complete new file into place, so no
// process loses another's update and a reader (which takes no lock) never sees half a file.
// Lines that cannot be understood are kept as comments, out of the way of the readable keys; a
// line that is not UTF-8 (a Shift_JIS value written by another tool) is kept byte for byte.
class RegistryStore final {
public:
    explicit RegistryStore(const QString &filePath);

    // ${XDG_CONFIG_HOME:-$HOME/.config}/pimko/registry.reg
    static QString defaultPath();

    const QString &filePath() const { return m_filePath; }

    // Key paths are relative to HKEY_CURRENT_USER, with '\' between the parts
    // ("Software\\pimko\\Quillora\\std"); parts compare without regard to letter case.
    bool keyExists(const QString &key) const;
    // Creates the key and every key above it. Raises AppError when the store cannot be written.
    void createKey(const QString &key);
    // A missing value (or key) reads as the empty text; a value of another type raises AppError.
    QString readString(const QString &key, const QString &name) const;
    // Creates the key when needed and stores name as a string value, whatever type it had.
    // Raises AppError naming the key, the value and the reason when the store cannot be written.
    void writeString(const QString &key, const QString &name, const QString &value);
    // Several string values of one key in one change of the file: another process sees all
    // of them or none. Raises AppError naming the key and the first value on failure.
    void writeStrings(const QString &key, const QList<std::pair<QString, QString>> &values);
    // A change of string values that depends on their present texts, as one locked
    // read-modify-write, so that no other process writes between the read and the write:
    // update gets whether the key exists and the texts of names (missing ones empty; a value
    // of another type raises AppError), and returns the values to write. The key is created.
    using StringUpdate = std::function<QList<std::pair<QString, QString>>(bool keyExists, const QStringList &current)>;
    void updateStrings(const QString &key, const QStringList &names, const StringUpdate &update);

    // The parsed form of the file, public for the parser's tests and the fuzz target.
    struct Value {
        enum class Type { String, Dword, Binary, Other };
        QString name; // empty for the default value "@"
        Type type = Type::String;
        QString text; // the string of a String value
        QString raw;  // the data as written after '=' for the other types, kept verbatim
    };
    struct Line {
        bool isComment = false;
        QString comment; // the whole line, starting with ';'
        Value value;
        QByteArray bytes = {}; // instead of comment: a line that is not UTF-8, exactly as it was read
    };
    struct Key {
        QString path; // full path as written, e.g. "HKEY_CURRENT_USER\\Software\\pimko"
        std::vector<Line> lines;
    };
    struct Document {
        std::vector<Line> preamble; // comment lines before the first key
        std::vector<Key> keys;
    };

    static Document parse(const QByteArray &bytes);
    static QByteArray serialize(const Document &document);

private:
    Document load(bool *ok) const;
    // The parsed file, shared with earlier reads while the file is the same version.
    std::shared_ptr<const Document> loadShared(bool *ok) const;
    // One change of the file: under the lock, load it, let change edit the document (returning
    // whether it changed anything) and write it back atomically. Failures raise
    // AppError(failure + reason).
    void modify(const QString &failure, const std::function<bool(Document &)> &change);

    QString m_filePath;
};
