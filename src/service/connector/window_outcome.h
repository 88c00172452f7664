#pragma once

#include <string_view>

#include "infra/connector/window_records.h"

namespace tellam::service {

// What the AI client's user is told once the window of a request is open:
// the window by its Chinese name and what to do in it.
infra::connector::WindowResult WindowOutcome(const infra::connector::WindowRequest& req);
infra::connector::WindowResult MainPageOutcome(const infra::connector::MainPageRequest& req);

// The main window's pages whose "create" action opens their new-record form.
bool IsCreateFormPage(std::string_view page);

}  // namespace tellam::service
