// SUM formulas: the exact BIFF8 tokens for the formulas the reports write, their
// recognition in tokens other programs wrote, and the texts that must not compile.

#include <gtest/gtest.h>

#include "xls/formula.h"

namespace {

std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

TEST(FormulaTest, CompilesSumsToTheTokensSpreadsheetsWrite)
{
    struct Case {
        const char* text;
        std::string tokens;
    } cases[] = {
        // One range: the range and tAttrSum, as Excel and LibreOffice write it.
        {"SUM(A1:B2)", bytes({0x25, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0, 0x19, 0x10, 0, 0})},
        {"SUM(C7:D7)", bytes({0x25, 6, 0, 6, 0, 2, 0xC0, 3, 0xC0, 0x19, 0x10, 0, 0})},
        // Reversed corners are stored top-left first.
        {"SUM(D7:C7)", bytes({0x25, 6, 0, 6, 0, 2, 0xC0, 3, 0xC0, 0x19, 0x10, 0, 0})},
        // Absolute parts clear the relative bits.
        {"SUM($C$7:D7)", bytes({0x25, 6, 0, 6, 0, 2, 0x00, 3, 0xC0, 0x19, 0x10, 0, 0})},
        // Several arguments: the variable-argument SUM (function 4).
        {"SUM(A1,B2:C3)", bytes({0x24, 0, 0, 0, 0xC0, 0x25, 1, 0, 2, 0, 1, 0xC0, 2, 0xC0, 0x42, 2, 4, 0})},
        // The last cell of a sheet.
        {"SUM(IV65536)", bytes({0x24, 0xFF, 0xFF, 0xFF, 0xC0, 0x19, 0x10, 0, 0})},
        {" sum ( e3 : e9 ) ", bytes({0x25, 2, 0, 8, 0, 4, 0xC0, 4, 0xC0, 0x19, 0x10, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto compiled = xls::compileFormula(c.text);
        ASSERT_TRUE(compiled.has_value());
        EXPECT_EQ(compiled->tokens, c.tokens);
        // What we write, we recognise again with the same areas.
        auto areas = xls::decodeSum(compiled->tokens);
        ASSERT_TRUE(areas.has_value());
        ASSERT_EQ(areas->size(), compiled->areas.size());
        for (std::size_t i = 0; i < areas->size(); ++i) {
            EXPECT_EQ((*areas)[i].row1, compiled->areas[i].row1);
            EXPECT_EQ((*areas)[i].col2, compiled->areas[i].col2);
        }
    }
}

TEST(FormulaTest, OtherFormulasDoNotCompile)
{
    std::string tooMany = "SUM(A1";
    for (int i = 0; i < 30; ++i)
        tooMany += ",A1";
    tooMany += ")";
    const std::string cases[] = {
        "",         "SUM",         "SUM()",     "SUM(A1:B2", "SUM(A1:)",  "SUM(A1,)",       "SUM(A0)",
        "SUM(IW1)", "SUM(A65537)", "SUM(AAA1)", "SUM(A1)+1", "SUM(A1) B", "AVERAGE(A1:B2)", "SUM(Sheet2!A1)",
        "SUM(1,2)", "SUMA1",       tooMany,
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(xls::compileFormula(text).has_value()) << text;
}

TEST(FormulaTest, RecognisesSumsOnlyWhenTheTokensAreExactlyASum)
{
    struct Case {
        const char* what;
        std::string tokens;
        int areas; // -1: not a SUM
    } cases[] = {
        {"value-class operands, tAttrSum",
         bytes({0x45, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0, 0x19, 0x10, 0x7F, 0x3E}), 1},
        {"reference class FuncVar 0x22", bytes({0x24, 0, 0, 0, 0xC0, 0x24, 1, 0, 0, 0xC0, 0x22, 2, 4, 0}), 2},
        {"a space attribute in between", bytes({0x19, 0x40, 0, 1, 0x24, 0, 0, 0, 0xC0, 0x19, 0x10, 0, 0}), 1},
        {"AVERAGE (function 5)", bytes({0x24, 0, 0, 0, 0xC0, 0x42, 1, 5, 0}), -1},
        {"argument count disagrees", bytes({0x24, 0, 0, 0, 0xC0, 0x42, 2, 4, 0}), -1},
        {"a number operand", bytes({0x1E, 5, 0, 0x19, 0x10, 0, 0}), -1},
        {"SUM plus one", bytes({0x24, 0, 0, 0, 0xC0, 0x19, 0x10, 0, 0, 0x1E, 1, 0, 0x03}), -1},
        {"truncated area", bytes({0x25, 0, 0, 1}), -1},
        {"no tokens", "", -1},
        {"operand alone", bytes({0x24, 0, 0, 0, 0xC0}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto areas = xls::decodeSum(c.tokens);
        if (c.areas < 0)
            EXPECT_FALSE(areas.has_value());
        else
            EXPECT_EQ(areas ? static_cast<int>(areas->size()) : -1, c.areas);
    }
}

} // namespace
