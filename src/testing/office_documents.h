#pragma once

// Word and Excel documents made by the tests themselves: packages zipped by
// hand or written with libxlsxwriter, and compound files of our own writing
// for the encrypted forms.

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tellam::testing {

// A ".docx" of `pages` pages, each one paragraph of text.
void WriteDocx(const std::filesystem::path& path, int pages);
// A ".docx" whose one picture is linked from `url`, not embedded.
void WriteDocxWithRemotePicture(const std::filesystem::path& path, const std::string& url);
// An ".xlsx" of `sheets` sheets, each with a few cells of text and numbers.
void WriteXlsx(const std::filesystem::path& path, int sheets);
// An ".xlsx" whose cell A1 holds WEBSERVICE(`url`) with a stored value.
void WriteXlsxWithWebService(const std::filesystem::path& path, const std::string& url);
// An OpenDocument text whose Basic macro, bound to the document's load,
// would create `marker`.
void WriteOdtWithLoadMacro(const std::filesystem::path& path, const std::filesystem::path& marker);

// A compound file (version 3) holding these streams (name, bytes); streams
// under 4096 bytes go to the mini stream, as office programs store them.
void WriteCompoundFile(const std::filesystem::path& path,
                       const std::vector<std::pair<std::string, std::string>>& streams);
// What an encrypted OOXML document looks like: a compound file with
// "EncryptionInfo" and "EncryptedPackage".
void WriteEncryptedOoxml(const std::filesystem::path& path);
// A ".doc" whose file information block is marked encrypted (or not).
void WriteWordBinary(const std::filesystem::path& path, bool encrypted);
// An ".xls" whose workbook globals carry FILEPASS (or not); `small` keeps
// the workbook stream in the mini stream.
void WriteExcelBinary(const std::filesystem::path& path, bool encrypted, bool small = false);

// The lower-case hexadecimal SHA-256 of a file.
std::string Sha256OfFile(const std::filesystem::path& path);

// A TCP listener on 127.0.0.1 that accepts and counts connections, so a test
// can tell whether anything tried to reach it.
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    int connections() const { return connections_.load(); }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tellam::testing
