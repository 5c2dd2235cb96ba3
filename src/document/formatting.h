#pragma once

#include <QString>
#include <QStringList>

// The rules of the formatting toolbar that need no widget: what the font-size box asks for,
// the style set after a style button, the order of the font list.
namespace formatting {

constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = 1638;

struct SizeRequest {
    enum class Kind {
        Ignore,    // no leading number, or 0: the box is left as it is and nothing applied
        Apply,     // size is in range
        OutOfRange // size is the nearest limit, to be put into the box after the message
    };
    Kind kind = Kind::Ignore;
    int size = 0;
};

// Reads the font-size box by its leading number.
SizeRequest readSizeBox(const QString &text);

// The style set with one member (a bit of TextAttributes::Style) added or removed.
constexpr int withStyleMember(int styleSet, int member, bool on)
{
    return on ? (styleSet | member) : (styleSet & ~member);
}

// The face names as reported, duplicates kept, in the list's ascending order: letters compared
// without regard to case, equal names keeping the order they were reported in.
QStringList sortedFaceNames(QStringList reported);

} // namespace formatting
