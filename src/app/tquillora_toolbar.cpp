// The formatting toolbar and the edit commands of the main window.
#include "app/tquillora.h"

#include "platform/fonts.h"

#include <QComboBox>

void TQuillora::connectToolbar()
{
}

void TQuillora::FillFontList()
{
    FontName->addItems(fonts::installedFaceNames());
}

void TQuillora::Memo1SelectionChange()
{
}

void TQuillora::BoldButtonClick()
{
}

void TQuillora::ItalicButtonClick()
{
}

void TQuillora::UnderlineButtonClick()
{
}

void TQuillora::MColorButtonClickClick()
{
}

void TQuillora::FontSizeChange()
{
}

void TQuillora::FontNameChange()
{
}

void TQuillora::K7Click()
{
}

void TQuillora::Undo1Click()
{
}

void TQuillora::Cut1Click()
{
}

void TQuillora::Copy1Click()
{
}

void TQuillora::Paste1Click()
{
}
