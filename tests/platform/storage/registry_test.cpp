/*
 * Pins down RegistryStore, which keeps registry keys and string values in a REGEDIT4 text file, by
 * what it reads from that file and the bytes it writes back. A typical test puts hand-written
 * bytes at storePath(), reads or changes a value through a store object and looks at the file
 * again, so a change in the written format shows up here. Names ignore letter case, content the
 * store cannot use outlives a rewrite, and reads follow the file on disk. The last tests write
 * from several threads and processes at once, with the file as the only thing the writers share.
 */
#include "platform/storage/registry.h"

#include "platform/base/errors.h"
#include "support/testdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Key paths are given without the root: the store puts HKEY_CURRENT_USER in front in the file and
// in its error messages.
const QString kStd = QStringLiteral("Software\\pimko\\Quillora\\std");

// Gives each test a temporary folder of its own, so no store outlives its test. The pimko folder
// inside it is not made in advance: a test that starts with writeString() or createKey() also
// proves that the store makes the folder, while one that needs given content calls
// writeStoreFile() first.
class RegistryStoreTest : public ::testing::Test {
protected:
    QString storePath() const { return m_dir.filePath(QStringLiteral("pimko/registry.reg")); }
    QByteArray fileBytes() const { return readFileBytes(storePath()); }
    void writeStoreFile(const QByteArray &bytes)
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("pimko")));
        writeFileBytes(storePath(), bytes);
    }

    QTemporaryDir m_dir;
};

