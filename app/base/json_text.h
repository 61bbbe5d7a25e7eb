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
// Throws JsonError on malformed JSON or bad UTF-8.
nlohmann::ordered_json parseJson(const QByteArray& bytes);

}  // namespace plumwick
