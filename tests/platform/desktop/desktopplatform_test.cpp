// What the platform layer does for a real desktop: window bounds kept on the screens, the choice of
// Qt's platform, Qt's Japanese texts, the real file and font dialogs, the font list.
#include "platform/desktop/dialogservice.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/qtplatform.h"
#include "platform/desktop/windowframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

TEST(WindowBounds, AreLimitedToTheAvailableArea)
{
    const QRect area(0, 0, 1024, 740);
    struct Case {
        QRect outer, expected;
    };
    // Size is limited first, then the position. {900, 600, 435, 300} moves to 1024 - 435 = 589 and
    // 740 - 300 = 440. A width of 1500 is first cut to 1024, which leaves 0 as the only x that
    // fits.
    const Case cases[] = {
        {{67, 113, 435, 300}, {67, 113, 435, 300}},                        // fits: unchanged
        {{435435435, 435435435, 435435435, 435435435}, {0, 0, 1024, 740}}, // the whole area at most
        {{900, 600, 435, 300}, {589, 440, 435, 300}},                      // pushed back inside
        {{-50, -20, 435, 300}, {0, 0, 435, 300}},
        {{10, 10, -5, 0}, {10, 10, 0, 0}}, // no negative size
        {{2000, 10, 1500, 100}, {0, 10, 1024, 100}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(windowframe::limitedToArea(c.outer, area), c.expected) << c.outer.x() << ',' << c.outer.width();
    // With an area beside the origin (a second screen, a panel on the left).
    EXPECT_EQ(windowframe::limitedToArea({0, 0, 100, 100}, {30, 40, 500, 500}), QRect(30, 40, 100, 100));
    // An empty area sets no limit; the bounds come back as they were.
    EXPECT_EQ(windowframe::limitedToArea({5, 5, 10, 10}, QRect()), QRect(5, 5, 10, 10));
}

TEST(QtPlatformChoice, RunsOnX11BesideWaylandAndKeepsTheUsersChoice)
{
    struct Case {
        const char *qpa, *wayland, *display, *expected;
    };
    // An empty result leaves the choice to Qt. Only a Wayland and an X11 display together, with no
    // platform named by the user, give xcb.
    const Case cases[] = {
        {"", "wayland-0", ":0", "xcb"}, // XWayland beside Wayland: X11
        {"", "wayland-0", "", ""},      // Wayland alone: Qt's choice (Wayland)
        {"", "", ":0", ""},             // plain X11
        {"", "", "", ""},
        {"wayland", "wayland-0", ":0", ""}, // the user's choice stands
        {"offscreen", "", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qtplatform::choose(c.qpa, c.wayland, c.display), QByteArray(c.expected))
            << c.qpa << '|' << c.wayland << '|' << c.display;
}

TEST(QtVersionCheck, AnyOtherQtThanTheBuiltOneIsRefusedNamingBoth)
{
    struct Case {
        const char *running, *built;
        bool refused;
    };
    // The versions must be equal as a whole: 6.4.20 begins with 6.4.2 and is still refused, and an
    // older Qt is refused just as a newer one.
    const Case cases[] = {
        {"6.4.2", "6.4.2", false}, {"6.0.0", "6.4.2", true},
        {"6.4.3", "6.4.2", true}, // a patch release changes private classes too
        {"6.4.1", "6.4.2", true},  {"6.5.0", "6.4.2", true},
        {"6.4.20", "6.4.2", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.running) + " on " + c.built);
        const std::optional<QString> message = qtplatform::qtVersionMismatch(c.running, c.built);
        ASSERT_EQ(message.has_value(), c.refused);
        // An accepted version has no message, so the wording is checked for refused ones only.
        if (!message)
            continue;
        EXPECT_TRUE(message->contains(QStringLiteral("Qt %1 用").arg(QLatin1String(c.built))))
            << message->toStdString();
        EXPECT_TRUE(message->contains(QStringLiteral("実行中の Qt は %1 です").arg(QLatin1String(c.running))))
            << message->toStdString();
    }
    // The editor itself was built for the Qt it is tested with.
    EXPECT_FALSE(qtplatform::qtVersionMismatch(qVersion(), QT_VERSION_STR));
}

// Runs check on the first modal dialog once it is up, then closes whatever is still up.
void whenModal(const std::function<void(QWidget *)> &check)
{
    // The timer needs a running event loop, so whenModal() has to be called before the call that
    // blocks in the dialog; it then fires inside the dialog's own loop. The lambda holds a copy of
    // check because it runs after this function has returned. An ASSERT in it leaves the lambda,
    // not the test.
    QTimer::singleShot(0, [check] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        check(modal);
    });
}

// Base of the tests that read Qt's own texts in Japanese. The translation is installed on the
// application, once before the first of them, so the QApplication must exist by then.
class JapaneseQt : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(qtplatform::installJapaneseTranslation(*qApp)) << "qtbase_ja.qm is missing";
    }
};

