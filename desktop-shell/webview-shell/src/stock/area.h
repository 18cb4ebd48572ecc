// What the stock areas share: the window or webview a call names, and the shapes in which
// pages receive sizes, positions and monitors.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vumak/shell/app.h"
#include "vumak/shell/args.h"
#include "vumak/shell/channel.h"
#include "vumak/shell/resources.h"
#include "vumak/shell/stock.h"

namespace vumak::shell::stock {

// The window whose webview made the call.
std::expected<Window, std::string> calling_window(const Invoke& call);
// The window labelled by the call's `label` argument, or the calling window without one.
// `kind` names what the label names in the error text ("window" or "webview").
std::expected<Window, std::string> target_window(const Invoke& call,
                                                 std::string_view kind = "window");

// "unknown resource id: " + id.
std::string unknown_resource_text(std::uint64_t id);

// The resource table of the webview that made the call.
std::expected<ResourceTable*, std::string> resources_of(const Invoke& call);

// The caller's resource `rid` as a T; `not_a` ends the error text for another kind of
// resource ("resource 3 is " + not_a).
template <class T>
std::expected<std::shared_ptr<T>, std::string> resource_of(const Invoke& call, std::uint64_t rid,
                                                           std::string_view not_a) {
  auto table = resources_of(call);
  if (!table) return std::unexpected(table.error());
  auto resource = (*table)->get(rid);
  if (!resource) return std::unexpected(unknown_resource_text(rid));
  auto typed = std::dynamic_pointer_cast<T>(resource);
  if (!typed)
    return std::unexpected("resource " + std::to_string(rid) + " is " + std::string(not_a));
  return typed;
}

Json size_json(PhysicalSize size);
Json position_json(PhysicalPosition position);
Json monitor_json(const Monitor& monitor);
Json monitor_json(const std::optional<Monitor>& monitor);  // null for none

// A shell result as an answer: the value as JSON, or the failure's text.
template <class T, class F>
StockAnswer answer(std::expected<T, Error> result, F&& to_json) {
  if (!result) return std::unexpected(std::move(result.error().message));
  return std::forward<F>(to_json)(std::move(*result));
}
template <class T>
StockAnswer answer(std::expected<T, Error> result) {
  return answer(std::move(result), [](T value) { return Json(std::move(value)); });
}
inline StockAnswer answer(std::expected<void, Error> result) {
  if (!result) return std::unexpected(std::move(result.error().message));
  return Json(nullptr);
}

}  // namespace vumak::shell::stock
