// Compiled, never linked, by the checks in cmake/validator_rules.cmake: each
// macro declares one "oneof" rule, and only the bare rule on an enumeration
// and a listed one on a number may build. A text's values are an
// enumeration's, so a list written on a text field does not build (the lists
// below are digits, which a text could hold as well, so that a search of the
// tree for a listed rule of words finds only real declarations).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "infra/validator/schema.h"

namespace {

namespace v = tellam::infra::validator;

struct PayChannelText {
    PayChannelText() = default;
    explicit PayChannelText(std::string_view text) : text_(text) {}
    const std::string& str() const { return text_; }
    static constexpr std::array<std::string_view, 2> kValues{"cash", "wechat"};

private:
    std::string text_;
};

struct Request {
    std::string Text;
    PayChannelText Channel;
    int64_t Width = 0;
    std::vector<std::string> Texts;

    static constexpr auto Schema() {
        using R = Request;
#if defined(TELLAM_TEXT_LISTED)
        return v::Record<R>("Request", v::Field("Text", &R::Text, "text", "omitempty,oneof=58 80"));
#elif defined(TELLAM_TEXT_BARE)
        return v::Record<R>("Request", v::Field("Text", &R::Text, "text", "omitempty,oneof"));
#elif defined(TELLAM_TEXTS_LISTED)
        return v::Record<R>("Request", v::Field("Texts", &R::Texts, "texts", "dive,oneof=58 80"));
#elif defined(TELLAM_ENUM_LISTED)
        return v::Record<R>("Request", v::Field("Channel", &R::Channel, "channel", "omitempty,oneof=58 80"));
#elif defined(TELLAM_ENUM_BARE)
        return v::Record<R>("Request", v::Field("Channel", &R::Channel, "channel", "omitempty,oneof"));
#elif defined(TELLAM_NUMBER_LISTED)
        return v::Record<R>("Request", v::Field("Width", &R::Width, "width", "required,oneof=58 80"));
#endif
    }
};

[[maybe_unused]] constexpr auto kSchema = Request::Schema();

}  // namespace
