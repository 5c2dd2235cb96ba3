/*
 * Tests the list of recently opened files, from the rules for a list in memory up to the values in
 * a registry file. addRecentFile reads the stored list, or takes the menus' captions when the key
 * is missing, moves the new path to the front and normally writes six entries back. readMenuState
 * turns the first five into captions and shown flags. The fixture gives each test a store file of
 * its own, with the captions and list that a process keeps between calls.
 */
#include "document/recentfiles.h"

#include "platform/base/errors.h"
#include "platform/storage/registry.h"
#include "support/testdata.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace recentfiles;

namespace {

// Entries not given stay empty, so list({}) is an empty list. Pass at most kListSize texts, as
// each goes straight to the next index.
RecentList list(std::initializer_list<const char *> texts)
{
    RecentList out;
    int i = 0;
    for (const char *t : texts)
        out[i++] = QString::fromUtf8(t);
    return out;
}

class RecentFilesTest : public ::testing::Test {
protected:
    RecentFilesTest() : m_store(m_dir.filePath(QStringLiteral("registry.reg"))) {}

    // Entries count from 1, as the value names do, while storedList returns entry 1 at index 0.
    void storeValues(std::initializer_list<std::pair<int, const char *>> values)
    {
        for (const auto &[entry, text] : values)
            m_store.writeString(kHistoryKey, valueName(entry), QString::fromUtf8(text));
    }
    RecentList storedList() const
    {
        RecentList out;
        for (int i = 0; i < kListSize; ++i)
            out[i] = m_store.readString(kHistoryKey, valueName(i + 1));
        return out;
    }

    // Declared before m_store, which is built from a path inside it. Members are destroyed in
    // reverse order, so the folder outlives the store.
    QTemporaryDir m_dir;
    RegistryStore m_store;
    MenuCaptions m_captions;
    RecentList m_recentFiles;
};

} // namespace

TEST(RecentFiles, ShownFromFourBytes)
{
    // The bytes are not those of UTF-8: "aあ" would have four there, yet it stays hidden. The cases
    // fit a code page such as 932 with two bytes to a kana, where "aあ" has three and "あい" four.
    const struct {
        const char *text;
        bool shown;
    } cases[] = {{"", false},   {"\n", false},  {"abc", false}, {"abcd", true},
                 {"あ", false}, {"aあ", false}, {"あい", true}, {"c:\\a", true}};
    for (const auto &c : cases)
        EXPECT_EQ(isShownEntry(QString::fromUtf8(c.text)), c.shown) << c.text;
}

TEST(RecentFiles, AddToFrontShiftsByTheRules)
{
    // Only entries ahead of the path's old place move: adding c to a b c d e f gives c a b d e f.
    // A path not yet listed pushes the last one off a full list, and A is new beside a because
    // case matters.
    const struct {
        RecentList before;
        const char *path;
        RecentList after;
    } cases[] = {
        {list({}), "/p/a", list({"/p/a", "", "", "", "", ""})},
        {list({"a", "b", "c", "d", "e", "f"}), "c", list({"c", "a", "b", "d", "e", "f"})},
        {list({"a", "b", "c", "d", "e", "f"}), "a", list({"a", "b", "c", "d", "e", "f"})},
        {list({"a", "b", "c", "d", "e", "f"}), "f", list({"f", "a", "b", "c", "d", "e"})},
        {list({"a", "b", "c", "d", "e", "f"}), "g", list({"g", "a", "b", "c", "d", "e"})},
        {list({"a", "b", "c", "d", "e", "f"}), "A", list({"A", "a", "b", "c", "d", "e"})},
        {list({"xy", "/p/b", "", "", "", ""}), "/p/b", list({"/p/b", "xy", "", "", "", ""})},
    };
    for (const auto &c : cases) {
        RecentList entries = c.before;
        addToFront(entries, QString::fromUtf8(c.path));
        EXPECT_EQ(entries, c.after) << c.path;
    }
}

TEST_F(RecentFilesTest, FirstRunShowsOnlyThePlaceholder)
{
    const MenuState state = readMenuState(m_store);
    EXPECT_FALSE(state.keyExists);
    EXPECT_FALSE(state.separatorShown());
    EXPECT_EQ(state.firstContextCaption(), QStringLiteral("なし"));
    for (bool shown : state.shown)
        EXPECT_FALSE(shown);
}

TEST_F(RecentFilesTest, FirstAdditionCreatesTheKeyAndWritesAllSix)
{
    const MenuState state = addRecentFile(m_store, m_captions, m_recentFiles, QStringLiteral("/home/u/手紙.rtf"));
    // The returned state is the one read before the addition, so the key still counts as missing
    // here although it now exists.
    EXPECT_FALSE(state.keyExists);
    EXPECT_TRUE(m_store.keyExists(kHistoryKey));
    EXPECT_EQ(storedList(), list({"/home/u/手紙.rtf", "", "", "", "", ""}));
    const QByteArray file = readFileBytes(m_store.filePath());
    for (int i = 2; i <= 6; ++i)
        EXPECT_TRUE(file.contains(QStringLiteral("\"File_%1\"=\"\"\n").arg(i).toUtf8())) << i;

    const MenuState after = readMenuState(m_store);
    EXPECT_TRUE(after.keyExists);
    EXPECT_TRUE(after.separatorShown());
    EXPECT_EQ(after.firstContextCaption(), QStringLiteral("/home/u/手紙.rtf"));
    EXPECT_EQ(after.shown, (std::array<bool, 5>{true, false, false, false, false}));
}

