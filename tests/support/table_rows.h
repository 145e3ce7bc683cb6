// Tables of test cases whose rows carry a label: the label names the case.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <typename Row>
std::string rowLabel(const testing::TestParamInfo<Row>& info)
{
    return info.param.label;
}