// Sets an environment variable for the life of the object.
class ScopedEnv final {
public:
    // A null value unsets the variable, while a pointer to an empty array sets it to nothing;
    // defaultPath() is tested with both. The old state is taken in the initialisers, before the
    // body changes anything. name is kept as a bare pointer and must outlive the object, as a
    // literal does.
    ScopedEnv(const char *name, const QByteArray *value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        // qgetenv() gives an empty array both for an unset variable and for an empty one, so
        // m_wasSet decides between putting back and removing.
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace

TEST(RegistryDefaultPath, FollowsXdgConfigHome)
{
    const QByteArray home = "/home/someone";
    ScopedEnv homeEnv("HOME", &home);
    {
        const QByteArray xdg = "/tmp/config";
        ScopedEnv env("XDG_CONFIG_HOME", &xdg);
        EXPECT_EQ(RegistryStore::defaultPath(), QStringLiteral("/tmp/config/pimko/registry.reg"));
    }
    {
        ScopedEnv env("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(RegistryStore::defaultPath(), QStringLiteral("/home/someone/.config/pimko/registry.reg"));
    }
    {
        const QByteArray empty;
        ScopedEnv env("XDG_CONFIG_HOME", &empty);
        EXPECT_EQ(RegistryStore::defaultPath(), QStringLiteral("/home/someone/.config/pimko/registry.reg"));
    }
}

TEST_F(RegistryStoreTest, MissingStoreHasNoKeysAndReadsEmpty)
{
    RegistryStore store(storePath());
    EXPECT_FALSE(store.keyExists(kStd));
    EXPECT_EQ(store.readString(kStd, QStringLiteral("BackColor")), QString());
    EXPECT_FALSE(QFile::exists(storePath()));
}

TEST_F(RegistryStoreTest, FirstWriteCreatesTheFileWithTheKeyAndItsParents)
{
    RegistryStore store(storePath());
    store.writeString(kStd, QStringLiteral("BackColor"), QStringLiteral("16777215"));
    // Each ancestor gets a section of its own, parents first, but the root alone does not. A blank
    // line stands before a section and one closes the file; ConcurrentWritersLoseNothing relies on
    // that ending to recognise a whole file.
    EXPECT_EQ(fileBytes(), QByteArray("REGEDIT4\n"
                                      "\n[HKEY_CURRENT_USER\\Software]\n"
                                      "\n[HKEY_CURRENT_USER\\Software\\pimko]\n"
                                      "\n[HKEY_CURRENT_USER\\Software\\pimko\\Quillora]\n"
                                      "\n[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std]\n"
                                      "\"BackColor\"=\"16777215\"\n\n"));
    EXPECT_EQ(store.readString(kStd, QStringLiteral("BackColor")), QStringLiteral("16777215"));
    for (const char *key :
         {"Software", "Software\\pimko", "Software\\pimko\\Quillora", "Software\\pimko\\Quillora\\std"})
        EXPECT_TRUE(store.keyExists(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(store.keyExists(QStringLiteral("Software\\pimko\\Quillora\\histry")));
}

TEST_F(RegistryStoreTest, CreateKeyWithParentsAndNoValues)
{
    RegistryStore store(storePath());
    store.createKey(QStringLiteral("Software\\pimko\\Quillora\\histry"));
    EXPECT_TRUE(store.keyExists(QStringLiteral("Software\\pimko\\Quillora\\histry")));
    EXPECT_TRUE(store.keyExists(QStringLiteral("Software\\pimko")));
    EXPECT_EQ(store.readString(QStringLiteral("Software\\pimko\\Quillora\\histry"), QStringLiteral("File_1")),
              QString());
    const QByteArray before = fileBytes();
    // The same path in other letters names the key that is there, so the file stays identical to
    // the byte.
    store.createKey(QStringLiteral("software\\PIMKO\\quillora\\Histry"));
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(RegistryStoreTest, KeysAndValueNamesIgnoreLetterCase)
{
    writeStoreFile("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pimko\\QUILLORA\\Std]\n\"backcolor\"=\"255\"\n\n");
    RegistryStore store(storePath());
    EXPECT_TRUE(store.keyExists(kStd));
    EXPECT_EQ(store.readString(kStd, QStringLiteral("BackColor")), QStringLiteral("255"));
    // The write uses yet another spelling and must land on the stored value. The file expected
    // below also has no sections for Software or Pimko, so writing into an existing key does not
    // add its parents.
    store.writeString(kStd, QStringLiteral("BACKCOLOR"), QStringLiteral("0"));
    EXPECT_EQ(store.readString(kStd, QStringLiteral("backColor")), QStringLiteral("0"));
    // One value under its first spelling, in the one key.
    EXPECT_EQ(fileBytes(),
              QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pimko\\QUILLORA\\Std]\n\"backcolor\"=\"0\"\n\n"));
}

TEST_F(RegistryStoreTest, ParentKeysExistThroughTheirChildren)
{
    writeStoreFile("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std]\n");
    RegistryStore store(storePath());
    EXPECT_TRUE(store.keyExists(QStringLiteral("Software\\pimko")));
    // A parent is found by whole path parts: pimk is the beginning of pimko as text, but no key
    // has it as a complete part.
    EXPECT_FALSE(store.keyExists(QStringLiteral("Software\\pimk")));
    EXPECT_FALSE(store.keyExists(QStringLiteral("Software\\pimko\\Quillora\\std\\deeper")));
}

TEST_F(RegistryStoreTest, StringsRoundTripWithEscapes)
{
    RegistryStore store(storePath());
    // Values that would break a quoted, line-based format if written raw. File_3 is the subtle
    // one: without doubling its final backslash, the closing quote after it would read as an
    // escaped quote. The emoji in File_5 lies outside the 16-bit range and takes two QChars.
    const struct {
        const char *name;
        QString value;
    } cases[] = {
        {"File_1", QStringLiteral("c:\\文書\\手紙.rtf")},       {"File_2", QStringLiteral("say \"hi\"")},
        {"File_3", QStringLiteral("ends with backslash\\")},    {"File_4", QStringLiteral("two\nlines\r\n")},
        {"File_5", QStringLiteral("ＭＳ ゴシック 😀")},          {"File_6", QString()},
        {"name with \"quotes\" \\ and =", QStringLiteral("x")},
    };
    for (const auto &c : cases)
        store.writeString(QStringLiteral("Software\\pimko\\Quillora\\histry"), QString::fromUtf8(c.name), c.value);
    RegistryStore other(storePath());
    for (const auto &c : cases)
        EXPECT_EQ(other.readString(QStringLiteral("Software\\pimko\\Quillora\\histry"), QString::fromUtf8(c.name)),
                  c.value)
            << c.name;

    // Line breaks are written as a backslash and a letter, which keeps a value on one line, and
    // text outside ASCII goes out as UTF-8.
    const QByteArray bytes = fileBytes();
    EXPECT_TRUE(bytes.contains("\"File_1\"=\"c:\\\\文書\\\\手紙.rtf\"\n"));
    EXPECT_TRUE(bytes.contains("\"File_2\"=\"say \\\"hi\\\"\"\n"));
    EXPECT_TRUE(bytes.contains("\"File_4\"=\"two\\nlines\\r\\n\"\n"));
    EXPECT_TRUE(bytes.contains("\"name with \\\"quotes\\\" \\\\ and =\"=\"x\"\n"));
}

TEST_F(RegistryStoreTest, ValueOfAnotherTypeIsAnErrorNamingKeyAndValue)
{
    writeStoreFile("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std]\n"
                   "\"BackColor\"=dword:00ffffff\n"
                   "\"FontSize\"=hex:31,30\n"
                   "\"FontColor\"=hex(7):41,00,00\n"
                   "\"Font\"=hex(2):e3,83,a1,e3,82,a4,e3,83,aa,e3,82,aa,00\n"
                   "@=\"default\"\n\n");
    RegistryStore store(storePath());
    // These three, a number, raw binary and a list of strings, exist but are no plain strings, so
    // reading them throws instead of giving the empty result of a missing value. The ADD_FAILURE
    // matters: without it a read that returns quietly would pass.
    for (const char *name : {"BackColor", "FontSize", "FontColor"}) {
        try {
            store.readString(kStd, QString::fromLatin1(name));
            ADD_FAILURE() << name << " read as a string";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(name))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std")));
        }
    }
    // Strings kept in hexadecimal (expandable strings) read as strings, as the platform does.
    EXPECT_EQ(store.readString(kStd, QStringLiteral("Font")), QStringLiteral("メイリオ"));
    EXPECT_EQ(store.readString(kStd, QString()), QStringLiteral("default"));

    // Writing a string replaces a value of any type; the other values stay as they were.
    store.writeString(kStd, QStringLiteral("BackColor"), QStringLiteral("255"));
    EXPECT_EQ(store.readString(kStd, QStringLiteral("BackColor")), QStringLiteral("255"));
    EXPECT_TRUE(fileBytes().contains("\"FontSize\"=hex:31,30\n"));
    EXPECT_THROW(store.readString(kStd, QStringLiteral("FontSize")), AppError);
}

TEST_F(RegistryStoreTest, BinaryValuesOverSeveralLinesSurviveRewrites)
{
    writeStoreFile("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std]\r\n"
                   "\"Blob\"=hex:01,02,03,\\\r\n  04,05\r\n"
                   "\"Font\"=\"ＭＳ ゴシック\"\r\n\r\n");
    RegistryStore store(storePath());
    EXPECT_EQ(store.readString(kStd, QStringLiteral("Font")), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_THROW(store.readString(kStd, QStringLiteral("Blob")), AppError);
    store.writeString(kStd, QStringLiteral("FontSize"), QStringLiteral("12"));
    // The backslash at the end of the first line continues the value, so the rewrite joins the two
    // lines, without the indent, and ends them in a bare LF where the source had CR LF.
    EXPECT_TRUE(fileBytes().contains("\"Blob\"=hex:01,02,03,04,05\n"));
    EXPECT_THROW(store.readString(kStd, QStringLiteral("Blob")), AppError);
}

TEST_F(RegistryStoreTest, DamagedLinesAreSetAsideAndReadableKeysKept)
{
    // Ways for a line to be unusable: text or a value before any key, a missing closing quote, a
    // number that is not hexadecimal, bytes that are not UTF-8, text after the closing quote, a
    // header without its bracket, and a header that asks for a key to be deleted. The good lines
    // among them, BackColor and File_2, must still be read.
    writeStoreFile("REGEDIT4\n"
                   "garbage before any key\n"
                   "\"Orphan\"=\"no key\"\n"
                   "\n[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std]\n"
                   "\"BackColor\"=\"255\"\n"
                   "\"Font\"=\"unterminated\n"
                   "\"FontSize\"=dword:xyz\n"
                   "\xff\xfe broken utf-8\n"
                   "\"FontColor\"=\"65280\" trailing\n"
                   "[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\histry\n"
                   "\"File_1\"=\"c:\\\\a.rtf\"\n"
                   "[-HKEY_CURRENT_USER\\Software\\gone]\n"
                   "\n[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\histry]\n"
                   "\"File_2\"=\"c:\\\\b.rtf\"\n");
    RegistryStore store(storePath());
    EXPECT_EQ(store.readString(kStd, QStringLiteral("BackColor")), QStringLiteral("255"));
    // A damaged value counts as missing and reads empty, unlike a well-formed value of another
    // type, which throws.
    EXPECT_EQ(store.readString(kStd, QStringLiteral("Font")), QString());
    EXPECT_EQ(store.readString(kStd, QStringLiteral("FontSize")), QString());
    EXPECT_EQ(store.readString(kStd, QStringLiteral("FontColor")), QString());
    EXPECT_EQ(store.readString(QStringLiteral("Software\\pimko\\Quillora\\histry"), QStringLiteral("File_2")),
              QStringLiteral("c:\\b.rtf"));

    store.writeString(kStd, QStringLiteral("Font"), QStringLiteral("IPAGothic"));
    const QByteArray rewritten = fileBytes();
    EXPECT_EQ(store.readString(kStd, QStringLiteral("Font")), QStringLiteral("IPAGothic"));
    EXPECT_EQ(store.readString(kStd, QStringLiteral("BackColor")), QStringLiteral("255"));
    EXPECT_EQ(store.readString(QStringLiteral("Software\\pimko\\Quillora\\histry"), QStringLiteral("File_2")),
              QStringLiteral("c:\\b.rtf"));
    // The damaged lines are kept as comments, out of the way of the values.
    EXPECT_TRUE(rewritten.contains(";garbage before any key\n"));
    EXPECT_TRUE(rewritten.contains(";\"Font\"=\"unterminated\n"));
    EXPECT_TRUE(rewritten.contains(";\"FontSize\"=dword:xyz\n"));
    EXPECT_TRUE(rewritten.contains(";[-HKEY_CURRENT_USER\\Software\\gone]\n"));
    // Unlike the damaged lines checked above, this one gets no semicolon and keeps its bytes as
    // they were.
    EXPECT_TRUE(rewritten.contains("\n\xff\xfe broken utf-8\n"));
    // Parsing what was written gives back the same file: nothing drifts with every write.
    EXPECT_EQ(RegistryStore::serialize(RegistryStore::parse(rewritten)), rewritten);
    store.writeString(kStd, QStringLiteral("Font"), QStringLiteral("IPAMincho"));
    QByteArray again = fileBytes();
    // Undoing the one intended change lets everything else be compared whole. If the set-aside
    // lines gained a further semicolon at each write, for example, this would show it.
    again.replace("IPAMincho", "IPAGothic");
    EXPECT_EQ(again, rewritten);
}

TEST_F(RegistryStoreTest, LinesThatAreNotUtf8AreKeptByteForByte)
{
    // A Shift_JIS value written by another tool, and a binary value whose continuation is not
    // UTF-8: updating another value must not turn their bytes into replacement characters.
    const QByteArray sjis = "\"Motto\"=\"\x95\x5c\x8e\xa6\"";
    const QByteArray blob = "\"Blob\"=hex:01,\\";
    const QByteArray cont = "  \x83\x40";
    writeStoreFile("REGEDIT4\r\n\x82\xa0 preamble\r\n\r\n[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std]\r\n" + sjis
                   + "\r\n" + blob + "\r\n" + cont + "\r\n\"BackColor\"=\"255\"\r\n");
    RegistryStore store(storePath());
    EXPECT_EQ(store.readString(kStd, QStringLiteral("Motto")), QString());
    for (const char *value : {"1", "2"}) {
        store.writeString(kStd, QStringLiteral("FontSize"), QString::fromLatin1(value));
        const QByteArray rewritten = fileBytes();
        EXPECT_TRUE(rewritten.contains("\n\x82\xa0 preamble\n")) << rewritten.toStdString();
        EXPECT_TRUE(rewritten.contains("\n" + sjis + "\n")) << rewritten.toStdString();
        // The continuation keeps its two leading spaces and its own line here, whereas the
        // readable one in BinaryValuesOverSeveralLinesSurviveRewrites is joined to the line
        // before.
        EXPECT_TRUE(rewritten.contains("\n" + cont + "\n")) << rewritten.toStdString();
        EXPECT_EQ(store.readString(kStd, QStringLiteral("BackColor")), QStringLiteral("255"));
    }
}

// Lines that are not UTF-8 come back the same from every rewrite, whatever carriage returns
// end them (the line's CR LF end, or CRs of their own), and so do the lines around them.
TEST_F(RegistryStoreTest, LinesThatAreNotUtf8DoNotDriftFromRewriteToRewrite)
{
    const QByteArray cases[] = {
        "\"Motto\"=\"\x95\x5c\x8e\xa6\"\r\r\n",
        "\"Motto\"=\"\x95\x5c\x8e\xa6\"\r\r\r\n",
        "\x82\xa0\r\n\r\r\n",
        "\"Blob\"=hex:01,\\\r\r\n  \x83\x40\r\r\n",
        "\xff\r\n",
    };
    for (const QByteArray &lines : cases) {
        SCOPED_TRACE(lines.toHex().toStdString());
        writeStoreFile("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std]\r\n" + lines
                       + "\"BackColor\"=\"255\"\r\n");
        RegistryStore store(storePath());
        store.writeString(kStd, QStringLiteral("FontSize"), QStringLiteral("1"));
        const QByteArray first = fileBytes();
        // Going to 2 and back to 1 asks for two more rewrites that end with the same values as the
        // first, so any difference in the bytes is drift. One carriage return gained or lost per
        // write would be enough to fail.
        store.writeString(kStd, QStringLiteral("FontSize"), QStringLiteral("2"));
        store.writeString(kStd, QStringLiteral("FontSize"), QStringLiteral("1"));
        EXPECT_EQ(fileBytes(), first);
        EXPECT_EQ(RegistryStore::serialize(RegistryStore::parse(first)), first);
        EXPECT_EQ(store.readString(kStd, QStringLiteral("BackColor")), QStringLiteral("255"));
    }
}

// Reads are answered from the file as it is now, even when it changed between two reads of the
// same process (another editor, another tool), at the same size or not.
TEST_F(RegistryStoreTest, EveryReadSeesTheFileAsItIsNow)
{
    const QByteArray head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std]\n";
    RegistryStore store(storePath());
    // 1 to 2 keeps the file size and may fall within one tick of the file time, so a cache keyed
    // on size and time alone could answer with the old value; 2 to 33 and 33 to 4 change the size.
    for (const char *value : {"1", "2", "33", "4"}) {
        writeStoreFile(head + "\"FontSize\"=\"" + value + "\"\n");
        EXPECT_EQ(store.readString(kStd, QStringLiteral("FontSize")), QString::fromLatin1(value));
        EXPECT_EQ(RegistryStore(storePath()).readString(kStd, QStringLiteral("FontSize")), QString::fromLatin1(value));
    }
    QFile::remove(storePath());
    EXPECT_EQ(store.readString(kStd, QStringLiteral("FontSize")), QString());
    EXPECT_FALSE(store.keyExists(kStd));
}

// Many keys and values of other programs: every one is read, the last of a repeated name wins.
TEST_F(RegistryStoreTest, ManyKeysAndValuesAreAllFound)
{
    QByteArray bytes = "REGEDIT4\n";
    // Each round adds a key of its own and opens the section Many once more, giving it one value
    // under two spellings. For i = 1234 that is value1234 with "a" and then VALUE1234 with "1234";
    // the later line wins, so 1234 is read back.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray n = QByteArray::number(i);
        bytes += "\n[HKEY_CURRENT_USER\\Software\\Other\\Key" + n + "]\n\"Value\"=\"" + n + "\"\n";
        bytes += "\n[HKEY_CURRENT_USER\\Software\\Other\\Many]\n\"value" + n + "\"=\"a\"\n\"VALUE" + n + "\"=\"" + n
                 + "\"\n";
    }
    writeStoreFile(bytes);
    RegistryStore store(storePath());
    for (const int i : {0, 1234, 2999}) {
        EXPECT_EQ(store.readString(QStringLiteral("Software\\Other\\key%1").arg(i), QStringLiteral("value")),
                  QString::number(i));
        EXPECT_EQ(store.readString(QStringLiteral("Software\\Other\\Many"), QStringLiteral("Value%1").arg(i)),
                  QString::number(i));
    }
    const RegistryStore::Document doc = RegistryStore::parse(bytes);
    // 3000 numbered keys plus Many, whose 3000 sections merge into one. Parents without a section,
    // such as Software, are not added by parsing.
    ASSERT_EQ(doc.keys.size(), 3001u);
    const RegistryStore::Key &many = doc.keys.at(1); // where it was first written
    EXPECT_EQ(many.path, QStringLiteral("HKEY_CURRENT_USER\\Software\\Other\\Many"));
    // 6000 value lines become 3000 entries, two spellings sharing one, and the blank lines between
    // sections are not counted among them.
    ASSERT_EQ(many.lines.size(), 3000u);
    EXPECT_EQ(many.lines.front().value.name, QStringLiteral("value0")); // the first spelling is kept
    EXPECT_EQ(many.lines.front().value.text, QStringLiteral("0"));
}

TEST_F(RegistryStoreTest, UnreadableStoreIsNotOverwritten)
{
    // A folder where the file should be: it cannot be read, so it must not be replaced.
    QDir().mkpath(storePath());
    RegistryStore store(storePath());
    EXPECT_FALSE(store.keyExists(kStd));
    EXPECT_EQ(store.readString(kStd, QStringLiteral("Font")), QString());
    try {
        // The reads above gave empty results, but a write has to throw: going on as if the store
        // were empty would replace whatever is there.
        store.writeString(kStd, QStringLiteral("Font"), QStringLiteral("x"));
        ADD_FAILURE() << "write succeeded";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"Font\"")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std")));
    }
    EXPECT_TRUE(QFileInfo(storePath()).isDir());
}

// A FIFO or a device where the store should be is not read (it would block, or never end) and
// not replaced: reads give nothing, writes report the store unreadable.
TEST_F(RegistryStoreTest, SpecialFileAsTheStoreIsNeitherReadNorReplaced)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("pimko")));
    // Opening a FIFO for reading normally blocks until someone opens it for writing, so a store
    // that tried would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(storePath()).constData(), 0600), 0);
    const QString devZero = m_dir.filePath(QStringLiteral("zero.reg"));
    // Reached through a link, so the store has to judge the target and not the link; /dev/zero
    // would supply bytes without end.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), devZero));
    for (const QString &path : {storePath(), devZero}) {
        SCOPED_TRACE(path.toStdString());
        RegistryStore store(path);
        EXPECT_EQ(store.readString(kStd, QStringLiteral("Font")), QString());
        EXPECT_FALSE(store.keyExists(kStd));
        EXPECT_THROW(store.writeString(kStd, QStringLiteral("Font"), QStringLiteral("x")), AppError);
    }
    EXPECT_FALSE(QFileInfo(storePath()).isFile());
    EXPECT_TRUE(QFileInfo(devZero).isSymLink());
}

