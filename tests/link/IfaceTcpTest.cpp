#include <gtest/gtest.h>

#include "link/Iface_Tcp.h"
#include "tests/support/unit/FakeUnit.h"

TEST(IfaceTcp, NeverConnectedReadsEmpty) {
    Iface_Tcp t;
    EXPECT_TRUE(t.ReadAvailable(4096, 0.02).empty());
    EXPECT_FALSE(t.GetConnectionError());
    EXPECT_FALSE(t.GetConnected());
}
