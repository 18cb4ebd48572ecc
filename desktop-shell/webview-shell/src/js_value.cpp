#include "js_value.h"

#include <glib.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "vumak/shell/gobject.h"

namespace vumak::shell {
namespace {

struct StrvFree {
  void operator()(char** p) const { g_strfreev(p); }
};

constexpr double max_exact_integer = 9007199254740992.0;  // 2^53

// The whole string, NUL characters included.
std::string take_string(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (bytes == nullptr) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data != nullptr ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

Json number(double d) {
  if (!std::isfinite(d)) return nullptr;
  if (d == std::trunc(d) && std::fabs(d) <= max_exact_integer) {
    if (d >= 0) return static_cast<std::uint64_t>(d);
    return static_cast<std::int64_t>(d);
  }
  return d;
}

// Status of a conversion: false once the depth limit was passed.
bool convert(JSCValue* value, int depth, Json& out) {
  if (jsc_value_is_undefined(value) || jsc_value_is_null(value)) {
    out = nullptr;
    return true;
  }
  if (jsc_value_is_boolean(value)) {
    out = jsc_value_to_boolean(value) != FALSE;
    return true;
  }
  if (jsc_value_is_number(value)) {
    out = number(jsc_value_to_double(value));
    return true;
  }
  if (jsc_value_is_string(value)) {
    out = take_string(value);
    return true;
  }
  if (depth >= max_payload_depth) return false;
  if (jsc_value_is_array(value)) {
    auto length_value = adopt(jsc_value_object_get_property(value, "length"));
    const auto length = static_cast<std::uint32_t>(jsc_value_to_double(length_value.get()));
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    items.reserve(length);
    for (std::uint32_t i = 0; i < length; ++i) {
      auto item = adopt(jsc_value_object_get_property_at_index(value, i));
      Json converted;
      if (!convert(item.get(), depth + 1, converted)) return false;
      items.push_back(std::move(converted));
    }
    return true;
  }
  if (jsc_value_is_function(value)) {
    out = nullptr;
    return true;
  }
  out = Json::object();
  std::unique_ptr<char*, StrvFree> names(jsc_value_object_enumerate_properties(value));
  if (!names) return true;
  for (char** name = names.get(); *name != nullptr; ++name) {
    auto member = adopt(jsc_value_object_get_property(value, *name));
    if (jsc_value_is_undefined(member.get()) || jsc_value_is_function(member.get())) continue;
    Json converted;
    if (!convert(member.get(), depth + 1, converted)) return false;
    out[*name] = std::move(converted);
  }
  return true;
}

}  // namespace

std::expected<Json, std::string> json_from_js(JSCValue* value) {
  Json out;
  if (!convert(value, 0, out)) {
    return std::unexpected("the arguments nest deeper than " + std::to_string(max_payload_depth) +
                           " levels");
  }
  return out;
}

JSCValue* js_from_json(JSCContext* context, const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return jsc_value_new_boolean(context, value.get<bool>() ? TRUE : FALSE);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return jsc_value_new_number(context, value.get<double>());
    case Json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      if (text.find('\0') == std::string::npos) return jsc_value_new_string(context, text.c_str());
      GBytes* bytes = g_bytes_new(text.data(), text.size());
      JSCValue* string = jsc_value_new_string_from_bytes(context, bytes);
      g_bytes_unref(bytes);
      return string;
    }
    case Json::value_t::array: {
      GPtrArray* items = g_ptr_array_new_full(static_cast<guint>(value.size()), g_object_unref);
      for (const Json& item : value) g_ptr_array_add(items, js_from_json(context, item));
      JSCValue* array = jsc_value_new_array_from_garray(context, items);
      g_ptr_array_unref(items);
      return array;
    }
    case Json::value_t::object: {
      JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
      for (const auto& [name, member] : value.items()) {
        auto converted = adopt(js_from_json(context, member));
        jsc_value_object_set_property(object, name.c_str(), converted.get());
      }
      return object;
    }
    default:
      return jsc_value_new_null(context);
  }
}

std::expected<std::string, std::string> bytes_from_latin1(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::unexpected("the bytes are not a string");
  GBytes* utf8 = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* p = static_cast<const unsigned char*>(g_bytes_get_data(utf8, &size));
  std::string bytes;
  bytes.reserve(size);
  bool ok = true;
  for (gsize i = 0; i < size; ++i) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < size && (p[i + 1] & 0xC0) == 0x80) {
      bytes.push_back(static_cast<char>(((c & 0x03) << 6) | (p[i + 1] & 0x3F)));
      ++i;
    } else {
      ok = false;
      break;
    }
  }
  g_bytes_unref(utf8);
  if (!ok) return std::unexpected("the bytes hold a code point above 255");
  return bytes;
}

}  // namespace vumak::shell