TEST_F(RegistryStoreTest, UnwritableFolderRaisesNamingTheValue)
{
    // A regular file stands where a parent folder is needed, so creating pimko fails for the
    // superuser as well, which a folder without write permission would not ensure.
    writeFileBytes(m_dir.filePath(QStringLiteral("plainfile")), "x");
    RegistryStore store(m_dir.filePath(QStringLiteral("plainfile/pimko/registry.reg")));
    try {
        store.writeString(kStd, QStringLiteral("BackColor"), QStringLiteral("1"));
        ADD_FAILURE() << "write succeeded";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"BackColor\"")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("plainfile")));
    }
    EXPECT_THROW(store.createKey(kStd), AppError);
}

TEST_F(RegistryStoreTest, WriteStringsChangesSeveralValuesAtOnce)
{
    RegistryStore store(storePath());
    store.writeStrings(kStd, {{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), QStringLiteral("2")}});
    EXPECT_TRUE(
        fileBytes().endsWith("[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std]\n\"A\"=\"1\"\n\"B\"=\"2\"\n\n"));
}

// Several writers, each with its own store object on the one file, hammer different values
// while a reader keeps reading: no value is lost and every read sees a whole file.
TEST_F(RegistryStoreTest, ConcurrentWritersLoseNothing)
{
    // 4 writers with 40 values give 160 in all. A write has to read the file, change one value and
    // put the whole file back, so without mutual exclusion one writer could erase what another had
    // just added.
    constexpr int kWriters = 4;
    constexpr int kValues = 40;
    std::atomic<bool> done{false};
    std::atomic<int> tornReads{0};
    std::thread reader([&] {
        RegistryStore store(storePath());
        while (!done) {
            // Opened directly, to see the file as any other program would. Failing to open is
            // fine, since the first write may not have happened yet; once it opens, the header and
            // the closing blank line must both be there.
            QFile file(storePath());
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                if (!bytes.startsWith("REGEDIT4\n") || !bytes.endsWith("\n\n"))
                    ++tornReads;
            }
            store.readString(kStd, QStringLiteral("w0_0"));
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([this, w] {
            RegistryStore store(storePath());
            for (int i = 0; i < kValues; ++i)
                store.writeString(kStd, QStringLiteral("w%1_%2").arg(w).arg(i),
                                  QStringLiteral("value %1/%2").arg(w).arg(i));
        });
    }
    for (std::thread &t : writers)
        t.join();
    // Set only after the writers have ended, so the reader keeps going up to their last write;
    // joining it then makes the count of torn reads final.
    done = true;
    reader.join();

    EXPECT_EQ(tornReads.load(), 0);
    RegistryStore store(storePath());
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(store.readString(kStd, QStringLiteral("w%1_%2").arg(w).arg(i)),
                      QStringLiteral("value %1/%2").arg(w).arg(i));
    }
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("pimko"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("registry.reg"), QStringLiteral("registry.reg.lock")}));
}