TEST_F(JapaneseQt, StandardDialogsAndButtonsSpeakJapanese)
{
    QColorDialog colours;
    EXPECT_EQ(colours.windowTitle(), QColorDialog::tr("Select Color"));
    // The line above would also hold with no translation at all, as both sides would be English;
    // this one shows that the text has changed.
    EXPECT_NE(QColorDialog::tr("Select Color"), QStringLiteral("Select Color"));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes
                             | QDialogButtonBox::No);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    // Only the start is compared, which leaves room for a mnemonic after the word.
    EXPECT_TRUE(buttons.button(QDialogButtonBox::Yes)->text().startsWith(QStringLiteral("はい")));
    EXPECT_TRUE(buttons.button(QDialogButtonBox::No)->text().startsWith(QStringLiteral("いいえ")));
    QFileDialog files;
    // Qt's own dialog is built of widgets, so its labels can be found as children; a native one
    // would have none to read.
    files.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel *label : files.findChildren<QLabel *>())
        labels << label->text();
    EXPECT_FALSE(labels.join(u'|').contains(QLatin1String("Look in"))) << labels.join(u'|').toStdString();
}

TEST_F(JapaneseQt, FileTypesShowTheirNamesOnceAndAllFilesMeansAll)
{
    QtDialogService service;
    FileDialogSetup setup;
    // Names and patterns alternate, separated by bars, and several patterns are separated by
    // semicolons. The names already carry their patterns in brackets, which is why the box could
    // show them twice.
    setup.filter = QStringLiteral("ﾘｯﾁﾃｷｽﾄ形式(*.rtf) & ﾃｷｽﾄﾌｧｲﾙ(*.txt)|*.rtf;*.txt|ﾘｯﾁﾃｷｽﾄ形式(*.rtf)|*.rtf|"
                                  "ﾃｷｽﾄﾌｧｲﾙ(*.txt)|*.txt|すべてのファイル ( *.* )|*.*");
    QTemporaryDir dir;
    setup.fileName = dir.filePath(QStringLiteral("x.rtf"));
    QStringList shown;
    QStringList filters;
    // Capturing by reference is fine here: openFile() blocks until the dialog is closed, so the
    // lists outlive the lambda's run.
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_TRUE(dialog);
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        ASSERT_TRUE(types);
        for (int i = 0; i < types->count(); ++i)
            shown << types->itemText(i);
        filters = dialog->nameFilters();
        // Ends the dialog's loop, which lets openFile() return.
        dialog->reject();
    });
    service.openFile(nullptr, setup);
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("ﾘｯﾁﾃｷｽﾄ形式(*.rtf) & ﾃｷｽﾄﾌｧｲﾙ(*.txt)"), QStringLiteral("ﾘｯﾁﾃｷｽﾄ形式(*.rtf)"),
                           QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ(*.txt)"), QStringLiteral("すべてのファイル ( *.* )")}));
    // The pattern *.* turns into *, since Qt would take it literally and hide names without a dot.
    // It does so inside a list too: *.rtf;*.* becomes *.rtf *.
    EXPECT_EQ(qtNameFilters(QStringLiteral("All|*.*|Two|*.rtf;*.*")),
              (QStringList{QStringLiteral("All (*)"), QStringLiteral("Two (*.rtf *)")}));
}

