#pragma once

#include <QString>

// Makes a folder read-only for the life of the object. Folder permissions do not stop the
// superuser (as CI runs), so for root the folder is also made immutable with chattr where the
// file system allows it. effective() tells whether writing into the folder is really refused.
// Given a file instead, it makes the file read-only the same way: effective() then tells
// whether opening it for writing is refused.
class ReadOnlyFolder final {
public:
    explicit ReadOnlyFolder(const QString &folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool effective() const { return m_effective; }

private:
    QString m_folder;
    bool m_immutable = false;
    bool m_effective = false;
};
