#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/windowsize/window_size_manager.h"
#include "host/windowsize/sized_window.h"

namespace tellam::host::windowsize {

// The size fields of a window's creation options; any options type with
// these members (the shell's own) can be restored into.
struct WindowOptions {
    int Width = 0;
    int Height = 0;
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;  // 0: no maximum
    int MaxHeight = 0;
};

template <class O>
concept SizeOptions = requires(O o) {
    { o.Width } -> std::convertible_to<int>;
    { o.Height } -> std::convertible_to<int>;
    { o.MinWidth } -> std::convertible_to<int>;
    { o.MinHeight } -> std::convertible_to<int>;
    { o.MaxWidth } -> std::convertible_to<int>;
    { o.MaxHeight } -> std::convertible_to<int>;
};

// The options' width and height replaced by the size remembered under
// `key`, each side raised to its minimum and lowered to its maximum (when
// one is set); a side remembered as 0 or less, or no size at all, leaves
// that side as it is.
WindowOptions RestoreWindowSize(const std::shared_ptr<WindowSizeManager>& manager, std::string_view key, WindowOptions opts);

template <SizeOptions O>
    requires(!std::is_same_v<O, WindowOptions>)
O RestoreWindowSize(const std::shared_ptr<WindowSizeManager>& manager, std::string_view key, O opts) {
    WindowOptions r = RestoreWindowSize(
        manager, key, WindowOptions{opts.Width, opts.Height, opts.MinWidth, opts.MinHeight, opts.MaxWidth, opts.MaxHeight});
    opts.Width = r.Width;
    opts.Height = r.Height;
    return opts;
}

// Whether a size read from a window is worth remembering: both sides at
// least 1 and at least the floors that are set (greater than 0).
bool ShouldRecordSize(int width, int height, int minWidth, int minHeight);

// Records the window's normal size under `key` after each resize; a
// maximised, full-screen or minimised window records nothing, so the last
// normal size stays remembered.
void RememberWindowSize(std::shared_ptr<WindowSizeManager> manager, std::string key, SizedWindow& window);

// As RememberWindowSize, but a size below either floor is not recorded.
void RememberWindowSizeFloored(std::shared_ptr<WindowSizeManager> manager, std::string key, SizedWindow& window,
                               int minWidth, int minHeight);

}  // namespace tellam::host::windowsize
