#include <QString>
#include <gtest/gtest.h>

// Placeholder until the model's own tests arrive: the model test program builds and runs.
TEST(ModelSmoke, Runs)
{
    EXPECT_EQ(QString("Bastovin").size(), 8);
}
