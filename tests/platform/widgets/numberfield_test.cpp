/*
 * Checks that a line edit prepared by acceptFullWidthDigits() turns full-width digits into ASCII
 * ones, whichever way they come in. The first test sends text through an input method, keys, the
 * clipboard and setText(), and compares the final text and each change signal. The second checks
 * that the conversion leaves compositions and the caret alone.
 */
#include "platform/widgets/numberfield.h"
#include "support/inputmethod.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(NumberField, FullWidthDigitsBecomeAsciiDigitsAsTheyEnterAndNothingElseChanges)
{
    struct Case {
        const char *how;
        std::function<void(QLineEdit &)> enter;
        QString expected;
    };
    const Case cases[] = {
        {"committed by an input method", [](QLineEdit &e) { inputmethod::commit(&e, QStringLiteral("４８")); },
         QStringLiteral("48")},
        {"typed key by key",
         [](QLineEdit &e) {
             // No Qt::Key stands for a full-width digit, so each event carries its character as
             // text under Key_unknown.
             for (const QString &key :
                  {QStringLiteral("１"), QStringLiteral("６"), QStringLiteral("３"), QStringLiteral("８")})
                 QTest::sendKeyEvent(QTest::Click, &e, Qt::Key_unknown, key, Qt::NoModifier);
         },
         QStringLiteral("1638")},
        {"all ten", [](QLineEdit &e) { inputmethod::commit(&e, QStringLiteral("０１２３４５６７８９")); },
         QStringLiteral("0123456789")},
        {"after ASCII digits",
         [](QLineEdit &e) {
             QTest::keyClicks(&e, QStringLiteral("1"));
             inputmethod::commit(&e, QStringLiteral("２"));
         },
         QStringLiteral("12")},
        {"set by the program", [](QLineEdit &e) { e.setText(QStringLiteral("１０")); }, QStringLiteral("10")},
        {"pasted",
         [](QLineEdit &e) {
             QApplication::clipboard()->setText(QStringLiteral("２０"));
             e.paste();
         },
         QStringLiteral("20")},
        // Other characters stay: the field's reader decides what a text that is no number means.
        {"with a full-width sign and letters",
         [](QLineEdit &e) { inputmethod::commit(&e, QStringLiteral("－５ａｂ")); }, QStringLiteral("－5ａｂ")},
        {"ASCII text", [](QLineEdit &e) { QTest::keyClicks(&e, QStringLiteral("-5 abc")); }, QStringLiteral("-5 abc")},
        {"digits of other scripts", [](QLineEdit &e) { inputmethod::commit(&e, QStringLiteral("٣三")); },
         QStringLiteral("٣三")},
    };
    for (const Case &c : cases) {
        // A new field for each case, so no text or caret position carries over.
        QLineEdit edit;
        numberfield::acceptFullWidthDigits(&edit);
        edit.show();
        edit.setFocus();
        // Watches from before the input. If the field were corrected only after a change had been
        // announced, the spy would hold the unconverted text, such as "４８", and the loop below
        // would fail even though the final text is right.
        QSignalSpy changes(&edit, &QLineEdit::textChanged);
        c.enter(edit);
        EXPECT_EQ(edit.text(), c.expected) << c.how;
        // Every change a handler sees is already converted.
        for (const QList<QVariant> &change : changes)
            EXPECT_EQ(change.at(0).toString(), numberfield::asciiDigits(change.at(0).toString())) << c.how;
    }
}

TEST(NumberField, WhileComposingTheCaretStaysWhereItIs)
{
    QLineEdit edit;
    numberfield::acceptFullWidthDigits(&edit);
    edit.setText(QStringLiteral("15"));
    // Between the 1 and the 5, because at the end of the text a caret that wrongly jumped there
    // could not be told from one that stayed.
    edit.setCursorPosition(1);
    inputmethod::compose(&edit, QStringLiteral("２"));
    EXPECT_EQ(edit.text(), QStringLiteral("15")); // a composition is not yet the field's text
    inputmethod::commit(&edit, QStringLiteral("２"));
    EXPECT_EQ(edit.text(), QStringLiteral("125"));
    // The digit went in at 1, so the caret belongs at 2. Replacing the whole text with setText()
    // would put it at the end, 3.
    EXPECT_EQ(edit.cursorPosition(), 2);
}

} // namespace
