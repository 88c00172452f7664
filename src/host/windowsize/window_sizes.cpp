/*
 * Carries a window's size from one run to the next through a shared WindowSizeManager. On the way
 * in, the stored sides replace those in the creation options after being fitted to the limits; on
 * the way out, a resize hook filters the current size and hands it to the manager under the same
 * key. A null manager turns both directions off.
 */
#include "host/windowsize/window_sizes.h"

#include <algorithm>

namespace tellam::host::windowsize {
namespace {

// The maximum is applied last, so it wins over a larger minimum: stored 500 with min 800 and max
// 700 becomes 800, then 700.
void RestoreSide(int stored, int& side, int min, int max) {
    if (stored <= 0) return;
    side = std::max(stored, min);
    if (max > 0 && max < side) side = max;
}

}  // namespace

WindowOptions RestoreWindowSize(const std::shared_ptr<WindowSizeManager>& manager, std::string_view key, WindowOptions opts) {
    if (!manager) return opts;
    auto stored = manager->Lookup(key);
    if (!stored) return opts;
    RestoreSide(stored->Width, opts.Width, opts.MinWidth, opts.MaxWidth);
    RestoreSide(stored->Height, opts.Height, opts.MinHeight, opts.MaxHeight);
    return opts;
}

bool ShouldRecordSize(int width, int height, int minWidth, int minHeight) {
    if (width < 1 || height < 1) return false;
    if (minWidth > 0 && width < minWidth) return false;
    if (minHeight > 0 && height < minHeight) return false;
    return true;
}

void RememberWindowSize(std::shared_ptr<WindowSizeManager> manager, std::string key, SizedWindow& window) {
    // Floors of 0 switch the floor checks off.
    RememberWindowSizeFloored(std::move(manager), std::move(key), window, 0, 0);
}

void RememberWindowSizeFloored(std::shared_ptr<WindowSizeManager> manager, std::string key, SizedWindow& window,
                               int minWidth, int minHeight) {
    if (!manager) return;
    // The window owns the hook, so the reference outlives every call of it.
    window.OnResized([manager = std::move(manager), key = std::move(key), &window, minWidth, minHeight] {
        if (window.IsMaximised() || window.IsFullscreen() || window.IsMinimised()) return;
        Size s = window.CurrentSize();
        if (ShouldRecordSize(s.Width, s.Height, minWidth, minHeight)) manager->Record(key, s.Width, s.Height);
    });
}

}  // namespace tellam::host::windowsize
