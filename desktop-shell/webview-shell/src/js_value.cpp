#include "js_value.h"

#include <glib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "vumak/shell/gobject.h"

namespace vumak::shell {
namespace {

struct StrvFree {
  void operator()(char** p) const { g_strfreev(p); }
};

constexpr double max_exact_integer = 9007199254740992.0;  // 2^53

Json number(double d) {
  if (!std::isfinite(d)) return nullptr;
  if (d == std::trunc(d) && std::fabs(d) <= max_exact_integer) {
    if (d >= 0) return static_cast<std::uint64_t>(d);
    return static_cast<std::int64_t>(d);
  }
  return d;
}

// One conversion: every value it reaches is paid for from the budget before it is read, so
// that neither a stated length nor aliased members make it read more.
class Converter {
 public:
  Converter(ValueBudget& budget, std::string_view bytes_marker)
      : budget_(budget), marker_(bytes_marker) {}

  std::expected<Json, std::string> run(JSCValue* value) {
    Json out;
    if (!convert(value, 0, out)) return std::unexpected(std::move(error_));
    return out;
  }

 private:
  bool fail(std::string text) {
    error_ = std::move(text);
    return false;
  }

  bool take_value() {
    if (budget_.values == 0) return fail(too_many_values_text());
    --budget_.values;
    return true;
  }

  bool take_bytes(std::size_t count) {
    if (count > budget_.bytes) return fail(too_many_bytes_text());
    budget_.bytes -= count;
    return true;
  }

  bool threw(JSCValue* from) {
    auto exception = take_exception(from);
    if (!exception) return false;
    return !fail(std::move(*exception));
  }

  // The whole string, NUL characters included.
  bool text(JSCValue* value, std::string& out) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    if (bytes == nullptr) return true;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    const bool paid = take_bytes(size);
    if (paid) out.assign(data != nullptr ? data : "", size);
    g_bytes_unref(bytes);
    return paid;
  }

  bool byte_payload(JSCValue* object, Json& out) {
    auto sent = adopt(jsc_value_object_get_property(object, marker_.c_str()));
    auto data = bytes_from_latin1(sent.get());
    if (!data) return fail(data.error());
    if (!take_bytes(data->size())) return false;
    out = Json::binary(Json::binary_t::container_type(data->begin(), data->end()));
    return true;
  }

  bool convert(JSCValue* value, int depth, Json& out) {
    if (!take_value()) return false;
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
      std::string s;
      if (!text(value, s)) return false;
      out = std::move(s);
      return true;
    }
    if (depth >= max_payload_depth) return fail(too_deep_text());
    if (jsc_value_is_array(value)) return array(value, depth, out);
    if (jsc_value_is_function(value)) {
      out = nullptr;
      return true;
    }
    return object(value, depth, out);
  }

  bool array(JSCValue* value, int depth, Json& out) {
    auto length_value = adopt(jsc_value_object_get_property(value, "length"));
    if (threw(value)) return false;
    const double length = jsc_value_to_double(length_value.get());
    // Every item costs a value, so a length beyond the budget ends here, before anything is
    // reserved or visited.
    if (!(length >= 0 && length <= static_cast<double>(budget_.values)))
      return fail(too_many_values_text());
    const auto count = static_cast<std::uint32_t>(length);
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    items.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      auto item = adopt(jsc_value_object_get_property_at_index(value, i));
      if (threw(value)) return false;
      Json converted;
      if (!convert(item.get(), depth + 1, converted)) return false;
      items.push_back(std::move(converted));
    }
    return true;
  }

  bool object(JSCValue* value, int depth, Json& out) {
    std::unique_ptr<char*, StrvFree> names(jsc_value_object_enumerate_properties(value));
    if (threw(value)) return false;
    out = Json::object();
    if (!names) return true;
    std::size_t count = 0;
    while (names.get()[count] != nullptr) ++count;
    if (count > budget_.values) return fail(too_many_values_text());
    if (count == 1 && !marker_.empty() && marker_ == names.get()[0])
      return byte_payload(value, out);
    for (char** name = names.get(); *name != nullptr; ++name) {
      if (!take_bytes(std::strlen(*name))) return false;
      auto member = adopt(jsc_value_object_get_property(value, *name));
      if (threw(value)) return false;
      if (jsc_value_is_undefined(member.get()) || jsc_value_is_function(member.get())) continue;
      Json converted;
      if (!convert(member.get(), depth + 1, converted)) return false;
      out[*name] = std::move(converted);
    }
    return true;
  }

  ValueBudget& budget_;
  std::string marker_;
  std::string error_;
};

}  // namespace

std::optional<std::string> take_exception(JSCValue* from) {
  // A read that throws (a getter, a proxy's trap) leaves its exception in the context.
  JSCContext* context = jsc_value_get_context(from);
  JSCException* exception = jsc_context_get_exception(context);
  if (exception == nullptr) return std::nullopt;
  std::string text(threw_text);
  const char* message = jsc_exception_get_message(exception);
  text += message != nullptr ? message : "an exception";
  jsc_context_clear_exception(context);
  return text;
}

std::string too_deep_text() {
  return "the arguments nest deeper than " + std::to_string(max_payload_depth) + " levels";
}

std::string too_many_values_text() {
  return "the arguments hold more than " + std::to_string(max_payload_values) + " values";
}

std::string too_many_bytes_text() {
  return "the arguments hold more than " + std::to_string(max_payload_bytes) +
         " bytes of text and bytes";
}

std::expected<Json, std::string> json_from_js(JSCValue* value, ValueBudget& budget,
                                              std::string_view bytes_marker) {
  return Converter(budget, bytes_marker).run(value);
}

std::expected<Json, std::string> json_from_js(JSCValue* value) {
  ValueBudget budget;
  return json_from_js(value, budget);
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
