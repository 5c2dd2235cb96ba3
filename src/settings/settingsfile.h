#pragma once

#include "settings/documentsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The per-document settings file (".qls"): 26 fixed lines identified by their number alone,
// then the stored picture list, one entry a line, CR LF line ends. Shift_JIS (CP932) unless a
// text needs more, then UTF-8 with a byte-order mark.
//
// Line limits are counted in CP932 bytes: the reader takes at most 9 bytes of the lines 1-16
// and 18-26, 99 of line 17 (the motto) and 254 of a picture line, line feed included, and
// takes the rest of a longer line as the next line. The writer therefore cuts every value at
// 8, 98 or 253 bytes on a character boundary and writes a line feed (or carriage return)
// inside a value as a blank, so what it writes always reads back line for line.

inline const QString kSettingsExt = QStringLiteral(".qls");
// The largest picture count the reader believes; a larger count on line 26 is taken as this.
inline constexpr int kMaxPictureRows = 10000;

// The document's path with its extension replaced by ".qls" ('/', '\\' and ':' end a folder).
// A document whose own extension is ".qls" gets ".qls" appended, so the settings file is
// never the document itself.
QString settingsFileNameFor(const QString &documentPath);

// The main window's outer frame, lines 1 to 4.
struct WindowBounds {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    bool operator==(const WindowBounds &) const = default;
};

QByteArray composeSettingsFile(const DocumentSettings &s, const WindowBounds &bounds);

// Every value the reader takes from a file, each line converted by its own rule: numbers by
// the leading-number conversion, flags by their line's test (equal to 1, or not 0), texts
// without their line feed (an empty line gives a lone line feed).
struct SettingsFileContent {
    WindowBounds bounds;        // lines 1-4
    int backColorNumber = 0;    // line 5 as a number: 0 means "not applied"
    QString backColorText;      // line 5 as a text
    bool FileMenuOn = false;    // line 6 == 1
    bool WindowWaku = false;    // line 7 == 1
    QString SaverTime;          // line 8
    bool SaverTimeMode = false; // line 9 != 0
    QString SaverTimeFont;      // line 10
    bool SaverDateMode = false; // line 12 != 0
    QString SaverDateFont;      // line 13
    bool SaverWordMode = false; // line 15 != 0
    QString SaverWordFont;      // line 16
    QString SaverWord;          // line 17
    bool SaverOnOff = false;    // line 19 == 1
    bool Motion = false;        // line 20 == 1
    bool Sraid = false;         // line 21 == 1
    QString TTiming;            // line 22: the decimal text of its number
    bool ToolBar3 = false;      // line 23 != 0
    bool TaskBar1 = false;      // line 24 != 0
    bool TextRiturn = false;    // line 25 == 1
    int pictureCount = 0;       // line 26, at most kMaxPictureRows (may be 0 or negative)
    QStringList pictureRows;    // entries 1..pictureCount; rows missing from the file are EmptyMarks
};

SettingsFileContent parseSettingsFile(const QByteArray &bytes);

// What reading a settings file does to the window, besides the record. The toggles are the
// window's own (ToolBar1Click, CustMenu1Click, waku2Click): each inverts its flag in the same
// DocumentSettings that applySettingsFile was given and shows or hides its part by the result.
class WindowActions {
public:
    virtual ~WindowActions() = default;
    virtual void toggleToolBar() = 0;
    virtual void setWordWrap(bool on) = 0;
    // Width, height, left and top, set in this order.
    virtual void setBounds(const WindowBounds &bounds) = 0;
    // The editor's background, a Windows colour value 0x00BBGGRR.
    virtual void setBackColor(int color) = 0;
    virtual void toggleMenuBar() = 0;
    virtual void toggleFrame() = 0;
};

// Applies what was read, in the reader's order: saver modes, TTiming, toolbar (flag set to the
// opposite, then toggled), TaskBar1, TextRiturn with word wrap, the picture rows (SraidData's
// row count := the count in every mode), bounds, background colour (only when its number is
// not 0), the saver texts, then menu bar and frame through their toggles.
void applySettingsFile(const SettingsFileContent &content, DocumentSettings &s, WindowActions &window);

// Writes the file at settingsPath through a temporary file renamed into place. Failure is
// silent: false, and any old file stays as it was.
bool writeSettingsFile(const QString &settingsPath, const DocumentSettings &s, const WindowBounds &bounds);
// Reads and applies the file at settingsPath. A file that does not exist or cannot be read
// changes nothing and gives false.
bool readSettingsFile(const QString &settingsPath, DocumentSettings &s, WindowActions &window);
