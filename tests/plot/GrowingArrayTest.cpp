// The list a live curve grows in: it must read like the vector it replaces
// after every kind of change, including an append of its own values that
// makes it move.
#include <gtest/gtest.h>

#include <span>
#include <vector>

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
