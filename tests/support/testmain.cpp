#include <QApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

// Every test binary runs its tests inside one QApplication on the offscreen platform unless a
// display platform was chosen explicitly.
namespace {
QtMessageHandler defaultHandler = nullptr;

// A connection Qt refused is only a warning at run time, and the handler it was to run then
// never runs: the test in which it happens fails with Qt's message.
std::mutex failedConnectionsMutex;
QStringList failedConnections;

bool isFailedConnection(const QString &message)
{
    return message.startsWith(QLatin1String("QObject::connect"))
           || message.startsWith(QLatin1String("QObject::disconnect"));
}

QStringList takeFailedConnections()
{
    const std::lock_guard<std::mutex> lock(failedConnectionsMutex);
    QStringList taken;
    taken.swap(failedConnections);
    return taken;
}

void testMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The offscreen platform warns about window features it does not have; those lines are noise.
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (isFailedConnection(message)) {
        const std::lock_guard<std::mutex> lock(failedConnectionsMutex);
        failedConnections << message;
    }
    if (defaultHandler)
        defaultHandler(type, context, message);
}

// Reports the failed connections at the end of the test they happened in (or, when they happened
// between tests, of the next one). It runs before the result is printed: end events reach the
// listeners in reverse order.
class FailedConnectionListener final : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (const QString &message : takeFailedConnections())
            ADD_FAILURE() << "Qt refused a connection: " << message.toStdString();
    }
};
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultHandler = qInstallMessageHandler(testMessageHandler);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailedConnectionListener);
    int result = RUN_ALL_TESTS();
    // Ones after the last test belong to no test, but still fail the run.
    for (const QString &message : takeFailedConnections()) {
        std::fprintf(stderr, "Qt refused a connection after the last test: %s\n", qPrintable(message));
        result = EXIT_FAILURE;
    }
    return result;
}
