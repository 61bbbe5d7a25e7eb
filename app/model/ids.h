#pragma once
// Random ids from libsodium's secure source.
#include <QString>

namespace plumwick {

// An item id: four random 32-bit numbers, each as 8 lower-case hex digits.
QString newId();
// A page id: 8 lower-case hex digits, each drawn separately.
QString newPageId();

}  // namespace plumwick