namespace {
// These variables tell a child of TwoProcessesWritingAtOnceLoseNothing which store to write and
// under which prefix.
const char *const kHammerStoreEnv = "QUILLORA_TEST_REGISTRY_STORE";
const char *const kHammerPrefixEnv = "QUILLORA_TEST_REGISTRY_PREFIX";
constexpr int kHammerValues = 60;

// Writes its values one at a time, so each is a separate update of the file and the writers have
// many chances to interleave. Prefixes must differ between writers, or a lost value could be
// hidden by another writer's value of the same name.
void hammer(const QString &path, const QString &prefix)
{
    RegistryStore store(path);
    for (int i = 0; i < kHammerValues; ++i)
        store.writeString(kStd, QStringLiteral("%1_%2").arg(prefix).arg(i), QString::number(i));
}
} // namespace

// One writer process. Run alone it writes into a store of its own; the test below starts it
// twice at once on a shared store.
TEST(RegistryWriterProcess, WritesAllItsValues)
{
    QTemporaryDir dir;
    QString path = qEnvironmentVariable(kHammerStoreEnv);
    QString prefix = qEnvironmentVariable(kHammerPrefixEnv);
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("registry.reg"));
        prefix = QStringLiteral("solo");
    }
    hammer(path, prefix);
    // Checked in the child as well: a failed assertion makes the process exit with a code other
    // than 0, which the parent looks at.
    RegistryStore store(path);
    for (int i = 0; i < kHammerValues; ++i)
        ASSERT_EQ(store.readString(kStd, QStringLiteral("%1_%2").arg(prefix).arg(i)), QString::number(i));
}

