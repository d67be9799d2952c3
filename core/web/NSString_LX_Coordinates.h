#pragma once
// Coordinate text ("51.507351,-0.127758": latitude then longitude, six
// decimals each) and the signed URL of a still street-level image. Writing
// and reading never depend on the process locale. Pure functions, callable
// from any thread.

#include <string>
#include <string_view>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/location/CLLocationCoordinate2D.h"

// "%f,%f" of latitude and longitude; NaN and infinities print as C prints them ("nan", "-inf").
std::string stringWithCLLocationCoordinate(CLLocationCoordinate2D coordinate);

// Latitude before the first comma, longitude after it, each read by
// coordinateNumberValue; no range checks. A text without a comma gives (0, 0)
// and a log line.
CLLocationCoordinate2D coordinateValue(std::string_view text);

// The platform string's float reading: leading white space skipped, an
// optional sign, digits with an optional point and exponent, up to the first
// character that cannot continue the number; read in single precision and
// widened. No number, "nan", "inf" and values beyond single precision give 0,
// so the result is always finite.
double coordinateNumberValue(std::string_view text);

// The vendor's web-services host, "/maps/api/streetview?location=%f,%f&size=%lix%li&key=%@"
// (sizes truncated toward zero) and "&signature=" with the URL-safe
// signature. Empty, with a log line, when the secret is empty or not URL-safe base64.
std::string streetViewURLStringWithSize(CGSize size, CLLocationCoordinate2D coordinate, std::string_view key,
                                        std::string_view secret);

// The vendor's URL-signing scheme: HMAC-SHA-1 of the path and query under the
// key decoded from URL-safe base64, answered in URL-safe base64 with its '='
// padding. Empty, with a log line naming no part of the secret, when the secret
// is empty or does not decode.
std::string signURLPathAndQuery(std::string_view pathAndQuery, std::string_view urlSafeSecret);