TEST_F(JapaneseQt, TheFileListsColumnsAreJapaneseAndWideEnoughToRead)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("letter.rtf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1500 bytes are about 1.46 KB, so the 2 KB expected below shows that sizes are rounded up.
    file.write(QByteArray(1500, 'x'));
    file.close();
    QtDialogService service;
    FileDialogSetup setup;
    setup.filter = QStringLiteral("ﾘｯﾁﾃｷｽﾄ形式(*.rtf)|*.rtf");
    setup.fileName = dir.filePath(QStringLiteral("letter.rtf"));
    QStringList headers, cells;
    QList<int> widths, needed;
    // Cells and widths are copied while the dialog exists and judged after openFile() has
    // returned, when its view can no longer be asked.
    whenModal([&](QWidget *modal) {
        auto *list = modal->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_TRUE(list);
        QAbstractItemModel *model = list->model();
        QModelIndex row;
        // The file model fills its rows in the background, so the file may not be listed yet when
        // the dialog appears. qWaitFor() keeps events running until it is.
        const bool listed = QTest::qWaitFor([&] {
            const QModelIndexList found = model->match(model->index(0, 0, list->rootIndex()), Qt::DisplayRole,
                                                       QStringLiteral("letter.rtf"), 1, Qt::MatchExactly);
            // value(0) gives an invalid index for an empty result, where at(0) would assert.
            row = found.value(0);
            return row.isValid();
        });
        ASSERT_TRUE(listed && row.isValid());
        const QFontMetrics metrics(list->font());
        for (int column = 0; column < 4; ++column) {
            headers << model->headerData(column, Qt::Horizontal).toString();
            const QString cell = model->index(row.row(), column, row.parent()).data().toString();
            cells << cell;
            // Measured against the cell's text in the view's own font, so the check does not
            // depend on which font is installed.
            widths << list->header()->sectionSize(column);
            needed << metrics.horizontalAdvance(cell);
        }
        static_cast<QDialog *>(modal)->reject();
    });
    // Under any locale: the test runs under C.UTF-8 and ja_JP.UTF-8.
    service.openFile(nullptr, setup);
    EXPECT_EQ(headers, (QStringList{QStringLiteral("名前"), QStringLiteral("サイズ"), QStringLiteral("種類"),
                                    QStringLiteral("更新日時")}));
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[1], QStringLiteral("2 KB"));
    EXPECT_EQ(cells[2], QStringLiteral("RTF ファイル"));
    // Year first and a 24-hour clock, with fixed digits: the shape must not change with the
    // locale.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d$")).match(cells[3]).hasMatch())
        << cells[3].toStdString();
    for (int column = 0; column < 4; ++column)
        EXPECT_GT(widths[column], needed[column]) << column;
}

TEST_F(JapaneseQt, ThePictureChooserShowsEachTypesPatternsOnce)
{
    QtDialogService service;
    QStringList shown;
    whenModal([&](QWidget *modal) {
        auto *types = modal->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        ASSERT_TRUE(types);
        for (int i = 0; i < types->count(); ++i)
            shown << types->itemText(i);
        static_cast<QDialog *>(modal)->reject();
    });
    // As in the file dialog, the names already hold their patterns and must come out unchanged.
    service.choosePicture(nullptr, QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)|*.bmp|ｱｲｺﾝ (*.ico)|*.ico"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)"), QStringLiteral("ｱｲｺﾝ (*.ico)")}));
}

TEST_F(JapaneseQt, SaveAsAsksBeforeCreatingANewFileAndNoReturnsToTheDialog)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.rtf"));
    // Creates an empty file, so that the second half of the test has something to overwrite.
    QFile(existing).open(QIODevice::WriteOnly);
    QtDialogService service;
    FileDialogSetup setup;
    setup.filter = QStringLiteral("ﾘｯﾁﾃｷｽﾄ形式(*.rtf)|*.rtf|ﾃｷｽﾄﾌｧｲﾙ(*.txt)|*.txt");
    // One extension for each filter, in the same order. The name "new" has none and gets that of
    // the chosen filter, which makes it new.rtf.
    setup.filterExtensions = {QStringLiteral("rtf"), QStringLiteral("txt")};
    setup.promptOverwrite = true;
    setup.promptCreate = true;
    setup.fileName = dir.filePath(QStringLiteral("new"));

    QStringList prompts;
    // Answers every prompt of the dialog with `answer` (no button: Enter), then, back in the dialog, accepts again
    // or gives up.
    auto answerPrompt = [&](QMessageBox::StandardButton answer) {
        // Must be set before accept(), which blocks while the prompt is up. The answer is copied
        // because the parameter is gone when the timer fires; prompts belongs to the test and is
        // still alive.
        QTimer::singleShot(0, [&, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_TRUE(box) << "no prompt";
            prompts << box->text();
            // Enter presses the default button. As the file is then accepted, this shows that Yes
            // is the default.
            if (answer == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Return);
            else
                box->button(answer)->click();
        });
    };
    bool backInDialog = false;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_TRUE(dialog);
        answerPrompt(QMessageBox::No);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        // In the same thread that is a direct call: it returns once the prompt has been answered.
        QMetaObject::invokeMethod(dialog, "accept"); // the new file "new.rtf": asked, No
        // Read between the two attempts, as a No must leave the dialog open for another try.
        backInDialog = dialog->isVisible();
        answerPrompt(QMessageBox::NoButton);
        QMetaObject::invokeMethod(dialog, "accept"); // asked again, Enter: Yes
    });
    const std::optional<FileChoice> created = service.saveFile(nullptr, setup);
    EXPECT_TRUE(backInDialog);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->path, dir.filePath(QStringLiteral("new.rtf")));
    // Filters count from 1, so this is the RTF one.
    EXPECT_EQ(created->filterIndex, 1);
    // One prompt for each accept(): the earlier No is not remembered.
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("new.rtf")));
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("作成しますか")));

    // An existing file: the overwrite question only.
    prompts.clear();
    // Both prompts stay switched on in setup, so it is the existing file alone that decides which
    // one appears.
    setup.fileName = existing;
    whenModal([&](QWidget *modal) {
        answerPrompt(QMessageBox::Yes);
        QMetaObject::invokeMethod(modal, "accept");
    });
    const std::optional<FileChoice> replaced = service.saveFile(nullptr, setup);
    ASSERT_TRUE(replaced);
    // A second question would find no timer to answer it, so exactly one is expected.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_FALSE(prompts[0].contains(QStringLiteral("作成しますか")));
}

