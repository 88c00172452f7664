// The skill's spreadsheet script as the program ships it, run by Python on
// a sample, its workbook read back with our own reader.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "embedded/skill.h"
#include "platform/xlsx/xlsx_reader.h"
#include "testing/temp_dir.h"
#include "testing/xlsx_files.h"

namespace tellam::controller {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Copies the embedded script into a temporary directory and runs it as a process of its own, so
// the tests judge it by its exit code and the files it leaves. python3 has to be on the path.
class SkillScript : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* f = embedded::kSkill.Find("/skill/tellam-member/scripts/export_xlsx.py");
        // Stops SetUp before the pointer is used when the script is not embedded under this path.
        ASSERT_NE(f, nullptr);
        script_ = dir_.path() / "export_xlsx.py";
        // The unnamed stream is closed at the end of the statement, so the script is complete on
        // disk before Python opens it. Write relies on the same.
        std::ofstream(script_) << f->data;
    }

    // Replaces a file of the same name, which lets the table of bad inputs reuse case.json for
    // each row.
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path p = dir_.path() / name;
        std::ofstream(p) << text;
        return p;
    }

    // The script's exit code for `args`; its messages go to the test's log.
    int Run(const std::string& args) {
        // The arguments go to the shell as one unquoted line, so a path or value in them must not
        // contain blanks or characters the shell treats specially.
        const int st = std::system(("python3 " + script_.string() + " " + args).c_str());
        // system returns a wait status, not the exit code. A script ended by a signal gives -1,
        // which matches neither of the codes the tests expect, 0 and 2.
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    testing::TempDir dir_;
    fs::path script_;
};

