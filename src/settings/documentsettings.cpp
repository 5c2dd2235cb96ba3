/*
 * Returns the saver's part of the record to its defaults, so that a later reader finds every mode
 * off.
 */
#include "settings/documentsettings.h"

void DocumentSettings::resetSaverValues()
{
    SaverOnOff = false;
    Motion = false;
    Sraid = false;
    // Shrinking drops no texts: entries from 2 up stay stored and reappear if the row count grows
    // again.
    SraidData.setRowCount(1);
    SraidData.setEntry(0, kEmptyMark);
    SraidData.setEntry(1, kEmptyMark);
    TTiming = QStringLiteral("10");
    MotionDataPanel.setEntry(1, kEmptyMark);
    MotionDataPanel.setEntry(2, kEmptyMark);
    SaverTime = QStringLiteral("1");
    SaverTimeMode = false;
    SaverTimeFont = QStringLiteral("10");
    SaverDateMode = false;
    SaverDateFont = QStringLiteral("10");
    SaverWordMode = false;
    SaverWordFont = QStringLiteral("10");
    SaverWord = defaultMotto();
}