TEST(FontFaces, ListHasNoFoundriesAndOffersTheSubstitutedWindowsFaces)
{
    // Qt may write a family as "Name [Foundry]" when several foundries offer it. With the brackets
    // cut off such entries can coincide, hence the check for doubles.
    const QStringList names = fonts::installedFaceNames();
    for (const QString &name : names)
        EXPECT_FALSE(name.contains(u'[')) << name.toStdString();
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size()) << "a name twice";
    // These names must be offered even though the fonts themselves may not be installed, so that a
    // document's face can be chosen by its own name.
    for (const QString &windows : fonts::substitutedFaceNames())
        EXPECT_TRUE(names.contains(windows)) << windows.toStdString();
    EXPECT_EQ(fonts::withoutFoundry(QStringLiteral("C059 [UKWN]")), QStringLiteral("C059"));
    // The blank before the bracket goes as well, and a blank inside the brackets does no harm.
    EXPECT_EQ(fonts::withoutFoundry(QStringLiteral("Nimbus Sans [URW ]")), QStringLiteral("Nimbus Sans"));
    EXPECT_EQ(fonts::withoutFoundry(QStringLiteral("IPAGothic")), QStringLiteral("IPAGothic"));
}

// Whether two names are one family to fontconfig ("IPAGothic" and "IPAゴシック").
bool sameFamily(const QString &a, const QString &b)
{
    // Looks for b among the names of a, ignoring case. Tests use it instead of comparing names,
    // because the one Qt reports depends on the locale.
    return fonts::familyNames(a).contains(b, Qt::CaseInsensitive);
}

TEST(FontFaces, TheIpaFacesAreFoundByEveryNameFontconfigGivesThem)
{
    // Qt lists one name per family, the one of the user's language.
    EXPECT_TRUE(fonts::familyNames(QStringLiteral("IPAGothic")).contains(QStringLiteral("IPAゴシック")));
    EXPECT_TRUE(fonts::familyNames(QStringLiteral("IPAゴシック")).contains(QStringLiteral("IPAGothic")));
    for (const char *ipa : {"IPAGothic", "IPAPGothic", "IPAMincho", "IPAPMincho"}) {
        // Turns any of a face's names into the one in Qt's own list, whichever language that is
        // in.
        const QString listed = fonts::listedFamily(QString::fromLatin1(ipa));
        EXPECT_TRUE(QFontDatabase::families().contains(listed)) << ipa;
        EXPECT_TRUE(sameFamily(listed, QString::fromLatin1(ipa))) << ipa;
    }
    // Under a Japanese locale Qt lists the IPA faces by their Japanese names alone.
    if (qEnvironmentVariable("LANG").startsWith(QLatin1String("ja"))) {
        EXPECT_EQ(fonts::listedFamily(QStringLiteral("IPAGothic")), QStringLiteral("IPAゴシック"));
    }
    // For an unknown face the two functions differ: listedFamily() gives an empty string, while
    // familyNames() gives back the name it was asked for.
    EXPECT_EQ(fonts::listedFamily(QStringLiteral("No Such Face 42")), QString());
    EXPECT_EQ(fonts::familyNames(QStringLiteral("No Such Face 42")), QStringList(QStringLiteral("No Such Face 42")));
}

