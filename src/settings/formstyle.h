#pragma once

#include <QColor>

class QLabel;
class QPushButton;
class QWidget;

// Looks the settings dialogs share.
namespace formstyle {

// The dialogs' header: maker in red bold italic Mincho, product line and version in bold italic.
void setUpHeader(QLabel *maker, QLabel *product, QLabel *version);
// Sizes a label to its text, with room for the overhang of italic and rounded glyphs.
void fitLabel(QLabel *label);
// Group captions sit on the frame line and the children's places count from the box's top,
// as the forms were laid out: the Windows style draws group boxes that way.
void useFrameLineGroupCaptions(QWidget *form);
// A colour button shows its colour in its caption.
void setButtonTextColor(QPushButton *button, const QColor &color);
// A caption too close to the button's face in lightness is drawn with an outline.
QColor buttonTextColor(const QPushButton *button);
bool captionIsOutlined(const QPushButton *button);

} // namespace formstyle
