#pragma once

#include "settings/startupsettings.h"

class RegistryStore;

// The startup settings' place in the registry: the key "Software\pimko\Quillora\std" with the
// string values "BackColor", "FontSize", "FontColor" and "Font".
inline const QString kStartupKey = QStringLiteral("Software\\pimko\\Quillora\\std");

// The registry part of LoadStartupSettings. Key missing: the defaults. Key present: the four
// values in the order BackColor, FontSize, FontColor, Font, a missing value as the empty text.
// A value of another type raises AppError; the fields read before it keep what was read.
void loadStartupSettings(const RegistryStore &store, StartupSettings &settings);
StartupSettings loadStartupSettings(const RegistryStore &store);

// Creates the key and writes the four values (BackColor, FontSize, FontColor, Font) in one
// change of the store. Raises AppError when the store cannot be written.
void storeStartupSettings(RegistryStore &store, const StartupSettings &settings);
