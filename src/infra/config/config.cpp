#include "infra/config/config.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

#include <fmt/format.h>

#include "base/duration.h"
#include "infra/sysinfo/paths.h"
#include "platform/fs/atomic_file.h"
#include "tellam/build_info.h"

namespace tellam::infra::config {
namespace {

using json = nlohmann::json;

std::string Fold(std::string_view key) {
    std::string out(key);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> Split(const std::string& key) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t dot = key.find('.', start);
        out.push_back(key.substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return out;
}

// Sets `value` at the dotted path inside `tree`, turning whatever lies on the
// way into mappings.
void SetPath(json& tree, const std::vector<std::string>& segs, json value) {
    json* cur = &tree;
    for (size_t i = 0; i + 1 < segs.size(); ++i) {
        if (!cur->is_object()) *cur = json::object();
        cur = &(*cur)[segs[i]];
    }
    if (!cur->is_object()) *cur = json::object();
    (*cur)[segs.back()] = std::move(value);
}

const json* Walk(const json& tree, const std::vector<std::string>& segs) {
    const json* cur = &tree;
    for (const auto& s : segs) {
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(s);
        if (it == cur->end()) return nullptr;
        cur = &*it;
    }
    return cur;
}

// Lays `over` onto `base`: mappings merge key by key, anything else replaces.
void DeepMerge(json& base, const json& over) {
    if (!base.is_object() || !over.is_object()) {
        base = over;
        return;
    }
    for (auto it = over.begin(); it != over.end(); ++it) {
        auto found = base.find(it.key());
        if (found == base.end()) {
            base[it.key()] = it.value();
        } else {
            DeepMerge(*found, it.value());
        }
    }
}

json ToJson(const Config::Value& v) {
    return std::visit(
        [](const auto& x) -> json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Config::StringMap>) {
                json obj = json::object();
                for (const auto& [k, val] : x) SetPath(obj, Split(Fold(k)), val);
                return obj;
            } else {
                return json(x);
            }
        },
        v);
}

// The settings every installation has, with the values a new "config.yaml"
// receives.
const json& Defaults() {
    static const json tree = [] {
        const auto DefaultUpdateURL = [] { return fmt::format("https://{}/tellam/stable.json", build::kUpdateHost); };
        const std::vector<std::pair<std::string_view, json>> table = {
#define TELLAM_SETTING_DEFAULT(name, key_path, kind_, value) {keys::name.path, ToJson(Config::Value(kind::kind_(value)))},
            TELLAM_WRITTEN_SETTINGS(TELLAM_SETTING_DEFAULT)
#undef TELLAM_SETTING_DEFAULT
        };
        json t = json::object();
        for (const auto& [key, value] : table) SetPath(t, Split(Fold(key)), value);
        return t;
    }();
    return tree;
}

std::optional<std::string> EnvFor(const std::string& folded_key) {
    std::string name = "TELLAM_";
    for (char c : folded_key) {
        name += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const char* v = std::getenv(name.c_str());
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
}

std::string Trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

std::optional<int64_t> ParseInt(std::string_view text) {
    std::string s = Trim(text);
    std::string_view v = s;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    int64_t out = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (ec != std::errc() || ptr != v.data() + v.size()) return std::nullopt;
    return out;
}

std::optional<bool> ParseBool(std::string_view text) {
    std::string s = Fold(Trim(text));
    if (s == "true" || s == "t" || s == "1" || s == "yes" || s == "y" || s == "on") return true;
    if (s == "false" || s == "f" || s == "0" || s == "no" || s == "n" || s == "off") return false;
    return std::nullopt;
}

std::string AsText(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    if (v.is_number()) return v.dump();
    return {};
}

void Flatten(const json& obj, const std::string& prefix, Config::StringMap& out) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (it.value().is_object()) {
            Flatten(it.value(), prefix + it.key() + ".", out);
        } else {
            out[prefix + it.key()] = AsText(it.value());
        }
    }
}