TEST(FontFaces, JapaneseFacesOfDocumentsAreDrawnMinchoAsMinchoGothicAsGothic)
{
    // Installed before any font of the table is made, so that each one is resolved through the
    // substitutions.
    fonts::installJapaneseSubstitutions();
    // The face decides two things: Mincho or Gothic, and fixed or proportional. HG明朝E is drawn
    // with IPAMincho, but HGP明朝B, with its P, with IPAPMincho. Full-width and Latin spellings of a
    // name lead to the same font.
    const struct {
        const char16_t *face;
        const char *drawnWith;
    } cases[] = {
        {u"MS Mincho", "IPAMincho"},     {u"ＭＳ 明朝", "IPAMincho"},  {u"游明朝", "IPAMincho"},
        {u"Yu Mincho", "IPAMincho"},     {u"HG明朝E", "IPAMincho"},    {u"MS Gothic", "IPAGothic"},
        {u"ＭＳ ゴシック", "IPAGothic"}, {u"游ゴシック", "IPAGothic"}, {u"Yu Gothic", "IPAGothic"},
        {u"メイリオ", "IPAGothic"},      {u"Meiryo", "IPAGothic"},     {u"ＭＳ Ｐ明朝", "IPAPMincho"},
        {u"MS PGothic", "IPAPGothic"},   {u"HGP明朝B", "IPAPMincho"},
    };
    if (!QFontDatabase::families().contains(QStringLiteral("IPAMincho")))
        GTEST_SKIP() << "the IPA fonts are not installed";
    for (const auto &c : cases) {
        const QFont font(QString::fromUtf16(c.face));
        // family() is the name that was asked for, while QFontInfo, used below, tells which font
        // was really found.
        EXPECT_EQ(font.family(), QString::fromUtf16(c.face)); // the name stays the document's
        EXPECT_TRUE(sameFamily(QFontInfo(font).family(), QString::fromLatin1(c.drawnWith)))
            << QString::fromUtf16(c.face).toStdString();
    }
}

TEST(FontFaces, FontDialogOpensOnTheSubstituteAndKeepsTheWindowsName)
{
    fonts::installJapaneseSubstitutions();
    QtDialogService service;
    // A Windows face drawn through its substitute, and an IPA face by the name documents give it.
    for (const QString &face : {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")}) {
        FontChoice initial;
        initial.family = face;
        initial.pointSize = 12;
        QString openedOn;
        QString writingSystem;
        whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFontDialog *>(modal);
            ASSERT_TRUE(dialog);
            // The dialog can only select a family that Qt lists, so it stands on the substitute
            // and not on the Windows name.
            openedOn = dialog->currentFont().family();
            if (auto *box = dialog->findChild<QComboBox *>())
                writingSystem = box->currentText();
            // Accepted with nothing changed. The caller must then get its own family name back, or
            // merely opening the dialog would rename the document's font to the substitute.
            dialog->accept();
        });
        const std::optional<FontChoice> kept = service.chooseFont(nullptr, initial);
        EXPECT_TRUE(sameFamily(openedOn, QStringLiteral("IPAGothic"))) << openedOn.toStdString();
        EXPECT_EQ(writingSystem, QFontDatabase::writingSystemName(QFontDatabase::Japanese)) << "a sample in kana";
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->family, face);
        EXPECT_EQ(kept->pointSize, 12);
    }

    // Another face picked is that face.
    FontChoice initial;
    initial.family = QStringLiteral("ＭＳ ゴシック");
    initial.pointSize = 12;
    whenModal([&](QWidget *modal) {
        auto *dialog = static_cast<QFontDialog *>(modal);
        // The dialog needs the name under which Qt lists the face, which may be the Japanese one.
        dialog->setCurrentFont(QFont(fonts::listedFamily(QStringLiteral("IPAMincho")), 12));
        dialog->accept();
    });
    const std::optional<FontChoice> changed = service.chooseFont(nullptr, initial);
    ASSERT_TRUE(changed);
    // Here the old name must not be restored, since the user has picked another face. Only the
    // family is compared, because its name follows the locale.
    EXPECT_TRUE(sameFamily(changed->family, QStringLiteral("IPAMincho"))) << changed->family.toStdString();
}

} // namespace
