/*
 * Builds small workbooks, packs them as zip archives and reads archives back, either through the
 * platform's reader or as the raw text of one entry. Problems are reported as test failures: the
 * two readers then return empty or partial results, and a failed ASSERT in WriteZip leaves only
 * that function, so the calling test runs on.
 */
#include "testing/xlsx_files.h"

#include <zip.h>

#include <gtest/gtest.h>

namespace tellam::testing {

platform::xlsx::Sheet ReadFirstSheet(const std::filesystem::path& path) {
    auto book = platform::xlsx::Workbook::Open(path);
    EXPECT_TRUE(book) << path << ": " << (book ? "" : book.error().LogText());
    // EXPECT_TRUE records a failure but does not return, so this check must stand before the
    // dereference below.
    if (!book) return {};
    auto sheet = (*book)->FirstSheet();
    EXPECT_TRUE(sheet) << path << ": " << (sheet ? "" : sheet.error().LogText());
    return sheet ? *sheet : platform::xlsx::Sheet{};
}

void WriteZip(const std::filesystem::path& path, const ZipEntries& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr) << "zip_open " << err;
    for (const auto& [name, content] : entries) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it only in
        // zip_close, so `entries` must stay unchanged until then.
        zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
        ASSERT_NE(src, nullptr);
        // Without ZIP_FL_OVERWRITE, a name given twice fails here.
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << zip_strerror(z);
    }
    ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
}

std::string ReadZipEntry(const std::filesystem::path& path, const std::string& name) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (z == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    std::string out;
    if (zip_file_t* f = zip_fopen(z, name.c_str(), 0)) {
        char buf[8192];
        zip_int64_t n = 0;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        zip_fclose(f);
    } else {
        ADD_FAILURE() << name << " missing in " << path;
    }
    // Closes the archive without writing anything back.
    zip_discard(z);
    return out;
}

// A reader follows the parts by relationship: _rels/.rels leads to xl/workbook.xml, whose sheet
// names rId1, which workbook.xml.rels resolves to worksheets/sheet1.xml, relative to xl/. The
// arguments go in unescaped, so they must already be valid XML.
ZipEntries MinimalWorkbook(const std::string& sheetData, const std::string& sharedStrings, const std::string& styles) {
    const std::string ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string workbookRels = R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                               R"(<Relationship Id="rId1" Type=")" + rel + R"(/worksheet" Target="worksheets/sheet1.xml"/>)";
    // The conditions here and for the styles must match those that add the parts at the end, or a
    // relationship would point to a part that is not there.
    if (!sharedStrings.empty()) {
        workbookRels += R"(<Relationship Id="rId2" Type=")" + rel + R"(/sharedStrings" Target="sharedStrings.xml"/>)";
    }
    if (!styles.empty()) workbookRels += R"(<Relationship Id="rId3" Type=")" + rel + R"(/styles" Target="styles.xml"/>)";
    workbookRels += "</Relationships>";
    ZipEntries out = {
        {"_rels/.rels", R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                        R"(<Relationship Id="rId1" Type=")" + rel + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns + " xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", workbookRels},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    if (!sharedStrings.empty()) out.push_back({"xl/sharedStrings.xml", "<sst " + ns + ">" + sharedStrings + "</sst>"});
    if (!styles.empty()) out.push_back({"xl/styles.xml", styles});
    return out;
}

}  // namespace tellam::testing