// File scalars carry no type of their own; a record read whole gets them in
// the form YAML would give them (yes/no, whole numbers, else text).
json Typed(const json& v) {
    if (v.is_object() || v.is_array()) {
        json out = v.is_object() ? json::object() : json::array();
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (v.is_object()) {
                out[it.key()] = Typed(it.value());
            } else {
                out.push_back(Typed(it.value()));
            }
        }
        return out;
    }
    if (!v.is_string()) return v;
    const auto& s = v.get_ref<const std::string&>();
    if (s == "true" || s == "True" || s == "TRUE") return true;
    if (s == "false" || s == "False" || s == "FALSE") return false;
    if (auto n = ParseInt(s); n && Trim(s) == s) return *n;
    return v;
}

// How many nodes a configuration file may hold once its aliases are
// followed. A real file has a few hundred; an alias stands for the whole node
// it names, so a few hundred bytes of aliases of aliases stand for billions
// of nodes, and reading them out would take minutes and all the memory there
// is before the start could even report a failure.
constexpr std::size_t kMaxYamlNodes = 100'000;

// YAML as read from the file, with every mapping key folded to lower case so
// that keys match without regard to case. Scalars stay text. `budget` counts
// down the nodes still allowed.
Result<json> FromYaml(const YAML::Node& node, std::size_t& budget) {
    if (budget == 0) return Fail(fmt::format("展开别名后超过 {} 个节点，文件可能已损坏", kMaxYamlNodes));
    --budget;
    if (node.IsMap()) {
        json obj = json::object();
        for (const auto& kv : node) {
            if (!kv.first.IsScalar()) {
                const auto& m = kv.first.Mark();
                return Fail(fmt::format("第 {} 行第 {} 列：键必须是文本", m.line + 1, m.column + 1));
            }
            json child = TL_TRY(FromYaml(kv.second, budget));
            std::string key = Fold(kv.first.Scalar());
            auto found = obj.find(key);
            if (found == obj.end()) {
                obj[key] = std::move(child);
            } else {
                DeepMerge(*found, child);
            }
        }
        return obj;
    }
    if (node.IsSequence()) {
        json arr = json::array();
        for (const auto& item : node) arr.push_back(TL_TRY(FromYaml(item, budget)));
        return arr;
    }
    if (node.IsScalar()) return json(node.Scalar());
    return json("");
}

Result<json> ParseFile(const std::string& text, const std::filesystem::path& file) {
    const std::string context = fmt::format("配置文件格式错误（{}）", file.string());
    YAML::Node root;
    try {
        root = YAML::Load(text);
    } catch (const YAML::ParserException& e) {
        // The parser's own words ("end of sequence flow not found") are for
        // the log; the shop owner is shown where to look.
        return Fail(Error::WithDetail(
            fmt::format("{}：第 {} 行第 {} 列不符合 YAML 格式", context, e.mark.line + 1, e.mark.column + 1), e.msg));
    } catch (const YAML::Exception& e) {
        return Fail(Error::WithDetail(context + "：内容不符合 YAML 格式", e.what()));
    }
    if (root.IsNull()) return json::object();
    if (!root.IsMap()) return Fail(context + "：顶层必须是键值映射");
    std::size_t budget = kMaxYamlNodes;
    auto tree = FromYaml(root, budget);
    if (!tree) return Fail(Error::Wrap(context, tree.error()));
    return tree;
}

void Emit(YAML::Emitter& out, const json& v) {
    if (v.is_object()) {
        if (v.empty()) out << YAML::Flow;
        out << YAML::BeginMap;
        for (auto it = v.begin(); it != v.end(); ++it) {
            out << YAML::Key << it.key() << YAML::Value;
            Emit(out, it.value());
        }
        out << YAML::EndMap;
    } else if (v.is_array()) {
        if (v.empty()) out << YAML::Flow;
        out << YAML::BeginSeq;
        for (const auto& item : v) Emit(out, item);
        out << YAML::EndSeq;
    } else if (v.is_boolean()) {
        out << v.get<bool>();
    } else if (v.is_number_integer()) {
        out << static_cast<long long>(v.get<int64_t>());
    } else if (v.is_null()) {
        out << YAML::Null;
    } else {
        out << AsText(v);
    }
}

