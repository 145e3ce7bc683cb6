#include <gtest/gtest.h>

#include "hosts/host_table.h"

TEST(HostTable, StartsEmpty)
{
    EXPECT_EQ(hostTable.count(), 0);
    EXPECT_EQ(hostTable.find("PC1"), -1);
}
