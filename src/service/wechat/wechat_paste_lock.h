#pragma once

#include <mutex>

namespace tellam::service {

// The one lock of everything that puts a text on the clipboard for WeChat:
// a checkout paste holds it from setting the clipboard until the client has
// fetched the text after Ctrl+V, and the checkout's copy of the member's
// WeChat ID and message takes it too. On X11 the client fetches the
// clipboard only when it pastes, so without it two checkouts close together
// could paste one member's text into another member's chat.
std::mutex& WechatPasteMu();

}  // namespace tellam::service
