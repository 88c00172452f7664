/*
 * Builds small office files, and counts connections on a loopback port. The DOCX and ODT writers
 * assemble XML parts for WriteZip, the XLSX writers use libxlsxwriter, and the encrypted and
 * binary writers prepare streams that WriteCompoundFile lays out in sectors. The documents with a
 * remote picture, a web service formula or a load macro leave a trace when a reader acts on them:
 * a request to the given URL, which can be a LoopbackListener's, or a marker file. Failures are
 * reported through gtest, and a fatal one leaves only the writer, so the calling test runs on.
 */
#include "testing/office_documents.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <xlsxwriter.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "testing/xlsx_files.h"

namespace tellam::testing {
namespace {

constexpr const char* kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";
constexpr const char* kPackageRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";
constexpr const char* kDocumentOpen =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
    R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><w:body>)";
constexpr const char* kDocumentClose = "</w:body></w:document>";

// The text is placed in the XML unescaped, so it must not contain "<" or "&".
std::string Paragraph(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// Writes little-endian, low byte first, whatever the host: 0x003E becomes 3E 00. It overwrites
// bytes in place, so the string must already reach past the position.
void Put16(std::string& s, std::size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// BIFF8 records: type, length, data.
std::string Record(uint16_t type, const std::string& data) {
    std::string r(4, '\0');
    Put16(r, 0, type);
    // The length covers the data without these four header bytes and has 16 bits, so data must
    // stay below 65536 bytes. An empty record is just the header.
    Put16(r, 2, static_cast<uint16_t>(data.size()));
    return r + data;
}

}  // namespace

void WriteDocx(const std::filesystem::path& path, int pages) {
    std::string body = kDocumentOpen;
    for (int i = 1; i <= pages; ++i) {
        body += Paragraph("第 " + std::to_string(i) + " 页：会员消费明细");
        // Breaks stand only between pages: 3 pages give 3 texts and 2 breaks, where a break after
        // the last would add an empty page.
        if (i < pages) body += R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)";
    }
    body += kDocumentClose;
    WriteZip(path, {{"[Content_Types].xml", kContentTypes}, {"_rels/.rels", kPackageRels}, {"word/document.xml", body}});
}

void WriteDocxWithRemotePicture(const std::filesystem::path& path, const std::string& url) {
    std::string body = kDocumentOpen;
    body += Paragraph("远程图片");
    // The picture is referenced by r:link, not r:embed, so the package holds no image bytes and a
    // reader has to fetch them. The id rIdPic must match the relationship below. The extent of
    // 914400 units is one inch each way.
    body += R"(<w:p><w:r><w:drawing><wp:inline><wp:extent cx="914400" cy="914400"/><wp:docPr id="1" name="Picture 1"/>)"
            R"(<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>)"
            R"(<pic:nvPicPr><pic:cNvPr id="1" name="remote.png"/><pic:cNvPicPr/></pic:nvPicPr>)"
            R"(<pic:blipFill><a:blip r:link="rIdPic"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>)"
            R"(<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm>)"
            R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>)"
            R"(</wp:inline></w:drawing></w:r></w:p>)";
    body += kDocumentClose;
    // External mode makes the target a URL instead of a part of the package. The URL lands in an
    // XML attribute unescaped, so an "&" in it must come as "&amp;".
    const std::string rels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rIdPic" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target=")" +
        url + R"(" TargetMode="External"/></Relationships>)";
    WriteZip(path, {{"[Content_Types].xml", kContentTypes},
                    {"_rels/.rels", kPackageRels},
                    {"word/document.xml", body},
                    {"word/_rels/document.xml.rels", rels}});
}

void WriteXlsx(const std::filesystem::path& path, int sheets) {
    lxw_workbook* wb = workbook_new(path.c_str());
    ASSERT_NE(wb, nullptr);
    for (int s = 1; s <= sheets; ++s) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, ("第" + std::to_string(s) + "页").c_str());
        worksheet_write_string(ws, 0, 0, "会员", nullptr);
        worksheet_write_string(ws, 0, 1, "余额", nullptr);
        // Row 0 holds the headings, so the data fills rows 1 to 5, with balances from 12.5 to
        // 62.5.
        for (int r = 1; r <= 5; ++r) {
            worksheet_write_string(ws, r, 0, ("会员" + std::to_string(r)).c_str(), nullptr);
            worksheet_write_number(ws, r, 1, r * 12.5, nullptr);
        }
    }
    // libxlsxwriter writes the file only on closing, so this is where an unwritable path shows up;
    // it also frees the workbook.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

