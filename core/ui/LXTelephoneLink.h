#pragma once
// The telephone link of a number as a place lists it ("tel:…"). The number
// comes from outside (a place's details), so only what dials is kept:
// digits, "+", "*", "#" and the visual separators "-", ".", "(", ")" and
// space; everything else (letters, "/", "?", ";", ":", "@", "%"…) is dropped,
// so no text can turn the link into another kind of link or add parameters
// to it. "#" and space are percent-escaped. Pure functions: any thread.

#include <optional>
#include <string>
#include <string_view>

// The filtered number; empty when it holds no digit.
std::string dialableTelephoneNumber(std::string_view number);
// "tel:" and the filtered, escaped number; none when the number holds no digit.
std::optional<std::string> urlForDialTel(std::string_view number);
