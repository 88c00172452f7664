#include "infra/validator/typescript.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tellam::infra::validator {
namespace {

struct Colour {
    Colour() = default;
    explicit Colour(std::string_view text) : text_(text) {}
    const std::string& str() const { return text_; }
    static constexpr std::array<std::string_view, 2> kValues{"red", "sea-green"};

private:
    std::string text_;
};

struct Size {
    Size() = default;
    explicit Size(std::string_view text) : text_(text) {}
    const std::string& str() const { return text_; }
    static constexpr std::array<std::string_view, 2> kValues{"s", "m"};

private:
    std::string text_;
};

struct Tag {
    std::string Label;

    static constexpr auto Schema() { return Record<Tag>("Tag", Field("Label", &Tag::Label, "label")); }
};

struct Named {
    std::string Name;

    static constexpr auto Schema() { return Record<Named>("Named", Field("Name", &Named::Name, "name", "required")); }
};

struct Item : Named {
    std::uint64_t ID = 0;
    std::optional<Colour> Tint;
    std::vector<Size> Sizes;
    std::vector<std::optional<Tag>> Tags;
    std::chrono::system_clock::time_point At{};
    bool Hidden = false;
    std::string Secret;
    std::string Legacy;

    static constexpr auto Schema() {
        using R = Item;
        return Record<R>("Item", Field("ID", &R::ID, "id"), Embed<Named>("Named"), Field("Tint", &R::Tint, "tint"),
                         Field("Sizes", &R::Sizes, "sizes"), Field("Tags", &R::Tags, "tags"),
                         Field("At", &R::At, "at"), Field("Hidden", &R::Hidden, "is-hidden"),
                         Field("Secret", &R::Secret, "-"), Field("Legacy", &R::Legacy, ""));
    }
};

struct ItemForm {
    Colour Tint{""};
    std::optional<std::vector<std::uint64_t>> IDs;
    Tag First;
    Named Owner;

    static constexpr auto Schema() {
        using R = ItemForm;
        return Record<R>("ItemForm", Field("Tint", &R::Tint, "tint", "required,oneof"),
                         Field("IDs", &R::IDs, "ids", "omitempty,dive,required"), Field("First", &R::First, "first"),
                         Field("Owner", &R::Owner, "owner"));
    }
};

TEST(TypeScriptTypes, AnswersRequestsAndEnumerationsFromTheDeclarations) {
    TypeScriptTypes ts;
    ts.Enum<Colour>("Colour");
    ts.Request<ItemForm>();
    ts.Answer<Item>();
    EXPECT_EQ(ts.Text(), R"(// The program's answers and requests as the pages see them. Written by the build from the
// records' declarations; do not edit.

export type Colour = "red" | "sea-green";

export interface ItemForm {
  tint: Colour;
  ids?: number[] | null;
  first?: Tag;
  owner?: Named;
}

export interface Tag {
  label: string;
}

export interface Named {
  name: string;
}

export interface Item {
  id: number;
  name: string;
  tint: Colour | null;
  sizes: ("s" | "m")[];
  tags: (Tag | null)[];
  at: string;
  "is-hidden": boolean;
  legacy: string;
}
)") << "an answer that reaches a request's record writes it as an answer";
}

struct Badge {
    std::optional<Tag> Award;

    static constexpr auto Schema() {
        return Record<Badge>("Badge", FieldOmittedWhenEmpty("Award", &Badge::Award, "award"));
    }
};

TEST(TypeScriptTypes, AFieldLeftOutWhenEmptyMayBeMissingRatherThanNull) {
    TypeScriptTypes ts;
    ts.Answer<Badge>();
    EXPECT_NE(ts.Text().find("export interface Badge {\n  award?: Tag;\n}"), std::string::npos) << ts.Text();
}

struct OtherTag {
    std::string Text;

    static constexpr auto Schema() { return Record<OtherTag>("Tag", Field("Text", &OtherTag::Text, "text")); }
};

TEST(TypeScriptTypes, TwoRecordsOfOneNameStopTheBuild) {
    TypeScriptTypes ts;
    ts.Answer<Tag>();
    EXPECT_THROW(ts.Answer<OtherTag>(), std::logic_error);

    TypeScriptTypes named;
    named.Enum<Colour>("Tag");
    named.Answer<Tag>();
    EXPECT_THROW(named.Text(), std::logic_error);
}

// A value that names its own page type, as a value read by a reader of its
// own does.
struct Ref {
    std::string Name;
    static constexpr std::string_view kPageType = "{ name: string }";
};

// A bound method's argument and answer: the type the pages write, the records
// it reaches joining the module in their own form.
TEST(TypeScriptTypes, TheTypeOfAMethodsArgumentAndAnswer) {
    TypeScriptTypes ts;
    struct Case {
        std::string got;
        std::string want;
    };
    for (const Case& c : {
             Case{ts.RequestType<std::uint64_t>(), "number"},
             Case{ts.RequestType<std::vector<std::string>>(), "string[]"},
             Case{ts.RequestType<ItemForm>(), "ItemForm"},
             Case{ts.RequestType<Ref>(), "{ name: string }"},
             Case{ts.AnswerType<std::optional<Tag>>(), "Tag | null"},
             Case{ts.AnswerType<std::vector<Named>>(), "Named[]"},
         }) {
        EXPECT_EQ(c.got, c.want);
    }
    const std::string text = ts.Text();
    EXPECT_NE(text.find("export interface ItemForm {\n  tint: \"red\" | \"sea-green\";\n"), std::string::npos) << text;
    // Reached from an answer, Named has every field present.
    EXPECT_NE(text.find("export interface Named {\n  name: string;\n}"), std::string::npos) << text;
    // A type the pages cannot be told of stops the build.
    EXPECT_THROW(ts.RequestType<nlohmann::json>(), std::logic_error);
}

// A record that holds a list of its own kind (a tree) is written once, and
// names itself where it recurs.
struct Node {
    std::string Name;
    std::vector<Node> Children;

    static constexpr auto Schema() {
        return Record<Node>("Node", Field("Name", &Node::Name, "name"), Field("Children", &Node::Children, "children"));
    }
};

TEST(TypeScriptTypes, ARecordThatHoldsItsOwnKindNamesItself) {
    TypeScriptTypes ts;
    EXPECT_EQ(ts.AnswerType<Node>(), "Node");
    EXPECT_NE(ts.Text().find("export interface Node {\n  name: string;\n  children: Node[];\n}"), std::string::npos)
        << ts.Text();
}

}  // namespace
}  // namespace tellam::infra::validator
