#pragma once

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Waits up to a minute for the argv_echo report written to outPath; empty when none came.
QStringList waitForArgvReport(const QString &outPath);

// For tests that start the argv_echo child: sets its environment and waits for its report,
// which is its folder, the tag from its environment, then its argv.
class ChildProcessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Waits up to a minute for the child's report; empty when none came.
    QStringList waitForReport();

    QTemporaryDir m_dir;
    QString m_out;
};