std::string ToYaml(const json& tree) {
    YAML::Emitter out;
    Emit(out, tree);
    std::string text = out.c_str();
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

}  // namespace

struct Config::State {
    std::filesystem::path file;
    // The file as read at opening; never changes afterwards.
    json fileTree;

    mutable std::shared_mutex mu;
    // Values set during this run, by folded key. No key is a prefix of
    // another: setting a key replaces whatever was set below it or above it.
    std::map<std::string, json> saved;

    // Serialises rewrites so that the last file written holds the latest values.
    std::mutex saveMu;

    void SetLocked(const std::string& key, json value);

    // What the values set during the run decide for `key`: nullopt when they
    // say nothing; an empty inner value when a value set above the key hides
    // it (a mapping set whole without this entry, or a plain value).
    std::optional<std::optional<json>> SavedLookup(const std::string& key) const {
        if (auto it = saved.find(key); it != saved.end()) return std::optional<json>(it->second);
        for (size_t dot = key.find('.'); dot != std::string::npos; dot = key.find('.', dot + 1)) {
            auto it = saved.find(key.substr(0, dot));
            if (it == saved.end()) continue;
            if (const json* f = Walk(it->second, Split(key.substr(dot + 1)))) return std::optional<json>(*f);
            return std::optional<json>();
        }
        return std::nullopt;
    }

    // Values set during the run for keys below `key`.
    std::vector<std::pair<std::string, const json*>> SavedBelow(const std::string& key) const {
        std::vector<std::pair<std::string, const json*>> out;
        const std::string prefix = key + ".";
        for (auto it = saved.lower_bound(prefix); it != saved.end() && it->first.starts_with(prefix); ++it) {
            out.emplace_back(it->first.substr(prefix.size()), &it->second);
        }
        return out;
    }

    std::optional<json> Resolve(std::string_view raw_key) const {
        const std::string key = Fold(raw_key);
        std::shared_lock lock(mu);
        if (auto decided = SavedLookup(key)) return *decided;
        std::optional<json> base;
        if (auto env = EnvFor(key)) {
            base = json(*env);
        } else {
            const auto segs = Split(key);
            if (const json* f = Walk(fileTree, segs)) {
                base = *f;
            } else if (const json* d = Walk(Defaults(), segs)) {
                base = *d;
            }
        }
        auto below = SavedBelow(key);
        if (below.empty()) return base;
        if (!base || !base->is_object()) base = json::object();
        for (const auto& [sub, value] : below) SetPath(*base, Split(sub), *value);
        return base;
    }

    // Every known key with its value as the file should hold it: defaults,
    // then the file, then what was set during the run. Environment values
    // are left out on purpose: they may carry secrets meant to stay out of
    // the file, and they do not outlive the process that saw them.
    json FileContent() const {
        json tree = Defaults();
        std::shared_lock lock(mu);
        DeepMerge(tree, fileTree);
        for (const auto& [key, value] : saved) SetPath(tree, Split(key), value);
        return tree;
    }
};

Config::Config(std::unique_ptr<State> state) : state_(std::move(state)) {}
Config::~Config() = default;

Result<std::shared_ptr<Config>> Config::Open(const std::filesystem::path& file) {
    auto state = std::make_unique<State>();
    state->file = file;
    auto text = platform::fs::ReadFile(file);
    if (!text && platform::fs::IsNotFound(text.error())) {
        // First start: write every default so the operator finds the full set.
        if (file.has_parent_path()) {
            if (auto st = platform::fs::EnsureDir(file.parent_path()); !st) {
                return Fail(Error::Wrap("创建配置文件失败", st.error()));
            }
        }
        if (auto st = platform::fs::WriteFileAtomic(file, ToYaml(Defaults()), platform::fs::FileMode::Private);
            !st) {
            return Fail(Error::Wrap("创建配置文件失败", st.error()));
        }
        text = platform::fs::ReadFile(file);
    }
    if (!text) return Fail(Error::Wrap(fmt::format("读取配置文件失败（{}）", file.string()), text.error()));
    state->fileTree = TL_TRY(ParseFile(*text, file));
    return std::shared_ptr<Config>(new Config(std::move(state)));
}

