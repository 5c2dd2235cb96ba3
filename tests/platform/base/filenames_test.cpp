#include "platform/base/filenames.h"

#include <gtest/gtest.h>

// Names as unzip leaves them: Shift_JIS bytes, alone or beside UTF-8, and stray bytes that no
// encoding explains. Every one comes back as its bytes; UTF-8 names are Qt's own texts.
TEST(FileNames, BytesThatAreNotUtf8ComeBackTheSame)
{
    const QByteArray names[] = {
        "/tmp/\x93\xfa\x96\x7b\x8c\xea.rtf", // 日本語.rtf in Shift_JIS (0x7B is '{')
        "/tmp/\xe6\x97\xa5\x93\xfa/a.txt",   // UTF-8, then Shift_JIS
        "\xff\xfe\x80\xc0\xaf",              // never UTF-8
        "\xed\xa0\x80\xed\xb2\x80",          // UTF-8 of surrogates: not UTF-8
        "\xf4\x90\x80\x80 \xe0\x80\xaf",     // beyond U+10FFFF, overlong
        "\xe6\x97",                          // cut short
        "\xf0\x9f\x98\x80 \xe6\x97\xa5.rtf", // a character beyond the BMP, valid
    };
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.toHex().toStdString());
        const QString text = filenames::fromBytes(name);
        EXPECT_EQ(filenames::toBytes(text), name);
        EXPECT_EQ(filenames::hasRawBytes(text), QString::fromUtf8(name).toUtf8() != name);
    }
    EXPECT_EQ(filenames::fromBytes("/tmp/\xe6\x97\xa5\xf0\x9f\x98\x80.rtf"), QStringLiteral("/tmp/日😀.rtf"));
    EXPECT_EQ(filenames::toBytes(QStringLiteral("/tmp/日😀.rtf")), QByteArray("/tmp/\xe6\x97\xa5\xf0\x9f\x98\x80.rtf"));
}
