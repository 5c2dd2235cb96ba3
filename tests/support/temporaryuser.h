#pragma once

#include <QString>

#include <sys/types.h>

// An unprivileged user that lives as long as the object: created with useradd under a name no
// one else has, and at the end every process still running as the user is killed and the user
// and its group are removed again. Only the superuser can make one; why() says why none was made.
class TemporaryUser final {
public:
    TemporaryUser();
    ~TemporaryUser();
    TemporaryUser(const TemporaryUser &) = delete;
    TemporaryUser &operator=(const TemporaryUser &) = delete;

    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    QString name() const { return m_name; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // Kills every process running as the user (daemons that left their process group).
    void killProcesses() const;

private:
    QString m_name;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_ok = false;
    QString m_why;
};
