#pragma once
// The values that travel on a method channel and their byte codec. Both
// deliverables link this; every message crosses as bytes, so a payload is
// always copied.
#include <QByteArray>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace plumwick {

struct ChannelValue;
using ChannelList = std::vector<ChannelValue>;
using ChannelMap = std::map<std::string, ChannelValue>;
using ChannelBytes = std::vector<std::uint8_t>;

struct ChannelValue {
  using Storage =
      std::variant<std::monostate, bool, std::int64_t, double, std::string, ChannelBytes, ChannelList, ChannelMap>;
  Storage v;

  ChannelValue() = default;
  ChannelValue(std::nullptr_t) {}
  ChannelValue(bool b) : v(b) {}
  ChannelValue(int i) : v(std::int64_t{i}) {}
  ChannelValue(std::int64_t i) : v(i) {}
  ChannelValue(double d) : v(d) {}
  ChannelValue(const char* s) : v(std::string(s)) {}
  ChannelValue(std::string s) : v(std::move(s)) {}
  ChannelValue(ChannelBytes b) : v(std::move(b)) {}
  ChannelValue(ChannelList l) : v(std::move(l)) {}
  ChannelValue(ChannelMap m) : v(std::move(m)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(v); }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(v);
  }
  template <class T>
  const T* get() const {
    return std::get_if<T>(&v);
  }
  // The value under a key when this is a map, else null.
  const ChannelValue* find(const std::string& key) const;

  friend bool operator==(const ChannelValue&, const ChannelValue&) = default;
};

QByteArray encodeValue(const ChannelValue& value);
// Throws std::runtime_error on malformed or truncated bytes.
ChannelValue decodeValue(const QByteArray& bytes);

struct MethodCall {
  std::string method;
  ChannelValue argument;
};

struct MethodReply {
  enum class Kind { Success, Error, NotImplemented };
  Kind kind = Kind::NotImplemented;
  ChannelValue value;  // success
  std::string code, message;
  ChannelValue details;

  static MethodReply success(ChannelValue v = {}) { return {Kind::Success, std::move(v), {}, {}, {}}; }
  static MethodReply error(std::string code, std::string message, ChannelValue details = {}) {
    return {Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
  }
  static MethodReply notImplemented() { return {}; }
};

QByteArray encodeCall(const MethodCall& call);
MethodCall decodeCall(const QByteArray& bytes);
QByteArray encodeReply(const MethodReply& reply);
MethodReply decodeReply(const QByteArray& bytes);

}  // namespace plumwick
