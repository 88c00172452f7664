// Build-time generator of the pinyin character table (src/infra/searchkeys/table.h).
//
//   pinyin_table_gen <Unihan_Readings.txt.bz2> <output.cpp>
//
// Reads the kMandarin field of every character, keeps its first reading (the
// most common one), strips the tone marks, writes ü as "v" and emits the
// readings as runs of consecutive code points. Any letter it does not know
// stops the build, so a change in the data cannot slip wrong keys in silently.

#include <bzlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kMaxReading = 6;

[[noreturn]] void Die(const std::string& msg) {
    std::cerr << "pinyin_table_gen: " << msg << '\n';
    std::exit(1);
}

std::string ReadBzip2(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) Die(std::string("cannot open ") + path);
    int err = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&err, f, 0, 0, nullptr, 0);
    if (err != BZ_OK) Die(std::string("not a bzip2 file: ") + path);
    std::string out;
    char buf[1 << 16];
    while (err == BZ_OK) {
        int n = BZ2_bzRead(&err, bz, buf, sizeof buf);
        if (err != BZ_OK && err != BZ_STREAM_END) Die(std::string("bzip2 read error in ") + path);
        out.append(buf, static_cast<size_t>(n));
    }
    BZ2_bzReadClose(&err, bz);
    std::fclose(f);
    return out;
}

// Decodes one UTF-8 sequence at s[i], advancing i; the data is well-formed,
// anything else is fatal.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) Die("malformed UTF-8 in a reading");
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += static_cast<size_t>(len);
    return cp;
}

// The plain letter of a pinyin letter with or without tone mark, "v" for
// every form of ü; 0 for a combining mark (dropped); nullopt when unknown.
std::optional<char> PlainLetter(char32_t cp) {
    if (cp >= 'a' && cp <= 'z') return static_cast<char>(cp);
    if (cp >= 'A' && cp <= 'Z') return static_cast<char>(cp - 'A' + 'a');
    // ü and its toned forms must become "v" before any mark is stripped, or
    // lǜ would turn into lu.
    switch (cp) {
        case U'ü': case U'Ü': case U'ǖ': case U'ǘ': case U'ǚ': case U'ǜ':
        case U'Ǖ': case U'Ǘ': case U'Ǚ': case U'Ǜ': return 'v';
        case U'ā': case U'á': case U'ǎ': case U'à': return 'a';
        case U'ē': case U'é': case U'ě': case U'è': case U'ê': return 'e';
        case U'ī': case U'í': case U'ǐ': case U'ì': return 'i';
        case U'ō': case U'ó': case U'ǒ': case U'ò': return 'o';
        case U'ū': case U'ú': case U'ǔ': case U'ù': return 'u';
        case U'ḿ': case U'Ḿ': return 'm';
        case U'ń': case U'ň': case U'ǹ': return 'n';
        default: break;
    }
    if (cp >= 0x0300 && cp <= 0x036F) return '\0';
    return std::nullopt;
}

std::string Toneless(std::string_view reading, const std::string& where) {
    std::string out;
    for (size_t i = 0; i < reading.size();) {
        char32_t cp = NextCodePoint(reading, i);
        // A u followed by a combining diaeresis is ü written in two parts.
        if (cp == 0x0308 && !out.empty() && out.back() == 'u') {
            out.back() = 'v';
            continue;
        }
        auto letter = PlainLetter(cp);
        if (!letter) {
            std::ostringstream msg;
            msg << "unknown letter U+" << std::hex << std::uppercase << static_cast<unsigned>(cp) << " in "
                << where;
            Die(msg.str());
        }
        if (*letter != '\0') out += *letter;
    }
    if (out.empty() || out.size() > kMaxReading) Die("reading of unexpected length in " + where);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) Die("usage: pinyin_table_gen <Unihan_Readings.txt.bz2> <output.cpp>");
    const std::string text = ReadBzip2(argv[1]);

    std::map<char32_t, std::string> readings;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab1 = line.find('\t');
        size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos || line.compare(tab1 + 1, tab2 - tab1 - 1, "kMandarin") != 0) continue;
        if (line.compare(0, 2, "U+") != 0) Die("malformed line: " + line);
        auto cp = static_cast<char32_t>(std::stoul(line.substr(2, tab1 - 2), nullptr, 16));
        std::string_view value(line);
        value = value.substr(tab2 + 1);
        if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
        value = value.substr(0, value.find(' '));
        readings[cp] = Toneless(value, line.substr(0, tab1));
    }
    if (readings.size() < 20000) Die("too few kMandarin readings: " + std::to_string(readings.size()));

    std::map<std::string, uint16_t> syllable_ids;
    for (const auto& [cp, r] : readings) syllable_ids.emplace(r, 0);
    if (syllable_ids.size() > 0xFFFF) Die("too many distinct readings");
    std::vector<std::string> syllables;
    for (auto& [r, id] : syllable_ids) {
        id = static_cast<uint16_t>(syllables.size());
        syllables.push_back(r);
    }

    std::ostringstream runs, indexes;
    size_t run_count = 0, offset = 0, run_start_offset = 0;
    char32_t run_first = 0, prev = 0;
    bool open = false;
    auto close_run = [&] {
        runs << "    {0x" << std::hex << static_cast<unsigned>(run_first) << std::dec << ", "
             << offset - run_start_offset << ", " << run_start_offset << "},\n";
        ++run_count;
    };
    for (const auto& [cp, r] : readings) {
        if (!open || cp != prev + 1) {
            if (open) close_run();
            run_first = cp;
            run_start_offset = offset;
            open = true;
        }
        indexes << syllable_ids[r] << (offset % 24 == 23 ? ",\n" : ",");
        ++offset;
        prev = cp;
    }
    close_run();

    std::ostringstream out;
    out << "// Generated by tools/pinyin_table_gen.cpp from " << argv[1] << ". Do not edit.\n"
        << "#include \"infra/searchkeys/table.h\"\n\n"
        << "namespace tellam::infra::searchkeys::table {\n\n"
        << "const char kSyllables[][kMaxReading + 1] = {\n";
    for (const auto& s : syllables) out << "    \"" << s << "\",\n";
    out << "};\nconst size_t kSyllableCount = " << syllables.size() << ";\n\n"
        << "const Run kRuns[] = {\n" << runs.str() << "};\n"
        << "const size_t kRunCount = " << run_count << ";\n\n"
        << "const uint16_t kReadings[] = {\n" << indexes.str() << "\n};\n\n"
        << "}  // namespace tellam::infra::searchkeys::table\n";

    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << out.str();
        if (!f.flush()) Die("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) Die(std::string("cannot write ") + argv[2]);
    return 0;
}
