// The idle timer and the saver panel of the main window.
#include "app/tquillora.h"

#include <QFrame>

void TQuillora::connectSaver()
{
}

void TQuillora::Timer1Timer()
{
}

void TQuillora::NoteUserActivity()
{
}

void TQuillora::ShadowMemoMouseMove()
{
    NoteUserActivity();
}

void TQuillora::restoreSaverPicture(int)
{
}
