#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "platform/gdi/brush_handle.h"

namespace {

// Window classes get their background from the brush the program converts the object to.
TEST(StockObjects, BrushesPaintTheirColourAndStayTheSame)
{
    const auto black = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const auto white = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    ASSERT_NE(black, nullptr);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(black->color, QColor(Qt::black));
    EXPECT_EQ(white->color, QColor(Qt::white));
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), GetStockObject(BLACK_BRUSH));
}

TEST(StockObjects, UnknownObjectIsNull)
{
    EXPECT_EQ(GetStockObject(99), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
}

} // namespace