std::string Config::GetString(std::string_view key) const {
    auto v = state_->Resolve(key);
    return v ? AsText(*v) : std::string();
}

bool Config::GetBool(std::string_view key) const {
    auto v = state_->Resolve(key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number_integer()) return v->get<int64_t>() != 0;
    if (v->is_string()) return ParseBool(v->get_ref<const std::string&>()).value_or(false);
    return false;
}

int64_t Config::GetInt(std::string_view key) const {
    auto v = state_->Resolve(key);
    if (!v) return 0;
    if (v->is_number_integer()) return v->get<int64_t>();
    if (v->is_string()) return ParseInt(v->get_ref<const std::string&>()).value_or(0);
    return 0;
}

std::chrono::nanoseconds Config::GetDuration(std::string_view key) const {
    auto v = state_->Resolve(key);
    if (!v || !v->is_string()) return std::chrono::nanoseconds(0);
    return base::ParseDuration(Trim(v->get_ref<const std::string&>())).value_or(std::chrono::nanoseconds(0));
}

Config::StringMap Config::GetStringMap(std::string_view key) const {
    StringMap out;
    auto v = state_->Resolve(key);
    if (v && v->is_object()) Flatten(*v, "", out);
    return out;
}

bool Config::IsSet(std::string_view key) const { return state_->Resolve(key).has_value(); }

Result<std::optional<nlohmann::json>> Config::GetTree(std::string_view key) const {
    auto v = state_->Resolve(key);
    if (!v) return std::optional<nlohmann::json>();
    if (!v->is_object()) return Fail(fmt::format("配置项 {} 应为键值映射", Fold(key)));
    return std::optional<nlohmann::json>(Typed(*v));
}

void Config::State::SetLocked(const std::string& key, json value) {
    // A key below one set during the run becomes part of that value, which
    // stays one mapping set whole.
    for (size_t dot = key.find('.'); dot != std::string::npos; dot = key.find('.', dot + 1)) {
        auto it = saved.find(key.substr(0, dot));
        if (it == saved.end()) continue;
        if (!it->second.is_object()) it->second = json::object();
        SetPath(it->second, Split(key.substr(dot + 1)), std::move(value));
        return;
    }
    const std::string prefix = key + ".";
    for (auto it = saved.lower_bound(prefix); it != saved.end() && it->first.starts_with(prefix);) {
        it = saved.erase(it);
    }
    saved[key] = std::move(value);
}

void Config::Set(std::string_view key, Value value) {
    json v = ToJson(value);
    std::unique_lock lock(state_->mu);
    state_->SetLocked(Fold(key), std::move(v));
}

Status Config::Save() {
    std::lock_guard save_lock(state_->saveMu);
    const std::string text = ToYaml(state_->FileContent());
    if (auto st = platform::fs::WriteFileAtomic(state_->file, text, platform::fs::FileMode::Private); !st) {
        return Fail(Error::Wrap("保存配置文件失败", st.error()));
    }
    return Ok();
}

Status Config::SaveGroup(const std::vector<Assignment>& values) {
    std::vector<std::pair<std::string, Value>> pairs;
    pairs.reserve(values.size());
    for (const auto& a : values) pairs.emplace_back(a.key, a.value);
    return SaveGroup(pairs);
}

Status Config::SaveGroup(const std::vector<std::pair<std::string, Value>>& values) {
    {
        // Readers see the whole group or none of it.
        std::unique_lock lock(state_->mu);
        for (const auto& [key, value] : values) state_->SetLocked(Fold(key), ToJson(value));
    }
    return Save();
}

const std::filesystem::path& Config::File() const { return state_->file; }

Result<std::shared_ptr<Config>> New() { return Config::Open(sysinfo::DataDir() / "config.yaml"); }

}  // namespace tellam::infra::config
