/*
 * Keeps the list of recent documents in step between the registry store and this process. Reading
 * gives the menu captions and which of them are shown; adding does the same inside the store's
 * update callback, moves the path to the head and hands back the values to write. Value names
 * count from 1 and arrays from 0, so index i belongs to valueName(i + 1).
 */
#include "document/recentfiles.h"

#include "platform/encoding/codec.h"
#include "platform/storage/registry.h"

namespace recentfiles {

QString valueName(int entry)
{
    return QStringLiteral("File_%1").arg(entry);
}

bool isShownEntry(const QString &text)
{
    return codec::cp932Length(text) >= 4;
}

void addToFront(RecentList &entries, const QString &path)
{
    int found = -1;
    for (int i = 0; i < kListSize; ++i) {
        if (entries[i] == path) {
            found = i;
            break;
        }
    }
    // With A B C D E F, adding C finds index 2 and gives C A B D E F; adding G shifts all and
    // drops F.
    const int last = found < 0 ? kListSize - 1 : found;
    // Runs from the back, so each entry is copied before it is overwritten.
    for (int j = last; j > 0; --j)
        entries[j] = entries[j - 1];
    entries[0] = path;
}

namespace {
MenuState menuState(bool keyExists, const QStringList &values)
{
    MenuState state;
    state.keyExists = keyExists;
    if (!keyExists)
        return state;
    for (int k = 0; k < kMenuSize; ++k) {
        state.captions[k] = values.value(k);
        state.shown[k] = isShownEntry(state.captions[k]);
    }
    return state;
}

QStringList menuValueNames()
{
    QStringList names;
    for (int k = 1; k <= kMenuSize; ++k)
        names.append(valueName(k));
    return names;
}
} // namespace

MenuState readMenuState(const RegistryStore &store)
{
    if (!store.keyExists(kHistoryKey))
        return menuState(false, {});
    QStringList values;
    for (const QString &name : menuValueNames())
        values.append(store.readString(kHistoryKey, name));
    return menuState(true, values);
}

MenuState addRecentFile(RegistryStore &store, MenuCaptions &captions, RecentList &recentFiles, const QString &path)
{
    MenuState state;
    // Read, shifted and written under one lock of the store: editors started together would
    // otherwise each write a list that lacks the others' paths.
    store.updateStrings(kHistoryKey, menuValueNames(), [&](bool keyExists, const QStringList &current) {
        state = menuState(keyExists, current);
        // Without the key, the caller's captions stay and feed the list written below.
        if (state.keyExists)
            captions = state.captions;
        for (int k = 0; k < kMenuSize; ++k)
            recentFiles[k] = captions[k];
        addToFront(recentFiles, path);
        QList<std::pair<QString, QString>> values;
        if (codec::cp932Length(recentFiles[0]) > 1) {
            for (int i = 0; i < kListSize; ++i)
                values.append({valueName(i + 1), recentFiles[i]});
        }
        return values;
    });
    // These captions were read before path was put at the head, so they do not reflect the
    // addition.
    return state;
}

} // namespace recentfiles