TEST_F(RegistryStoreTest, TwoProcessesWritingAtOnceLoseNothing)
{
    std::vector<std::unique_ptr<QProcess>> children;
    for (const char *prefix : {"first", "second"}) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHammerStoreEnv), storePath());
        env.insert(QString::fromLatin1(kHammerPrefixEnv), QString::fromLatin1(prefix));
        child->setProcessEnvironment(env);
        // Runs this same test program again. The filter is needed: without it the child would
        // reach this test too and start children of its own, and so on without end.
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=RegistryWriterProcess.*")});
        ASSERT_TRUE(child->waitForStarted());
        children.push_back(std::move(child));
    }
    hammer(storePath(), QStringLiteral("parent"));
    for (auto &child : children) {
        ASSERT_TRUE(child->waitForFinished(120000));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0) << child->readAll().toStdString();
    }
    // Read only after the children have ended, since a value found by its own writer could still
    // be lost to a later write by another: 3 prefixes with 60 values, 180 in all.
    RegistryStore store(storePath());
    for (const char *prefix : {"first", "second", "parent"}) {
        for (int i = 0; i < kHammerValues; ++i)
            EXPECT_EQ(store.readString(kStd, QStringLiteral("%1_%2").arg(QString::fromLatin1(prefix)).arg(i)),
                      QString::number(i));
    }
}
