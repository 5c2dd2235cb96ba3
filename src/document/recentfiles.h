#pragma once

#include <QString>

#include <array>

class RegistryStore;

// The recently used documents, shared by every editor process through the registry key
// "Software\pimko\Quillora\histry" with the string values "File_1" (most recent) to "File_6".
// The menus show entries 1 to 5; entry 6 is written but never read back.
namespace recentfiles {

inline const QString kHistoryKey = QStringLiteral("Software\\pimko\\Quillora\\histry");
inline const QString kNoEntryCaption = QStringLiteral("なし");
inline constexpr int kListSize = 6;
inline constexpr int kMenuSize = 5;

// RecentFiles: index 0 is entry 1.
using RecentList = std::array<QString, kListSize>;
// The captions of the menu items of entries 1 to 5.
using MenuCaptions = std::array<QString, kMenuSize>;

QString valueName(int entry); // "File_1" .. "File_6"

// An entry is shown when its text is at least 4 bytes long in CP932; shorter ones count as no
// entry in the menus but keep their place in the list.
bool isShownEntry(const QString &text);

// Puts path at the head: found at entry k (exact comparison), entries 1..k-1 move down one
// place; not found, every entry moves down one place and entry 6 drops out.
void addToFront(RecentList &entries, const QString &path);

// What a refresh shows. When the key does not exist the captions are not read (the menus keep
// theirs) and nothing but the context menu's placeholder "なし" is shown.
struct MenuState {
    bool keyExists = false;
    MenuCaptions captions;               // File_1 .. File_5, when keyExists
    std::array<bool, kMenuSize> shown{}; // the File menu item of entry k and its context twin
    bool separatorShown() const { return shown[0]; }
    // The first context menu item is always shown: entry 1, or the placeholder.
    QString firstContextCaption() const { return shown[0] ? captions[0] : kNoEntryCaption; }
};

// Reads the captions (the refresh behind File1Click). A value that is not a string raises AppError.
MenuState readMenuState(const RegistryStore &store);

// AddRecentFile without the menus, as one locked change of the store: refreshes the captions
// from the store (kept as they are when the key is missing), takes entries 1 to 5 from them
// (entry 6 stays from this process's last addition), puts path at the head and writes entries
// 1 to 6 as "File_1" to "File_6", creating the key; when entry 1 is not longer than one byte
// only the key is created. Returns the refreshed menu state. Raises AppError when a value is
// not a string or the store cannot be written.
MenuState addRecentFile(RegistryStore &store, MenuCaptions &captions, RecentList &recentFiles, const QString &path);

} // namespace recentfiles
