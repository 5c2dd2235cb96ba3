#pragma once

#include "settings/picturelist.h"

#include <QString>

// The per-document settings. Numbers stay texts exactly as set (a typed "abc" stays "abc");
// every reader converts them by its own rule. The defaults are the values the window has when
// it is created.
struct DocumentSettings {
    QString CurBackColor = QStringLiteral("clRed"); // replaced from IniBackColor during start-up
    bool FileMenuOn = true;
    bool WindowWaku = true;
    QString SaverTime = QStringLiteral("1");
    bool SaverTimeMode = false;
    QString SaverTimeFont = QStringLiteral("10");
    bool SaverDateMode = false;
    QString SaverDateFont = QStringLiteral("10");
    bool SaverWordMode = false;
    QString SaverWordFont = QStringLiteral("10");
    QString SaverWord = defaultMotto();
    bool SaverOnOff = false;
    bool Motion = false;
    bool Sraid = false;
    QString TTiming = QStringLiteral("10");
    bool ToolBar3 = true;
    bool TaskBar1 = true;
    bool TextRiturn = true;
    PictureList SraidData{1};
    PictureList MotionDataPanel{3};
    QString SaverIntrvalP = QStringLiteral("1000"); // timer period in ms; a constant

    static QString defaultMotto() { return QStringLiteral("ぱるもん\u3000Quillora"); }

    // The record's part of the reset: modes off, lists emptied, saver texts at their defaults.
    // The display flags, CurBackColor, TaskBar1 and TextRiturn are left alone; the window applies
    // menu bar, toolbar and word wrap itself.
    void resetSaverValues();
};
