/*
 * Translates a dotted path of record field names into the matching path of JSON keys. Past the
 * first segment, each one is split from its index suffix and looked up in the current record, and
 * the record behind the field found serves the next segment. Once there is no record left to look
 * in, segments are copied as written.
 */
#include "infra/validator/json_path.h"

#include "base/text.h"

namespace tellam::infra::validator {

namespace {


// Fields of embedded records count as the record's own; a field declared
// directly wins over one promoted from an embedded record.
const FieldInfo* FindField(const RecordInfo& record, std::string_view name) {
    for (const FieldInfo& f : record.fields) {
        if (f.name == name) return &f;
    }
    // Depth first in declaration order: the first embedded record that yields the name wins,
    // however deep the match lies.
    for (const FieldInfo& f : record.fields) {
        if (!f.embedded || f.record == nullptr) continue;
        if (const RecordInfo* inner = f.record()) {
            if (const FieldInfo* found = FindField(*inner, name)) return found;
        }
    }
    return nullptr;
}

}  // namespace

std::pair<std::string_view, std::string_view> CutIndexSuffix(std::string_view segment) {
    std::size_t bracket = segment.find('[');
    if (bracket == std::string_view::npos) return {segment, {}};
    return {segment.substr(0, bracket), segment.substr(bracket)};
}

bool HasJsonName(const FieldInfo& field) { return !field.key.empty() && field.key != "-"; }

std::string JsonKey(std::string_view name, std::string_view key) {
    return !key.empty() && key != "-" ? std::string(key) : base::AsciiLower(name);
}

std::string JsonName(const FieldInfo& field) { return JsonKey(field.name, field.key); }

std::string JsonFieldPath(const RecordInfo& record, std::string_view path) {
    std::vector<std::string_view> segments;
    for (std::string_view rest = path;;) {
        std::size_t dot = rest.find('.');
        segments.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }

    std::vector<std::string> parts;
    const RecordInfo* current = &record;
    // Segment 0 is the record's own name, which has no place in the JSON path.
    for (std::size_t i = 1; i < segments.size(); ++i) {
        std::string_view segment = segments[i];
        if (current == nullptr) {
            parts.emplace_back(segment);
            continue;
        }
        auto [name, suffix] = CutIndexSuffix(segment);
        const FieldInfo* field = FindField(*current, name);
        if (field == nullptr) {
            parts.emplace_back(segment);
            current = nullptr;
            continue;
        }
        // An embedded record without a key adds no level to the JSON, so its segment is dropped,
        // though the walk still moves into it.
        if (!(field->embedded && !HasJsonName(*field))) {
            parts.push_back(JsonName(*field) + std::string(suffix));
        }
        current = field->record != nullptr ? field->record() : nullptr;
    }

    // A path of just the record name, such as "Request", leaves no parts and comes back unchanged.
    if (parts.empty()) return std::string(path);
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '.';
        out += parts[i];
    }
    return out;
}

}  // namespace tellam::infra::validator
