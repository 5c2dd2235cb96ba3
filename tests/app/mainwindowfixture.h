#pragma once

#include "platform/base/clock.h"
#include "platform/desktop/dialogservice.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class TQuillora;

// A fresh main window per test: a temporary XDG_CONFIG_HOME (so the registry store is a real
// file of the test's own), a scripted dialog service, a fixed clock, and the current folder set
// to a temporary folder.
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates (or re-creates) the window with these command-line arguments.
    TQuillora &createWindow(const QStringList &arguments = {});
    QString tempPath(const QString &name) const { return m_dir.filePath(name); }
    QString registryPath() const;

    QTemporaryDir m_dir;
    ScriptedDialogService m_dialogs;
    FixedClock m_clock;
    // What new instances start. When empty, none is started (this test binary would run every
    // test again); m_started still lists them.
    QString m_executablePath;
    QStringList m_started; // program and arguments (one a line) of each instance started, in order
    std::unique_ptr<TQuillora> m_window;

private:
    QByteArray m_oldConfigHome;
    QString m_oldCurrent;
};