void WriteXlsxWithWebService(const std::filesystem::path& path, const std::string& url) {
    lxw_workbook* wb = workbook_new(path.c_str());
    ASSERT_NE(wb, nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    // Newer functions are stored with the _xlfn. prefix in the file format; without it the name is
    // not recognised. A double quote in the URL would end the string argument early.
    const std::string formula = "=_xlfn.WEBSERVICE(\"" + url + "\")";
    // 42 is stored as the cached result: a reader that does not recalculate shows it without
    // contacting the URL.
    worksheet_write_formula_num(ws, 0, 0, formula.c_str(), nullptr, 42);
    worksheet_write_string(ws, 1, 0, "外部数据", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

void WriteOdtWithLoadMacro(const std::filesystem::path& path, const std::filesystem::path& marker) {
    // The load event calls Standard.Module1.Main, so these names must agree with the library, the
    // module and the Sub in the parts below.
    const std::string content =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0")"
        R"( xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2">)"
        R"(<office:scripts><office:event-listeners><script:event-listener script:language="ooo:script" script:event-name="dom:load")"
        R"( xlink:href="vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;location=document" xlink:type="simple"/>)"
        R"(</office:event-listeners></office:scripts><office:body><office:text><text:p>宏文档</text:p></office:text></office:body>)"
        R"(</office:document-content>)";
    // When the macro runs, it creates the marker file with "ran" in it, so the file's existence
    // proves execution. The path sits inside both a Basic string and XML, so it must not contain a
    // double quote, "<" or "&".
    const std::string module =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">)"
        "Sub Main\nOpen \"" + marker.string() + "\" For Output As #1\nPrint #1, \"ran\"\nClose #1\nEnd Sub\n"
        "</script:module>";
    const std::string libraries =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<library:libraries xmlns:library="http://openoffice.org/2000/library" xmlns:xlink="http://www.w3.org/1999/xlink">)"
        R"(<library:library library:name="Standard" library:link="false"/></library:libraries>)";
    const std::string library =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<library:library xmlns:library="http://openoffice.org/2000/library" library:name="Standard" library:readonly="false")"
        R"( library:passwordprotected="false"><library:element library:name="Module1"/></library:library>)";
    const std::string manifest =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">)"
        R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>)"
        R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)"
        R"(<manifest:file-entry manifest:full-path="Basic/script-lc.xml" manifest:media-type="text/xml"/>)"
        R"(<manifest:file-entry manifest:full-path="Basic/Standard/script-lb.xml" manifest:media-type="text/xml"/>)"
        R"(<manifest:file-entry manifest:full-path="Basic/Standard/Module1.xml" manifest:media-type="text/xml"/>)"
        R"(</manifest:manifest>)";
    // The mimetype entry is listed first because ODF wants it at the head of the package.
    WriteZip(path, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                    {"META-INF/manifest.xml", manifest},
                    {"content.xml", content},
                    {"Basic/script-lc.xml", libraries},
                    {"Basic/Standard/script-lb.xml", library},
                    {"Basic/Standard/Module1.xml", module}});
}

