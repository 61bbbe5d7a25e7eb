#pragma once
// Telling the note's own annotations from other programs' straight from the
// bytes of a PDF, on any thread. A page of ink holds thousands of
// annotations, and the engine parses every number of each one (its ink list)
// only so that its author can be read, on its one thread. Here the author is
// read from the object's text, and anything unusual is left to the engine.
#include <QByteArrayView>
#include <optional>

namespace plumwick {

// Whether the object `number` `generation`, whose text starts at the first
// byte of `object` ("12 0 obj << ..."), is an annotation dictionary by the
// note (its /T text equals the note's tag): true or false when the object is
// a plain dictionary whose /T, if any, holds a direct value; nothing for
// anything else (another object, a reference as the value, text that does
// not read), which the engine then decides. Bytes past the dictionary are
// not looked at. `inkList`, when given, gets the number of the object that
// the dictionary's /InkList names (0 when it names none).
std::optional<bool> rawIsOurs(QByteArrayView object, int number, int generation, int* inkList = nullptr);

}  // namespace plumwick
