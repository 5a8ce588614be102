#include "protocol/ParameterSet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The record's fields are declared in wire order, so a set written with designated
// initialisers reads back in that order through the table's wire positions.
TEST(ParameterTable, WirePositionsFollowTheFieldOrder)
{
    const TParameterSet values {
        .RampUp = 1, .Speed = 2, .MinPower = 3, .MaxPower = 4, .Hall = 5, .Mode = 6, .Polarity = 7,
        .Current = 8, .CurrentTimout = 9, .PosFW = 10, .PosMID = 11, .PosREV = 12, .CanAddr = 13,
        .MotorTimeout = 14, .MiddleBehaviour = 15,
    };
    for (int i = 0; i < TParameterSet::Count; ++i)
        EXPECT_EQ(values[i], i + 1) << ParameterAtWire(i).Key;
}

// Parameter files and the parameters window list the rows in this order, and files and
// the tools name them by these keys, letter case as written.
TEST(ParameterTable, RowsKeepTheOrderOfTheWindowAndTheFile)
{
    const char* const keys[] = {
        "Hall", "Polarity", "Mode", "RampUp", "CanAddr", "Current", "CurrentTimout", "Speed",
        "MinPower", "MaxPower", "PosFW", "PosMID", "PosREV", "MotorTimeout", "MiddleBehaviour",
    };
    ASSERT_EQ(std::size(keys), ParameterTable.size());
    for (size_t i = 0; i < ParameterTable.size(); ++i) {
        EXPECT_EQ(std::string(ParameterTable[i].Key), keys[i]);
        EXPECT_EQ(FindParameter(keys[i]), &ParameterTable[i]);
    }
    EXPECT_EQ(FindParameter("speed"), nullptr);
    EXPECT_EQ(FindParameter(""), nullptr);
}

}  // namespace
