#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Every test binary runs its tests inside one QApplication on the offscreen platform unless a
// display platform was chosen explicitly.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