TEST_F(SkillScript, WritesTheColumnsWithTheirTypesAndTheSummaryAfterTheRows) {
    // The JSON library reads a braced list of pairs that start with a string as an object, and
    // other lists as arrays. The extra braces around the single summary row are what keep
    // summaryRows an array.
    const json sample = {
        {"sheetName", "会员余额"},
        {"title", "会员余额明细"},
        {"subtitle", "2024-05-01 至 2024-05-31"},
        {"columns",
         {{{"key", "nickname"}, {"title", "昵称"}},
          {{"key", "visits"}, {"title", "次数"}, {"type", "int"}, {"width", 8}},
          {{"key", "balanceCents"}, {"title", "余额（元）"}, {"type", "moneyCents"}},
          {{"key", "paid"}, {"title", "实付（元）"}, {"type", "money"}},
          {{"key", "share"}, {"title", "占比"}, {"type", "percent"}},
          {{"key", "discountBasisPoints"}, {"title", "折扣"}, {"type", "basisPoints"}}}},
        {"rows",
         {{{"nickname", "张三 <VIP> & 朋友"},
           {"visits", 1234},
           {"balanceCents", 123450},
           {"paid", 12.5},
           {"share", 0.125},
           {"discountBasisPoints", 9500}},
          {{"nickname", "李四"}, {"balanceCents", "-205"}, {"visits", nullptr}}}},
        {"summaryRows", {{{"nickname", "合计"}, {"balanceCents", 123245}}}},
    };
    const fs::path in = Write("in.json", sample.dump());
    // Given without an extension; the script adds ".xlsx", and the workbook is read back under
    // that name.
    const fs::path out = dir_.path() / "余额";
    ASSERT_EQ(Run("--input " + in.string() + " --output " + out.string()), 0);

    auto sheet = testing::ReadFirstSheet(out.string() + ".xlsx");
    EXPECT_EQ(sheet.Name(), "会员余额");
    EXPECT_EQ(sheet.At(1).Cell(0), "会员余额明细");
    EXPECT_EQ(sheet.At(2).Cell(0), "2024-05-01 至 2024-05-31");
    // The title and the subtitle take rows 1 and 2, so the headings are in row 3, the data in rows
    // 4 and 5 and the summary in row 6.
    EXPECT_EQ(sheet.At(3).Cells(6),
              (std::vector<std::string>{"昵称", "次数", "余额（元）", "实付（元）", "占比", "折扣"}));
    // Each type scales in its own way: 123450 cents become 1,234.50, while 12.5 in a money column
    // is already in yuan. The share 0.125 is shown as 12.50%, and 9500 basis points are divided by
    // 100 to give 95.00%.
    EXPECT_EQ(sheet.At(4).Cells(6),
              (std::vector<std::string>{"张三 <VIP> & 朋友", "1,234", "1,234.50", "12.50", "12.50%", "95.00%"}));
    // A null gives an empty cell, not a zero, and cents may also come as text: "-205" becomes
    // -2.05.
    EXPECT_EQ(sheet.At(5).Cells(3), (std::vector<std::string>{"李四", "", "-2.05"}));
    EXPECT_EQ(sheet.At(6).Cells(3), (std::vector<std::string>{"合计", "", "1,232.45"}));
    EXPECT_EQ(sheet.LastRow(), 6);

    // The widths asked for, 16 where none was.
    const std::string xml = testing::ReadZipEntry(out.string() + ".xlsx", "xl/worksheets/sheet1.xml");
    EXPECT_NE(xml.find(R"(<col min="1" max="1" width="16" customWidth="1"/>)"), std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(<col min="2" max="2" width="8" customWidth="1"/>)"), std::string::npos) << xml;
}

TEST_F(SkillScript, ExitsWithTwoOnBadInputOrUsageAndLeavesNoFile) {
    // A valid input with no rows, so the two cases that use it can only fail on the command line.
    // The array is spelled out because empty braces would become null.
    const std::string good = json{{"columns", {{{"key", "a"}, {"title", "A"}}}}, {"rows", json::array()}}.dump();
    struct Case {
        std::string name;
        std::string input;
        std::string extra;
    };
    const std::vector<Case> cases = {
        {"not JSON", "{", ""},
        {"no columns", R"({"columns":[],"rows":[]})", ""},
        {"a width of 5", R"({"columns":[{"key":"a","title":"A","width":5}],"rows":[]})", ""},
        {"a width of 61", R"({"columns":[{"key":"a","title":"A","width":61}],"rows":[]})", ""},
        {"an unknown type", R"({"columns":[{"key":"a","title":"A","type":"date"}],"rows":[]})", ""},
        {"text in a money column", R"({"columns":[{"key":"a","title":"A","type":"moneyCents"}],"rows":[{"a":"x"}]})",
         ""},
        {"no rows", R"({"columns":[{"key":"a","title":"A"}]})", ""},
        {"an unknown option", good, "--sheet x"},
    };
    for (const Case& c : cases) {
        const fs::path in = Write("case.json", c.input);
        const fs::path out = dir_.path() / "case.xlsx";
        // Expects rather than asserts, so one wrong case does not hide the others; the name tells
        // which one failed.
        EXPECT_EQ(Run("--input " + in.string() + " --output " + out.string() + " " + c.extra), 2) << c.name;
        // The cases share one output path, so a file left by one of them would also fail those
        // after it.
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
    EXPECT_EQ(Run("--input " + Write("g.json", good).string()), 2) << "no --output";
}

TEST_F(SkillScript, AnExistingWorkbookIsReplacedOnlyWithOverwrite) {
    const fs::path in =
        Write("in.json", json{{"columns", {{{"key", "a"}, {"title", "新"}}}}, {"rows", json::array()}}.dump());
    // The old content is plain text and not a workbook, so the later reading of a heading proves
    // that the whole file was replaced.
    const fs::path out = Write("old.xlsx", "old");
    const std::string args = "--input " + in.string() + " --output " + out.string();
    EXPECT_EQ(Run(args), 2);
    std::ifstream kept(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old") << "left as it was";
    EXPECT_EQ(Run(args + " --overwrite"), 0);
    // Without a title and a subtitle the headings move up to row 1.
    EXPECT_EQ(testing::ReadFirstSheet(out).At(1).Cell(0), "新");
}

}  // namespace
}  // namespace tellam::controller
