#include "document/recentfiles.h"

#include "platform/codec.h"
#include "platform/registry.h"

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
    const int last = found < 0 ? kListSize - 1 : found;
    for (int j = last; j > 0; --j)
        entries[j] = entries[j - 1];
    entries[0] = path;
}

MenuState readMenuState(const RegistryStore &store)
{
    MenuState state;
    state.keyExists = store.keyExists(kHistoryKey);
    if (!state.keyExists)
        return state;
    for (int k = 0; k < kMenuSize; ++k) {
        state.captions[k] = store.readString(kHistoryKey, valueName(k + 1));
        state.shown[k] = isShownEntry(state.captions[k]);
    }
    return state;
}

void storeList(RegistryStore &store, const RecentList &entries)
{
    if (codec::cp932Length(entries[0]) <= 1) {
        store.createKey(kHistoryKey);
        return;
    }
    // All six in one change, so another process never reads half of this list.
    QList<std::pair<QString, QString>> values;
    for (int i = 0; i < kListSize; ++i)
        values.append({valueName(i + 1), entries[i]});
    store.writeStrings(kHistoryKey, values);
}

MenuState addRecentFile(RegistryStore &store, MenuCaptions &captions, RecentList &recentFiles, const QString &path)
{
    const MenuState state = readMenuState(store);
    if (state.keyExists)
        captions = state.captions;
    for (int k = 0; k < kMenuSize; ++k)
        recentFiles[k] = captions[k];
    addToFront(recentFiles, path);
    storeList(store, recentFiles);
    return state;
}

} // namespace recentfiles