TEST_F(RecentFilesTest, ReAddingEntryThreeMovesItToTheHead)
{
    storeValues({{1, "/p/1.rtf"}, {2, "/p/2.rtf"}, {3, "/p/3.rtf"}, {4, "/p/4.rtf"}, {5, "/p/5.rtf"}});
    addRecentFile(m_store, m_captions, m_recentFiles, QStringLiteral("/p/3.rtf"));
    EXPECT_EQ(storedList(), list({"/p/3.rtf", "/p/1.rtf", "/p/2.rtf", "/p/4.rtf", "/p/5.rtf", ""}));
}

TEST_F(RecentFilesTest, SixthDistinctPathIsWrittenButNeverShown)
{
    storeValues({{1, "/p/1.rtf"}, {2, "/p/2.rtf"}, {3, "/p/3.rtf"}, {4, "/p/4.rtf"}, {5, "/p/5.rtf"}});
    addRecentFile(m_store, m_captions, m_recentFiles, QStringLiteral("/p/6.rtf"));
    EXPECT_EQ(storedList(), list({"/p/6.rtf", "/p/1.rtf", "/p/2.rtf", "/p/3.rtf", "/p/4.rtf", "/p/5.rtf"}));
    const MenuState state = readMenuState(m_store);
    // The menus hold five captions, so /p/5.rtf, now entry 6, is stored but left out.
    EXPECT_EQ(state.captions,
              (MenuCaptions{u"/p/6.rtf"_qs, u"/p/1.rtf"_qs, u"/p/2.rtf"_qs, u"/p/3.rtf"_qs, u"/p/4.rtf"_qs}));

    // Entry 6 lives on in this process only: the next addition drops it.
    addRecentFile(m_store, m_captions, m_recentFiles, QStringLiteral("/p/7.rtf"));
    EXPECT_EQ(storedList(), list({"/p/7.rtf", "/p/6.rtf", "/p/1.rtf", "/p/2.rtf", "/p/3.rtf", "/p/4.rtf"}));
}

TEST_F(RecentFilesTest, ShortHandEditedValueIsHiddenButStillShifts)
{
    storeValues({{1, "abc"}, {2, "/p/b.rtf"}, {3, "ab"}});
    const MenuState state = readMenuState(m_store);
    EXPECT_TRUE(state.keyExists);
    EXPECT_EQ(state.shown, (std::array<bool, 5>{false, true, false, false, false}));
    // The separator and the context caption follow entry 1 alone, so they act as if the list were
    // empty even though entry 2 is shown.
    EXPECT_FALSE(state.separatorShown());
    EXPECT_EQ(state.firstContextCaption(), QStringLiteral("なし"));

    addRecentFile(m_store, m_captions, m_recentFiles, QStringLiteral("/p/new.rtf"));
    EXPECT_EQ(storedList(), list({"/p/new.rtf", "abc", "/p/b.rtf", "ab", "", ""}));
}

TEST_F(RecentFilesTest, MissingKeyKeepsTheCaptionsTheMenusHeld)
{
    m_captions = {u"/old/1.rtf"_qs, u"/old/2.rtf"_qs, QString(), QString(), QString()};
    // With no key to read, the two held captions serve as the old list and move down to entries 2
    // and 3. The captions themselves are left as they were.
    const MenuState state = addRecentFile(m_store, m_captions, m_recentFiles, QStringLiteral("/p/new.rtf"));
    EXPECT_FALSE(state.keyExists);
    EXPECT_EQ(m_captions[0], QStringLiteral("/old/1.rtf"));
    EXPECT_EQ(storedList(), list({"/p/new.rtf", "/old/1.rtf", "/old/2.rtf", "", "", ""}));
}

TEST_F(RecentFilesTest, OneBytePathCreatesTheKeyOnly)
{
    addRecentFile(m_store, m_captions, m_recentFiles, QStringLiteral("a"));
    EXPECT_TRUE(m_store.keyExists(kHistoryKey));
    EXPECT_FALSE(readFileBytes(m_store.filePath()).contains("File_1"));
}

TEST_F(RecentFilesTest, ValueOfAnotherTypeEndsTheAdditionBeforeWriting)
{
    storeValues({{1, "/p/1.rtf"}});
    QByteArray file = readFileBytes(m_store.filePath());
    // Turns File_3 into a number behind the store's back, so the throws below also show that the
    // store reads the file again.
    file.replace("\"File_1\"=\"/p/1.rtf\"", "\"File_1\"=\"/p/1.rtf\"\n\"File_3\"=dword:00000001");
    writeFileBytes(m_store.filePath(), file);
    EXPECT_THROW(readMenuState(m_store), AppError);
    EXPECT_THROW(addRecentFile(m_store, m_captions, m_recentFiles, QStringLiteral("/p/new.rtf")), AppError);
    // The entries are read before anything is written, so the bad third one leaves the file as it
    // was, byte for byte.
    EXPECT_EQ(readFileBytes(m_store.filePath()), file);
}

TEST_F(RecentFilesTest, TwoProcessesShareTheList)
{
    // A second store on the same file, with captions and a list of its own, plays the other
    // process; the two share nothing but the file.
    RegistryStore other(m_store.filePath());
    MenuCaptions otherCaptions;
    RecentList otherRecent;
    addRecentFile(m_store, m_captions, m_recentFiles, QStringLiteral("/p/mine.rtf"));
    addRecentFile(other, otherCaptions, otherRecent, QStringLiteral("/p/theirs.rtf"));
    // The same document opened by Open and then loaded by the new process is listed once.
    addRecentFile(other, otherCaptions, otherRecent, QStringLiteral("/p/theirs.rtf"));
    EXPECT_EQ(readMenuState(m_store).captions,
              (MenuCaptions{u"/p/theirs.rtf"_qs, u"/p/mine.rtf"_qs, QString(), QString(), QString()}));
}
