#include <QApplication>

#include <gtest/gtest.h>

// Window tests run on real widgets; CTest sets the offscreen platform.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
