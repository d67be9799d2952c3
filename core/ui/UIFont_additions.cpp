#include "core/ui/UIFont_additions.h"

namespace {

constexpr const char* kLightFontName = "Avenir-Light";
constexpr const char* kDefaultFontName = "Avenir";
constexpr const char* kMediumFontName = "Avenir-Medium";
constexpr const char* kHeavyFontName = "Avenir-Heavy";

}  // namespace

std::string lightFontName() {
    return kLightFontName;
}

std::string defaultFontName() {
    return kDefaultFontName;
}

std::string mediumFontName() {
    return kMediumFontName;
}

std::string heavyFontName() {
    return kHeavyFontName;
}

UIFont appWideLightFontWithSize(double size) {
    return UIFont::fontWithName(kLightFontName, size);
}

UIFont appWideDefaultFontWithSize(double size) {
    return UIFont::fontWithName(kDefaultFontName, size);
}

UIFont appWideMediumFontWithSize(double size) {
    return UIFont::fontWithName(kMediumFontName, size);
}

UIFont appWideHeavyFontWithSize(double size) {
    return UIFont::fontWithName(kHeavyFontName, size);
}
