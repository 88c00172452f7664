/*
 * Turns a zip archive of XML parts into rows of display texts, in two stages. Workbook::Open does
 * the file work: it follows relationships from the package root to the workbook and on to its
 * first listed sheet, shared strings and styles, reading parts through Archive, which holds the
 * size limits. What it keeps is Parts: the parsed sheet tree, the string table, a format code per
 * cell style and the date system. FirstSheet then walks that tree without touching the file and
 * picks a text for each cell by its type. Row and Sheet keep sorted vectors, which their binary
 * searches rely on.
 */
#include "platform/xlsx/xlsx_reader.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "platform/xlsx/number_format.h"

namespace tellam::platform::xlsx {

namespace {

// What a sheet can address: 1,048,576 rows, 16,384 columns (A to XFD).
constexpr int64_t kMaxRows = 1048576;
constexpr uint32_t kMaxColumns = 16384;

// The name after its prefix: "x:row" and "row" both give "row". The view points into `name` and
// lives no longer than it.
std::string_view LocalName(const char* name) {
    std::string_view n(name);
    const size_t colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The first child with this local name (writers differ in namespace prefixes).
pugi::xml_node Child(pugi::xml_node node, std::string_view local) {
    for (pugi::xml_node c : node.children()) {
        if (c.type() == pugi::node_element && LocalName(c.name()) == local) return c;
    }
    // An empty handle has no children or attributes in pugixml, so lookups can be nested, as in
    // Child(Child(wb, "sheets"), "sheet"), with a single check at the end.
    return {};
}

// Calls `fn` on the direct children with this local name, in document order; deeper matches are
// not visited.
template <class Fn>
void EachChild(pugi::xml_node node, std::string_view local, Fn fn) {
    for (pugi::xml_node c : node.children()) {
        if (c.type() == pugi::node_element && LocalName(c.name()) == local) fn(c);
    }
}

// The relationship id attribute ("r:id" under whatever prefix).
std::string_view RelationshipID(pugi::xml_node node) {
    for (pugi::xml_attribute a : node.attributes()) {
        std::string_view n(a.name());
        // The colon is required, so a plain "id" attribute is not taken for the relationship id.
        if (n.find(':') != std::string_view::npos && LocalName(a.name()) == "id") return a.value();
    }
    return {};
}

// The whole text must be a number: "", "+5", " 5" and "12x" are refused. `out` may have changed
// even then ("12x" leaves 12 in it), so callers use it only on true.
bool ParseInt(std::string_view text, int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// "_x000D_" stands for the character U+000D in the texts of a workbook.
std::string DecodeEscapes(std::string_view s) {
    if (s.find("_x") == std::string_view::npos) return std::string(s);
    std::string out;
    for (size_t i = 0; i < s.size();) {
        // An escape is exactly seven characters, and the length check comes first so that s[i + 6]
        // stays in range. "_x005F_x000D_" gives the literal "_x000D_": the first seven characters
        // become "_", and what follows no longer starts with an underscore.
        if (i + 7 <= s.size() && s[i] == '_' && s[i + 1] == 'x' && s[i + 6] == '_') {
            unsigned cp = 0;
            auto [end, ec] = std::from_chars(s.data() + i + 2, s.data() + i + 6, cp, 16);
            // All four characters must be hex digits; "_x00G0_" stops early and is copied as it
            // stands.
            if (ec == std::errc() && end == s.data() + i + 6) {
                if (cp < 0x80) {
                    out += char(cp);
                } else if (cp < 0x800) {
                    out += char(0xC0 | (cp >> 6));
                    out += char(0x80 | (cp & 0x3F));
                } else {
                    // Four hex digits reach at most U+FFFF, so three UTF-8 bytes are enough: 4E00
                    // becomes E4 B8 80.
                    out += char(0xE0 | (cp >> 12));
                    out += char(0x80 | ((cp >> 6) & 0x3F));
                    out += char(0x80 | (cp & 0x3F));
                }
                i += 7;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// The text of a shared or inline string: its plain text or its rich runs
// joined; phonetic runs (rPh) are guides, not text.
std::string StringText(pugi::xml_node si) {
    std::string out;
    for (pugi::xml_node c : si.children()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view n = LocalName(c.name());
        // Only a t directly under the string or under one of its r runs counts, so the t inside an
        // rPh is not reached.
        if (n == "t") {
            out += c.child_value();
        } else if (n == "r") {
            EachChild(c, "t", [&out](pugi::xml_node t) { out += t.child_value(); });
        }
    }
    return DecodeEscapes(out);
}

// "xl/worksheets/sheet1.xml" from the folder of the part that points to it
// and a target that is relative ("worksheets/sheet1.xml", "../x.xml") or
// absolute ("/xl/worksheets/sheet1.xml").
std::string ResolveTarget(std::string_view base_dir, std::string_view target) {
    std::string joined = target.starts_with('/') ? std::string(target.substr(1))
                                                 : (base_dir.empty() ? "" : std::string(base_dir) + "/") + std::string(target);
    // The path is rebuilt segment by segment, since zip entries are looked up by their exact name.
    // From "book", the target "../book/./strings.xml" becomes "book/strings.xml".
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t slash = joined.find('/', start);
        std::string part = joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped, so the result cannot climb
            // out of the archive.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// "xl/workbook.xml" gives "xl"; a part at the root gives an empty folder, which ResolveTarget
// joins without a slash.
std::string DirOf(std::string_view part) {
    const size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash));
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty part name stands for the package
// itself and gives "_rels/.rels".
std::string RelsOf(std::string_view part) {
    const size_t slash = part.rfind('/');
    if (slash == std::string_view::npos) return "_rels/" + std::string(part) + ".rels";
    return std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";
}

// Discarding closes the archive without writing anything back, which is all that reading needs.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Reads parts of one open archive within the limits.
class Archive {
public:
    // Takes ownership of `z`, which is closed when the Archive goes out of scope.
    Archive(zip_t* z, ReadLimits limits) : zip_(z), limits_(limits) {}

    bool Has(const std::string& name) const { return zip_name_locate(zip_.get(), name.c_str(), 0) >= 0; }

    Result<std::string> Read(const std::string& name) {
        const zip_int64_t index = zip_name_locate(zip_.get(), name.c_str(), 0);
        if (index < 0) return Fail(fmt::format("工作簿缺少部件 {}", name));
        zip_stat_t st;
        zip_stat_init(&st);
        // A declared size over the cap is refused before anything is expanded; the loop below
        // applies the cap again to the real bytes.
        if (zip_stat_index(zip_.get(), uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
            st.size > limits_.maxPartBytes) {
            return Fail(ErrPartTooLarge);
        }
        zip_file_t* f = zip_fopen_index(zip_.get(), uint64_t(index), 0);
        if (f == nullptr) return Fail(Error::WithDetail(fmt::format("无法读取工作簿部件 {}", name), zip_strerror(zip_.get())));
        std::string out;
        // The declared size may lie: what counts is what the stream expands to.
        char buf[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(f, buf, sizeof buf);
            if (n < 0) {
                Error e = Error::WithDetail(fmt::format("无法读取工作簿部件 {}", name), zip_file_strerror(f));
                zip_fclose(f);
                return Fail(e);
            }
            if (n == 0) break;
            // Checked before the append, so `out` never grows past the part cap, and the total
            // counts earlier parts plus what this one has given so far.
            if (out.size() + uint64_t(n) > limits_.maxPartBytes || total_ + out.size() + uint64_t(n) > limits_.maxTotalBytes) {
                zip_fclose(f);
                return Fail(ErrPartTooLarge);
            }
            out.append(buf, size_t(n));
        }
        zip_fclose(f);
        // Only parts read to their end are added to the running total.
        total_ += out.size();
        return out;
    }

private:
    std::unique_ptr<zip_t, ZipCloser> zip_;
    ReadLimits limits_;
    uint64_t total_ = 0;
};

// Whitespace-only text is kept so that a cell or run of blanks does not come out empty. The
// doctype flag makes pugixml keep the declaration as a node, without which the check in Parse
// would find nothing.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_doctype;

// Parses a part in place (`text` must outlive `doc`); refuses a DOCTYPE,
// since pugixml would not expand its entities but a crafted file has no
// business declaring one.
Status Parse(pugi::xml_document& doc, std::string& text, std::string_view name) {
    pugi::xml_parse_result r = doc.load_buffer_inplace(text.data(), text.size(), kParseFlags, pugi::encoding_utf8);
    if (!r) return Fail(Error::WithDetail(fmt::format("工作簿部件 {} 不是有效的 XML", name), r.description()));
    for (pugi::xml_node c : doc.children()) {
        if (c.type() == pugi::node_doctype) return Fail(ErrDoctype);
    }
    return Ok();
}

Result<std::map<std::string, std::pair<std::string, std::string>, std::less<>>> ReadRels(Archive& a,
                                                                                        const std::string& part) {
    // id → (type, resolved target)
    std::map<std::string, std::pair<std::string, std::string>, std::less<>> out;
    const std::string name = RelsOf(part);
    // A part without a relationships file simply has no relationships; that is no error here.
    if (!a.Has(name)) return out;
    std::string text = TL_TRY(a.Read(name));
    pugi::xml_document doc;
    TL_CHECK(Parse(doc, text, name));
    const std::string dir = DirOf(part);
    EachChild(Child(doc, "Relationships"), "Relationship", [&](pugi::xml_node r) {
        // External targets are addresses outside the archive, not part names, so they must not be
        // resolved as such.
        if (std::string_view(r.attribute("TargetMode").value()) == "External") return;
        out[r.attribute("Id").value()] = {r.attribute("Type").value(), ResolveTarget(dir, r.attribute("Target").value())};
    });
    return out;
}

// Compares only the last segment of the type, whatever the URI before it. The added slash keeps
// "styles" from matching a type that ends in "/customstyles".
bool TypeEnds(std::string_view type, std::string_view suffix) { return type.ends_with("/" + std::string(suffix)); }

}  // namespace

const std::string& Row::Cell(size_t index) const {
    // Static, so that the reference returned for a missing cell stays valid. A reference to a
    // stored cell holds only until the row is changed by Set.
    static const std::string kEmpty;
    auto it = std::lower_bound(cells_.begin(), cells_.end(), index,
                               [](const auto& c, size_t i) { return c.first < i; });
    return it != cells_.end() && it->first == index ? it->second : kEmpty;
}

std::vector<std::string> Row::Cells(size_t count) const {
    std::vector<std::string> out(count);
    for (const auto& [col, text] : cells_) {
        if (col < count) out[col] = text;
    }
    return out;
}

void Row::Set(uint32_t column, std::string text) {
    // Empty texts are not stored, so Empty() means that no cell shows anything. Setting an empty
    // text does not erase one stored before.
    if (text.empty()) return;
    auto it = std::lower_bound(cells_.begin(), cells_.end(), column,
                               [](const auto& c, uint32_t i) { return c.first < i; });
    // Cells may come in any column order; the insert keeps them sorted, and a repeated column
    // replaces the earlier text.
    if (it != cells_.end() && it->first == column) it->second = std::move(text);
    else cells_.insert(it, {column, std::move(text)});
}

const Row& Sheet::At(int64_t number) const {
    auto it = std::lower_bound(rows_.begin(), rows_.end(), number,
                               [](const Row& r, int64_t n) { return r.Number() < n; });
    // The shared empty row has number 0, not the number asked for, so callers should not take the
    // position from it.
    return it != rows_.end() && it->Number() == number ? *it : empty_;
}

Status Sheet::Add(Row row) {
    // Equal numbers are refused as well as smaller ones, which keeps the rows sorted and unique
    // for At.
    if (!rows_.empty() && row.Number() <= rows_.back().Number()) return Fail("工作表的行顺序无效");
    rows_.push_back(std::move(row));
    return Ok();
}

// The sheet text is declared before the document, so it is destroyed after it. Parts stays at one
// heap address while its owner moves, which keeps the pointers into the text valid.
struct Workbook::Parts {
    std::string sheetName;
    std::string sheetText;  // the sheet document points into it
    pugi::xml_document sheet;
    std::vector<std::string> strings;
    std::vector<std::string> xfFormats;  // the number format code of each cell style
    bool date1904 = false;
};

Workbook::Workbook(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Workbook::~Workbook() = default;

Result<std::unique_ptr<Workbook>> Workbook::Open(const std::filesystem::path& path, ReadLimits limits) {
    int zerr = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &zerr);
    if (z == nullptr) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        Error err = Error::WithDetail(zerr == ZIP_ER_NOENT ? "文件不存在" : "文件不是有效的 XLSX 工作簿",
                                      zip_error_strerror(&e));
        zip_error_fini(&e);
        return Fail(err);
    }
    // From here on every return, failed or not, closes the archive through this local.
    Archive a(z, limits);
    auto parts = std::make_unique<Parts>();

    auto rootRels = TL_TRY(ReadRels(a, ""));
    // The usual name, used when the package names no workbook part.
    std::string workbookPart = "xl/workbook.xml";
    for (const auto& [id, rel] : rootRels) {
        if (TypeEnds(rel.first, "officeDocument")) workbookPart = rel.second;
    }
    std::string workbookText = TL_TRY(a.Read(workbookPart));
    pugi::xml_document workbook;
    TL_CHECK(Parse(workbook, workbookText, workbookPart));
    pugi::xml_node wb = Child(workbook, "workbook");
    // Both spellings of an XML boolean are accepted; a missing element or attribute reads as ""
    // and means the 1900 system.
    const std::string_view d1904 = Child(wb, "workbookPr").attribute("date1904").value();
    parts->date1904 = d1904 == "1" || d1904 == "true";
    // First means first in the list of sheets; the sheetId plays no part.
    pugi::xml_node firstSheet = Child(Child(wb, "sheets"), "sheet");
    if (!firstSheet) return Fail("工作簿中没有工作表");
    parts->sheetName = firstSheet.attribute("name").value();

    auto rels = TL_TRY(ReadRels(a, workbookPart));
    std::string sheetPart, stringsPart, stylesPart;
    // The sheet is found by its relationship id, while strings and styles are found by type, as
    // the workbook XML is not asked for their ids.
    if (auto it = rels.find(RelationshipID(firstSheet)); it != rels.end()) sheetPart = it->second.second;
    for (const auto& [id, rel] : rels) {
        if (TypeEnds(rel.first, "sharedStrings")) stringsPart = rel.second;
        if (TypeEnds(rel.first, "styles")) stylesPart = rel.second;
    }
    if (sheetPart.empty()) return Fail("找不到工作簿的第一个工作表");

    // Strings and styles are optional. Without strings a cell that refers to one fails in
    // FirstSheet; without styles numbers show in the General way.
    if (!stringsPart.empty() && a.Has(stringsPart)) {
        std::string text = TL_TRY(a.Read(stringsPart));
        pugi::xml_document doc;
        TL_CHECK(Parse(doc, text, stringsPart));
        // Every si adds an entry, even an empty one, because cells refer to strings by position.
        // The texts are copies, so the document can go at the end of the block.
        EachChild(Child(doc, "sst"), "si", [&](pugi::xml_node si) { parts->strings.push_back(StringText(si)); });
    }
    if (!stylesPart.empty() && a.Has(stylesPart)) {
        std::string text = TL_TRY(a.Read(stylesPart));
        pugi::xml_document doc;
        TL_CHECK(Parse(doc, text, stylesPart));
        pugi::xml_node ss = Child(doc, "styleSheet");
        std::map<int64_t, std::string> custom;
        EachChild(Child(ss, "numFmts"), "numFmt", [&](pugi::xml_node f) {
            custom[f.attribute("numFmtId").as_llong()] = f.attribute("formatCode").value();
        });
        // Cells name a style by its position among these xf elements, so each one adds a code.
        // Custom codes are collected first because they win over built-in ones with the same id.
        EachChild(Child(ss, "cellXfs"), "xf", [&](pugi::xml_node xf) {
            const int64_t id = xf.attribute("numFmtId").as_llong();
            auto it = custom.find(id);
            parts->xfFormats.emplace_back(it != custom.end() ? it->second : std::string(BuiltinFormatCode(int(id))));
        });
    }
    // Read into Parts rather than a local, because the parsed tree keeps pointing into this buffer
    // after Open returns.
    parts->sheetText = TL_TRY(a.Read(sheetPart));
    TL_CHECK(Parse(parts->sheet, parts->sheetText, sheetPart));
    return std::unique_ptr<Workbook>(new Workbook(std::move(parts)));
}

namespace {

// "B12" → column 1, row 12; either part may be missing.
bool ParseRef(std::string_view ref, uint32_t& column, int64_t& row) {
    size_t i = 0;
    uint64_t col = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
        // Letters count in base 26 with A as 1 and no zero: XFD is 24*676 + 6*26 + 4 = 16384, the
        // last column, stored as index 16383.
        col = col * 26 + uint64_t(ref[i] - 'A' + 1);
        // Checked at each letter, so a long run of letters cannot overflow `col`.
        if (col > kMaxColumns) return false;
        ++i;
    }
    if (i == 0) return false;
    column = uint32_t(col - 1);
    // Without digits `row` keeps the caller's value, so the caller sets it beforehand.
    if (i == ref.size()) return true;
    return ParseInt(ref.substr(i), row) && row >= 1 && row <= kMaxRows;
}

}  // namespace

Result<Sheet> Workbook::FirstSheet() const {
    const Parts& p = *parts_;
    Sheet sheet;
    sheet.SetName(p.sheetName);
    pugi::xml_node data = Child(Child(p.sheet, "worksheet"), "sheetData");
    int64_t rowNumber = 0;
    for (pugi::xml_node r : data.children()) {
        if (r.type() != pugi::node_element || LocalName(r.name()) != "row") continue;
        if (auto attr = r.attribute("r")) {
            if (!ParseInt(attr.value(), rowNumber) || rowNumber < 1 || rowNumber > kMaxRows) {
                return Fail(fmt::format("工作表的行号“{}”无效", attr.value()));
            }
        } else {
            // A row without a number follows the one before it; the first becomes row 1.
            ++rowNumber;
        }
        Row row(rowNumber);
        // Starts before column A, so a first cell without a reference lands in column 0 and later
        // ones follow their neighbour.
        int64_t column = -1;
        for (pugi::xml_node c : r.children()) {
            if (c.type() != pugi::node_element || LocalName(c.name()) != "c") continue;
            if (auto ref = c.attribute("r")) {
                uint32_t col = 0;
                int64_t cellRow = rowNumber;
                // A reference that names another row is refused rather than moved.
                if (!ParseRef(ref.value(), col, cellRow) || cellRow != rowNumber) {
                    return Fail(fmt::format("第 {} 行的单元格位置“{}”无效", rowNumber, ref.value()));
                }
                column = col;
            } else {
                ++column;
            }
            // ParseRef already bounds written references; this catches cells that were counted up
            // past the last column.
            if (column >= int64_t(kMaxColumns)) return Fail(fmt::format("第 {} 行的列数超出范围", rowNumber));
            const std::string_view type = c.attribute("t").value();
            // A missing v gives an empty string, not null, so the comparisons below need no null
            // check.
            const char* v = Child(c, "v").child_value();
            std::string text;
            if (type == "s") {
                int64_t index = -1;
                // An empty v fails to parse, so a shared string cell without an index is an error,
                // not a blank.
                if (!ParseInt(v, index) || index < 0 || uint64_t(index) >= p.strings.size()) {
                    return Fail(fmt::format("第 {} 行引用了不存在的共享字符串", rowNumber));
                }
                text = p.strings[size_t(index)];
            } else if (type == "inlineStr") {
                text = StringText(Child(c, "is"));
            } else if (type == "b") {
                text = std::string_view(v) == "1" ? "TRUE" : std::string_view(v) == "0" ? "FALSE" : v;
            } else if (type == "str" || type == "e" || type == "d") {
                // These already hold their text. For a formula this is the cached result; the
                // formula itself is not read.
                text = DecodeEscapes(v);
            } else if (*v != '\0') {
                // A cell without a style attribute reads as style 0. An index beyond the table
                // gives an empty code, hence General.
                const int64_t style = c.attribute("s").as_llong();
                const std::string_view code =
                    style >= 0 && uint64_t(style) < p.xfFormats.size() ? std::string_view(p.xfFormats[size_t(style)]) : "";
                text = RenderNumber(v, code, p.date1904);
            }
            row.Set(uint32_t(column), std::move(text));
        }
        // Rows without any text are added too, so they count for LastRow.
        TL_CHECK(sheet.Add(std::move(row)));
    }
    return sheet;
}

}  // namespace tellam::platform::xlsx
