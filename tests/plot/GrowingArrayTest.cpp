// The list a live curve grows in: it must read like the vector it replaces
// after every kind of change, including an append of its own values that
// makes it move.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "plot/Artists.h"
#include "plot/GrowingArray.h"

using plot::GrowingArray;

TEST(GrowingArray, ReadsLikeAVectorAfterEachChange) {
    struct Row {
        const char* what;
        std::vector<double> (*change)(GrowingArray<double>&);
    };
    const Row rows[] = {
        {"push_back past several growths",
         [](GrowingArray<double>& a) {
             for (int i = 0; i < 1000; ++i) a.push_back(i);
             std::vector<double> v;
             for (int i = 0; i < 1000; ++i) v.push_back(i);
             return v;
         }},
        {"append of its own values while it must grow",
         [](GrowingArray<double>& a) {
             for (int i = 0; i < 16; ++i) a.push_back(i);
             a.append(std::span<const double>(a).subspan(4, 12));
             std::vector<double> v;
             for (int i = 0; i < 16; ++i) v.push_back(i);
             for (int i = 4; i < 16; ++i) v.push_back(i);
             return v;
         }},
        {"erase first, middle and last",
         [](GrowingArray<double>& a) {
             a.assign(std::vector<double>{1, 2, 3, 4, 5});
             a.erase_at(0);
             a.erase_at(1);
             a.erase_at(2);
             return std::vector<double>{2, 4};
         }},
        {"shrink keeps the values, clear then grow again",
         [](GrowingArray<double>& a) {
             for (int i = 0; i < 100; ++i) a.push_back(i);
             a.shrink_to_fit();
             EXPECT_EQ(a.capacity(), 100u);
             a.clear();
             a.shrink_to_fit();
             a.append(std::vector<double>{7, 8});
             return std::vector<double>{7, 8};
         }},
        // A long curve lives in a mapping of its own: it must not move while
        // growing, and a shrink gives back the pages past its values only.
        {"grows long, shrinks, grows on, appends its own values",
         [](GrowingArray<double>& a) {
             std::vector<double> v;
             for (int i = 0; i < 600000; ++i) a.push_back(i), v.push_back(i);
             const double* at = a.data();
             for (int i = 600000; i < 2000000; ++i) a.push_back(i), v.push_back(i);
             EXPECT_EQ(a.data(), at) << "grew where it stands";
             a.shrink_to_fit();
             EXPECT_GE(a.capacity(), a.size());
             EXPECT_LT(a.capacity(), a.size() + 4096);
             a.append(std::span<const double>(a).subspan(5, 10000));
             v.insert(v.end(), v.begin() + 5, v.begin() + 10005);
             return v;
         }},
    };
    for (const Row& r : rows) {
        GrowingArray<double> a;
        const std::vector<double> want = r.change(a);
        EXPECT_EQ(a, want) << r.what;
        EXPECT_EQ(a.to_vector(), want) << r.what;
        GrowingArray<double> copy = a;
        GrowingArray<double> moved = std::move(copy);
        EXPECT_EQ(moved, a) << r.what << ": copy then move";
        EXPECT_TRUE(copy.empty()) << r.what << ": moved from";
    }
}

// A line drawing points it shares reads them as they stand, also after the
// owner grew them, and takes a copy before it changes them itself: the
// owner's points never move under it.
TEST(GrowingArray, LineSharingPointsCopiesBeforeItChanges) {
    auto points = std::make_shared<plot::Points>(std::vector<double>{0, 1, 2}, std::vector<double>{5, 7, 6});
    plot::Line line({}, 1.0, plot::LS_SOLID, "");
    line.share_data(points);
    EXPECT_EQ(line.x().data(), points->x().data()) << "no copy while shared";
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    ASSERT_TRUE(line.bounds(x0, x1, y0, y1));
    EXPECT_EQ(std::vector<double>({x0, x1, y0, y1}), std::vector<double>({0, 2, 5, 7}));
    points->append(3, 9);
    ASSERT_TRUE(line.bounds(x0, x1, y0, y1));
    EXPECT_EQ(std::vector<double>({x0, x1, y0, y1}), std::vector<double>({0, 3, 5, 9})) << "the owner's growth";
    points->set(3, 3, 8);
    ASSERT_TRUE(line.bounds(x0, x1, y0, y1));
    EXPECT_EQ(y1, 8) << "the owner's edit";

    line.append(std::span<const double>(points->x()).subspan(1), std::span<const double>(points->y()).subspan(1));
    EXPECT_EQ(line.y(), (std::vector<double>{5, 7, 6, 8, 7, 6, 8})) << "an append of the shared points themselves";
    EXPECT_EQ(points->y(), (std::vector<double>{5, 7, 6, 8})) << "the owner's points stay";

    line.share_data(points);
    line.set_data(std::vector<double>{3}, std::vector<double>{9});
    EXPECT_EQ(line.y(), std::vector<double>{9});
    EXPECT_EQ(points->x(), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_THROW(line.share_data(nullptr), std::invalid_argument);
}