// Each stream goes either into whole 512-byte sectors or, when short, into 64-byte pieces of a
// shared mini stream, and each kind has its own table of chains. For streams of 224 and 5000
// bytes, the first takes mini sectors 0 to 3, the second sectors 3 to 12, and the mini stream
// itself sector 13. Header, FAT and directory can only be filled in once all of this is placed.
void WriteCompoundFile(const std::filesystem::path& path,
                       const std::vector<std::pair<std::string, std::string>>& streams) {
    constexpr uint32_t kSector = 512;
    constexpr uint32_t kMini = 64;
    constexpr uint32_t kEnd = 0xFFFFFFFE;
    // Besides marking free sectors, this value serves as "no entry" in the directory links.
    constexpr uint32_t kFree = 0xFFFFFFFF;
    constexpr uint32_t kFatSect = 0xFFFFFFFD;
    ASSERT_LE(streams.size(), 3u) << "one directory sector holds the root and three streams";
    // Sector 0 is the FAT, 1 the directory, 2 the mini FAT; data follows.
    std::vector<uint32_t> fat = {kFatSect, kEnd, kEnd};
    std::vector<uint32_t> miniFat;
    std::string data;       // regular sectors from sector 3 on
    std::string miniData;   // the mini stream
    struct Placed {
        uint32_t start;
        uint64_t size;
    };
    std::vector<Placed> placed;
    // Appends the bytes as a chain of sectors and returns its first number. Sector numbers start
    // at 3 because of the three fixed sectors in front, and each FAT slot names the next sector,
    // the last one kEnd. Each call pushes as many slots as it adds sectors, which keeps the FAT in
    // step with the data.
    const auto appendRegular = [&](const std::string& bytes) -> uint32_t {
        if (bytes.empty()) return kEnd;
        const uint32_t first = 3 + static_cast<uint32_t>(data.size() / kSector);
        const uint32_t count = static_cast<uint32_t>((bytes.size() + kSector - 1) / kSector);
        for (uint32_t i = 0; i < count; ++i) fat.push_back(i + 1 < count ? first + i + 1 : kEnd);
        data += bytes;
        // The outer remainder keeps a length that already fills its last sector from gaining an
        // empty one: 5000 grows to 5120, but 4096 stays.
        data.resize(data.size() + (kSector - data.size() % kSector) % kSector, '\0');
        return first;
    };
    for (const auto& [name, bytes] : streams) {
        // Must equal the cutoff written to the header at 0x38: readers choose between FAT and mini
        // FAT by the stream's size alone.
        if (bytes.size() >= 4096) {
            placed.push_back({appendRegular(bytes), bytes.size()});
            continue;
        }
        // Mini sector numbers count from 0 within the mini stream, not within the file.
        const uint32_t first = static_cast<uint32_t>(miniData.size() / kMini);
        const uint32_t count = static_cast<uint32_t>((bytes.size() + kMini - 1) / kMini);
        for (uint32_t i = 0; i < count; ++i) miniFat.push_back(i + 1 < count ? first + i + 1 : kEnd);
        miniData += bytes;
        miniData.resize(miniData.size() + (kMini - miniData.size() % kMini) % kMini, '\0');
        // An empty stream owns no mini sector, so it gets kEnd rather than the number the next
        // stream will take.
        placed.push_back({count == 0 ? kEnd : first, bytes.size()});
    }
    // The mini FAT has one sector of 128 slots, enough for 8192 bytes of short streams.
    ASSERT_LE(miniFat.size(), kSector / 4);
    // The mini stream is stored like a regular stream, so it must be complete first, and the FAT
    // can be measured only afterwards.
    const uint32_t miniStreamStart = appendRegular(miniData);
    // One FAT sector has 128 slots, 3 of them taken by the fixed sectors, which leaves 125 sectors
    // or 64000 bytes of data.
    ASSERT_LE(fat.size(), kSector / 4);

    std::string header(kSector, '\0');
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(sig), std::end(sig), header.begin());
    Put16(header, 0x18, 0x003E);
    Put16(header, 0x1A, 3);
    Put16(header, 0x1C, 0xFFFE);
    // Sizes are given as powers of two: 9 for kSector's 512 and the 6 below for kMini's 64. Change
    // them together with the constants.
    Put16(header, 0x1E, 9);
    Put16(header, 0x20, 6);
    Put32(header, 0x2C, 1);
    Put32(header, 0x30, 1);
    Put32(header, 0x38, 4096);
    // Without short streams the header declares no mini FAT, although its sector is still written
    // to keep the data starting at sector 3.
    Put32(header, 0x3C, miniFat.empty() ? kEnd : 2);
    Put32(header, 0x40, miniFat.empty() ? 0 : 1);
    Put32(header, 0x44, kEnd);
    // The first of 109 slots that list the FAT's sectors points to sector 0; the rest are marked
    // unused.
    Put32(header, 0x4C, 0);
    for (int i = 1; i < 109; ++i) Put32(header, 0x4C + 4 * i, kFree);

    // Filling with FF bytes leaves the slots beyond the used ones equal to kFree.
    std::string fatSector(kSector, '\xFF');
    for (std::size_t i = 0; i < fat.size(); ++i) Put32(fatSector, 4 * i, fat[i]);
    std::string miniFatSector(kSector, '\xFF');
    for (std::size_t i = 0; i < miniFat.size(); ++i) Put32(miniFatSector, 4 * i, miniFat[i]);

    std::string dir(kSector, '\0');
    // Fills one 128-byte directory entry; four of them make up the sector.
    const auto entry = [&](std::size_t index, const std::string& name, uint8_t type, uint32_t child, uint32_t right,
                           uint32_t start, uint64_t size) {
        const std::size_t at = index * 128;
        // Names are stored as UTF-16, and widening byte by byte is right for ASCII only. The field
        // has 64 bytes including the terminator, so a name may have at most 31 characters.
        for (std::size_t i = 0; i < name.size(); ++i) Put16(dir, at + 2 * i, static_cast<uint8_t>(name[i]));
        // The length is in bytes and counts the terminating zero: "Root Entry" has 10 characters
        // and gives 22.
        Put16(dir, at + 0x40, static_cast<uint16_t>((name.size() + 1) * 2));
        dir[at + 0x42] = static_cast<char>(type);
        dir[at + 0x43] = 1;  // black
        Put32(dir, at + 0x44, kFree);
        Put32(dir, at + 0x48, right);
        Put32(dir, at + 0x4C, child);
        Put32(dir, at + 0x74, start);
        Put32(dir, at + 0x78, static_cast<uint32_t>(size));
    };
    // The root entry's start and size describe the mini stream, and its child link leads to the
    // first stream.
    entry(0, "Root Entry", 5, streams.empty() ? kFree : 1, kFree, miniData.empty() ? kEnd : miniStreamStart,
          miniData.size());
    for (std::size_t i = 0; i < streams.size(); ++i) {
        // The streams form a list through their right links: entry 1 leads to 2, 2 to 3, and the
        // last to none.
        entry(i + 1, streams[i].first, 2, kFree, i + 1 < streams.size() ? static_cast<uint32_t>(i + 2) : kFree,
              placed[i].start, placed[i].size);
    }
    // Zero would be a link to the root entry, so unused entries need explicit "no entry" links.
    for (std::size_t i = streams.size() + 1; i < 4; ++i) {
        Put32(dir, i * 128 + 0x44, kFree);
        Put32(dir, i * 128 + 0x48, kFree);
        Put32(dir, i * 128 + 0x4C, kFree);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The order must match the fixed numbers: sector n begins at byte (n + 1) * 512, so the data,
    // sector 3, begins at 2048.
    out << header << fatSector << dir << miniFatSector << data;
    ASSERT_TRUE(out.good());
}

