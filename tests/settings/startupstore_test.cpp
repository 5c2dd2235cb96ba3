/*
 * Checks that four startup texts survive the trip to and from a registry-format file, and what
 * loading gives when the key, a value or the expected type is absent. Tests either lay down raw
 * file text and load it, or store settings and compare the resulting bytes. Each test has a fresh
 * temporary directory, so the store starts without a file.
 */
#include "settings/startupstore.h"

#include "platform/base/errors.h"
#include "platform/storage/registry.h"
#include "support/testdata.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class StartupStoreTest : public ::testing::Test {
protected:
    StartupStoreTest() : m_store(m_dir.filePath(QStringLiteral("registry.reg"))) {}

    void writeStore(const QByteArray &values)
    {
        writeFileBytes(m_store.filePath(),
                       "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std]\n" + values + "\n");
    }

    // Must stay declared before m_store: members are built in this order, and the store's path is
    // taken from m_dir.
    QTemporaryDir m_dir;
    RegistryStore m_store;
};

} // namespace

TEST_F(StartupStoreTest, NoKeyGivesTheDefaults)
{
    const StartupSettings s = loadStartupSettings(m_store);
    EXPECT_EQ(s.IniBackColor, QStringLiteral("16777215"));
    EXPECT_EQ(s.IniFontColor, QStringLiteral("16711935"));
    EXPECT_EQ(s.IniFontSize, QStringLiteral("10"));
    EXPECT_EQ(s.IniFontName, QStringLiteral("ＭＳ ゴシック"));
}

TEST_F(StartupStoreTest, MissingValuesReadAsEmptyTexts)
{
    // FontColor is left out while the key exists, so it reads as an empty text. The defaults stand
    // in for a missing key, not for a missing value.
    writeStore("\"BackColor\"=\"255\"\n\"FontSize\"=\"abc\"\n\"Font\"=\"IPAMincho\"\n");
    const StartupSettings s = loadStartupSettings(m_store);
    EXPECT_EQ(s.IniBackColor, QStringLiteral("255"));
    EXPECT_EQ(s.IniFontSize, QStringLiteral("abc"));
    EXPECT_EQ(s.IniFontColor, QString());
    EXPECT_EQ(s.IniFontName, QStringLiteral("IPAMincho"));

    writeStore("");
    const StartupSettings empty = loadStartupSettings(m_store);
    EXPECT_EQ(empty.IniBackColor, QString());
    EXPECT_EQ(empty.IniFontName, QString());
}

TEST_F(StartupStoreTest, ValueOfAnotherTypeStopsTheLoadThere)
{
    writeStore("\"BackColor\"=\"255\"\n\"FontSize\"=\"12\"\n\"FontColor\"=dword:000000ff\n\"Font\"=\"IPAMincho\"\n");
    // Fields are filled as back colour, font colour, size, face, which differs from the reading
    // order. The old texts show which fields a stopped load left alone.
    StartupSettings s{u"old back"_qs, u"old colour"_qs, u"old size"_qs, u"old face"_qs};
    try {
        loadStartupSettings(m_store, s);
        ADD_FAILURE() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("FontColor")));
    }
    // Read in the order BackColor, FontSize, FontColor, Font: the first two were read.
    EXPECT_EQ(s.IniBackColor, QStringLiteral("255"));
    EXPECT_EQ(s.IniFontSize, QStringLiteral("12"));
    EXPECT_EQ(s.IniFontColor, QStringLiteral("old colour"));
    EXPECT_EQ(s.IniFontName, QStringLiteral("old face"));
}

TEST_F(StartupStoreTest, StoreWritesTheFourValuesInOrder)
{
    // The leading space and the "pt" must come back unchanged, since the size is kept as plain
    // text.
    const StartupSettings s{u"65280"_qs, u"255"_qs, u" 12pt"_qs, u"ＭＳ 明朝"_qs};
    storeStartupSettings(m_store, s);
    EXPECT_TRUE(readFileBytes(m_store.filePath())
                    .endsWith("[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std]\n"
                              "\"BackColor\"=\"65280\"\n\"FontSize\"=\" 12pt\"\n\"FontColor\"=\"255\"\n"
                              "\"Font\"=\"ＭＳ 明朝\"\n\n"));
    const StartupSettings back = loadStartupSettings(m_store);
    EXPECT_EQ(back.IniBackColor, s.IniBackColor);
    EXPECT_EQ(back.IniFontColor, s.IniFontColor);
    EXPECT_EQ(back.IniFontSize, s.IniFontSize);
    EXPECT_EQ(back.IniFontName, s.IniFontName);
}

TEST_F(StartupStoreTest, StoreFailureRaises)
{
    // A plain file stands where the path needs a directory, so registry.reg cannot be created
    // beneath it.
    writeFileBytes(m_dir.filePath(QStringLiteral("file")), "x");
    RegistryStore broken(m_dir.filePath(QStringLiteral("file/registry.reg")));
    EXPECT_THROW(storeStartupSettings(broken, StartupSettings::defaults()), AppError);
}
