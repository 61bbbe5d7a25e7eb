#pragma once
// Compact UTF-8 JSON in and out. The writer refuses numbers that are not
// finite instead of writing null, so a broken value fails its save visibly.
#include <QByteArray>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace plumwick {

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

QByteArray jsonBytes(const nlohmann::ordered_json& value);

// The deepest nesting of arrays and objects that the program's readers take.
inline constexpr int jsonNestingCap = 512;
// Throws JsonError on malformed JSON, bad UTF-8, or arrays and objects nested
// deeper than maxDepth levels, so a hostile file cannot exhaust the stack of
// code that walks or copies the result.
nlohmann::ordered_json parseJsonCapped(const QByteArray& bytes, int maxDepth = jsonNestingCap);
// parseJsonCapped at the program's cap: every JSON file is read through it.
nlohmann::ordered_json parseJson(const QByteArray& bytes);

}  // namespace plumwick