void WriteEncryptedOoxml(const std::filesystem::path& path) {
    std::string info(224, '\0');
    Put16(info, 0, 4);  // agile encryption, version 4.4
    Put16(info, 2, 4);
    // The package is filler, with nothing in it to decrypt. Its 5000 bytes go to regular sectors,
    // while the 224 bytes of info go to the mini stream.
    WriteCompoundFile(path, {{"EncryptionInfo", info}, {"EncryptedPackage", std::string(5000, '\x5A')}});
}

void WriteWordBinary(const std::filesystem::path& path, bool encrypted) {
    std::string fib(4096, '\0');
    Put16(fib, 0, 0xA5EC);
    Put16(fib, 2, 0x00C1);
    // The two variants differ in this flag alone; the contents are not encrypted in either.
    Put16(fib, 10, encrypted ? 0x0100 : 0x0000);
    // 4096 bytes just reach the cutoff for regular sectors, while the 600-byte table takes 10 mini
    // sectors.
    WriteCompoundFile(path, {{"WordDocument", fib}, {"1Table", std::string(600, '\0')}});
}

void WriteExcelBinary(const std::filesystem::path& path, bool encrypted, bool small) {
    std::string bof(16, '\0');
    Put16(bof, 0, 0x0600);
    Put16(bof, 2, 0x0005);
    std::string globals = Record(0x0809, bof);
    // The record that marks encryption stands directly after the opening record, inside the
    // globals.
    if (encrypted) globals += Record(0x002F, std::string(54, '\x01'));
    // The empty 0x000A record closes the globals.
    globals += Record(0x0042, std::string(2, '\0')) + Record(0x000A, "");
    // A FILEPASS-shaped record after the globals belongs to a sheet and
    // must not count.
    globals += Record(0x0809, bof) + Record(0x002F, std::string(6, '\0'));
    // Zero padding to 5000 bytes moves the stream to regular sectors. A small one stays in the
    // mini stream, with 60 bytes, or 118 when encrypted.
    if (!small) globals.resize(5000, '\0');
    WriteCompoundFile(path, {{"Workbook", globals}});
}

std::string Sha256OfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, so the result is then the digest of no bytes
    // and not an error.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md.data(), &len, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        // High half first, so the byte 0xA5 becomes "a5" and the whole digest 64 lower-case
        // digits.
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 15];
    }
    return out;
}

LoopbackListener::LoopbackListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, which lets the system pick a free one, so parallel tests do not
    // collide.
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, 16), 0);
    // Asks the socket for the port it was given.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, since the thread uses the listening socket. Connections made before it runs
    // wait in the listen queue.
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms limit lets the loop look at the stop flag; a plain blocking accept would
            // hold up the destructor until somebody connected.
            if (::poll(&p, 1, 50) > 0) {
                const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    // Counted before the connection is closed without an answer, so a client that
                    // has seen the close is already in the count.
                    connections_.fetch_add(1);
                    ::close(c);
                }
            }
        }
    });
}

LoopbackListener::~LoopbackListener() {
    stop_.store(true);
    // The thread must be gone before the socket is closed, or it could poll a descriptor number
    // that has since been reused.
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

std::string LoopbackListener::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace tellam::testing
