#pragma once

#include <fmt/format.h>

#include <memory>
#include <string_view>
#include <utility>

#include "app/trace.h"
#include "base/error.h"

namespace tellam::app {

// A component made on first need and shared by everyone who asks for it.
template <class T>
class Lazy {
public:
    template <class F>
    Result<std::shared_ptr<T>> Get(Trace& trace, std::string_view name, F&& make) {
        if (value_) return value_;
        std::shared_ptr<T> made = TL_TRY(make());
        value_ = std::move(made);
        trace.Add(fmt::format("build {}", name));
        return value_;
    }
    const std::shared_ptr<T>& Value() const { return value_; }

private:
    std::shared_ptr<T> value_;
};

// The constructor's own failure, named after it.
template <class T>
Result<T> Named(std::string_view name, Result<T> made) {
    if (!made) return Fail(Error::Wrap(fmt::format("{} 失败", name), made.error()));
    return made;
}

// Makes `r` (a component a step needs, but does not use itself) or passes its failure on.
template <class T>
Status Need(const Result<T>& r) {
    if (!r) return Fail(r.error());
    return Ok();
}

}  // namespace tellam::app
